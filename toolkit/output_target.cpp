#include "toolkit/output_target.h"

#include <string>
#include <utility>

#include "toolkit/io_error_report.h"
#include "toolkit/printing.h"

namespace toolkit {

bool OutputTarget::WriteFailed() {
  uncheckedChars_ = 0;
  return output_ && output_->Failed();
}

bool OutputTarget::WriteFailedSoFar() {
  uncheckedChars_ = 0;
  return output_ && output_->FailedWithoutDelivery();
}

void OutputTarget::TestWriteFailure() {
  if (WriteFailedSoFar()) StopOnRefusedOutput();
}

void OutputTarget::WriteMarginBlanks() {
  Write(std::string(static_cast<std::size_t>(leftMargin_), ' '));
  TestWriteFailure();
}

void OutputTarget::AskUntestedWrite() {
  if (!WriteFailed()) return;
  if (FailedBeforeUndeliveredTest()) StopOnRefusedOutput();
  StopOnUntestedWriteFailure();
}

void OutputTarget::TestDelayedWriteFailure() {
  if (!ToScreen() && WriteFailed() && FailedBeforeUndeliveredTest()) StopOnRefusedOutput();
}

void OutputTarget::CheckWrites() {
  if (WriteFailed()) StopOnUntestedWriteFailure();
}

// A tested write failed: the output is refused; a printer job keeps what was written, and says
// where.
void OutputTarget::StopOnRefusedOutput() {
  if (IsPrinterDevice(outputName_)) StopOnFailedPrintWrite(session_, outputName_, *output_);
  WriteOutputRefusal(session_, outputName_);
  EndProgram(platform::ExitStatus::kIoError);
}

// A write the report does not test failed: for a printer as a report the printer cannot take,
// with what was written kept; otherwise the I/O error report.
void OutputTarget::StopOnUntestedWriteFailure() {
  if (IsPrinterDevice(outputName_)) StopOnFailedPrintWrite(session_, outputName_, *output_);
  StopOnIoError(session_, "WRITE", outputName_, output_->LastError());
}

void CloseOutput(Session& session, const CountedString& outputName,
                 std::unique_ptr<platform::TextOutput> output) {
  if (IsPrinterDevice(outputName)) {
    FinishPrintJob(session, outputName, *output);  // ends the run on failure
    return;
  }
  const bool closed = output->Close();
  // Read before the reset below destroys the output, because the report still needs it.
  const platform::IoError error = output->LastError();
  output.reset();
  if (!closed) StopOnIoError(session, "CLOSE", outputName, error);
}

}  // namespace toolkit
