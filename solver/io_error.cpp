/*
 * Builds the one-line message for a failed I/O operation from its name, the file name and the
 * error's number and text, and can end the run with it.
 */
#include "solver/io_error.h"

#include "toolkit/line_editor.h"

namespace solver {

std::string IoErrorText(std::string_view operation, const toolkit::CountedString& name,
                        const platform::IoError& error) {
  std::string text = "I/O ERROR: ";
  text += operation;
  text += ' ';
  text += name.view();
  text += ": ERROR ";
  text += std::to_string(error.number);
  text += " (";
  text += error.Text();
  text += ')';
  return text;
}

void StopOnIoError(toolkit::Session& session, std::string_view operation,
                   const toolkit::CountedString& name, const platform::IoError& error) {
  // A half-written line is ended first, so the message starts in column 1.
  if (session.console.Column() != 1) session.console.WriteLineEnd();
  toolkit::Beep(session);
  session.console.Write(IoErrorText(operation, name, error));
  session.console.WriteLineEnd();
  // Released before EndProgram, which does not return.
  session.ReleaseBlocks();
  toolkit::EndProgram(kIoErrorExitCode);
}

}  // namespace solver
