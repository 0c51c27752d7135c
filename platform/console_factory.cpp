#include "platform/console_factory.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string_view>

#include "platform/console_charset.h"
#include "platform/stream_console.h"
#include "platform/terminal_console.h"

namespace platform {

namespace {

void IgnoreSignal(int) {}

// A terminal that understands the control sequences: TERM set, not empty and not "dumb".
bool CapableTerminal() {
  const char* term = ::getenv("TERM");
  return term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

}  // namespace

// A handler that does nothing, rather than SIG_IGN, so that programs started from here get the
// default back.
void ReportFailedWritesAsErrors() {
  struct sigaction action {};
  action.sa_handler = IgnoreSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
  sigaction(SIGXFSZ, &action, nullptr);
}

std::unique_ptr<Console> OpenConsole() {
  ReportFailedWritesAsErrors();
  const ConsoleCharset charset = ConsoleCharset::FromLocale();
  if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && CapableTerminal()) {
    return std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO, charset);
  }
  return std::make_unique<StreamConsole>(STDIN_FILENO, STDOUT_FILENO, charset);
}

}  // namespace platform
