#include "toolkit/output_target.h"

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

void OutputTarget::CheckUntestedWrite() {
  if (UntestedWriteDue() && WriteFailed()) StopOnUntestedWriteFailure();
}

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
  const platform::IoError error = output->LastError();
  output.reset();
  if (!closed) StopOnIoError(session, "CLOSE", outputName, error);
}

}  // namespace toolkit
