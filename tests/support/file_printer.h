// A printer that writes its reports to a file and reports a fixed status byte; for tests. It
// remembers the label of the last job opened.
#pragma once

#include <string>

#include "platform/printer.h"

namespace platform {

class FilePrinter final : public Printer {
 public:
  FilePrinter(int statusByte, std::string hostPath)
      : statusByte_(statusByte), hostPath_(std::move(hostPath)) {}

  int StatusByte() override {
    ++statusReads_;
    return statusByte_;
  }
  OpenedOutput Open() override;
  OpenedOutput OpenJob(const PrintJobLabel& label) override {
    lastLabel_ = label;
    return Open();
  }
  // Instant; the waits are only counted.
  void Wait(int milliseconds) override { waitedMilliseconds_ += milliseconds; }

  void SetStatusByte(int statusByte) { statusByte_ = statusByte; }
  int StatusReads() const { return statusReads_; }
  long long WaitedMilliseconds() const { return waitedMilliseconds_; }
  const PrintJobLabel& LastLabel() const { return lastLabel_; }

 private:
  int statusByte_;
  std::string hostPath_;
  int statusReads_ = 0;
  long long waitedMilliseconds_ = 0;
  PrintJobLabel lastLabel_;
};

}  // namespace platform
