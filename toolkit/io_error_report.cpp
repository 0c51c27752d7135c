#include "toolkit/io_error_report.h"

#include <string>

#include "platform/code_page.h"
#include "toolkit/line_editor.h"

namespace toolkit {

namespace {

// "I/O ERROR: <operation> <name>: ERROR <n> (<text>)"
std::string IoErrorText(std::string_view operation, const CountedString& name,
                        const platform::IoError& error) {
  std::string text = "I/O ERROR: ";
  text += operation;
  text += ' ';
  text += platform::DecodeTextToCp437(name.view());  // a host name, as the screen shows it
  text += ": ERROR ";
  text += std::to_string(error.number);
  text += " (";
  text += error.Text();
  text += ')';
  return text;
}

}  // namespace

void StopOnIoError(Session& session, std::string_view operation, const CountedString& name,
                   const platform::IoError& error) {
  if (session.console.Column() != 1) session.console.WriteLineEnd();
  Beep(session);
  session.console.Write(IoErrorText(operation, name, error));
  session.console.WriteLineEnd();
  EndProgram(platform::ExitStatus::kIoError);
}

}  // namespace toolkit
