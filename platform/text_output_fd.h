// A text output on an open file descriptor: UTF-8, LF line ends, a 2048-byte buffer.
// The building block of text files, devices and the printer outputs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace platform {

// Opens without waiting (a pipe without a writer, a port without a carrier) and without becoming
// the controlling terminal, then makes the descriptor blocking again for ordinary reads and
// writes; -1 with errno on failure.
int OpenWithoutWaiting(const std::string& hostPath, int flags, unsigned mode = 0);

class FdTextOutput : public TextOutput {
 public:
  static constexpr std::size_t kBufferSize = 2048;

  explicit FdTextOutput(int fd);  // takes ownership of fd
  ~FdTextOutput() override;
  FdTextOutput(const FdTextOutput&) = delete;
  FdTextOutput& operator=(const FdTextOutput&) = delete;

  void Write(std::string_view cp437) override;
  void WriteLineEnd() override;
  bool Failed() override;
  IoError LastError() const override;
  bool Close() override;

 protected:
  void Flush();
  int fd() const { return fd_; }
  void SetFailed(int errorNumber) {
    failed_ = true;
    error_.number = errorNumber;
  }
  bool failedSoFar() const { return failed_; }
  std::uint64_t bytesTaken() const { return taken_; }      // handed to Write and WriteLineEnd
  std::uint64_t bytesWritten() const { return written_; }  // delivered to the file descriptor

 private:
  void Append(std::string_view bytes);
  // Takes an ASCII text that fits the room left; false for another.
  bool TakeAscii(std::string_view text);
  // Any other text: in pieces where it does not fit, translated to UTF-8 where it is not ASCII.
  void AppendOther(std::string_view cp437);

  int fd_;
  bool holdSignals_;  // SIGPIPE or SIGXFSZ would end the process: held back during writes
  std::array<char, kBufferSize> buffer_{};
  std::size_t used_ = 0;  // the bytes of buffer_ not yet delivered
  bool failed_ = false;
  IoError error_;
  std::uint64_t taken_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace platform
