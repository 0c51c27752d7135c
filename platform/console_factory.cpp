#include "platform/console_factory.h"

#include <unistd.h>

#include "platform/stream_console.h"
#include "platform/terminal_console.h"

namespace platform {

std::unique_ptr<Console> OpenConsole(bool interruptKeyEnabled) {
  std::unique_ptr<Console> console;
  if (isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
    console = std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO);
  } else {
    console = std::make_unique<StreamConsole>(STDIN_FILENO, STDOUT_FILENO);
  }
  console->SetInterruptKey(interruptKeyEnabled);
  return console;
}

}  // namespace platform
