// Where a report or a listing goes: the screen, or an open output (a file, a device or the
// printer) with its name and left margin; the report lines written to it with their margin,
// line end and write test; and the closing of that output.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/text_file.h"
#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

// The text written to an output between two questions of CheckUntestedWrite: the size of the
// output's buffer.
inline constexpr std::size_t kUntestedCheckInterval = 2048;

// The numbers on one line of zolta's report and of praxen's listing.
inline constexpr int kValuesPerLine = 6;
// The lines of numbers that stand on the screen before a report or a listing pauses.
inline constexpr int kScreenPauseLines = 10;

class OutputTarget {
 public:
  // The screen when `output` is null.
  OutputTarget(Session& session, platform::TextOutput* output, const CountedString& outputName,
               int leftMargin = 0)
      : session_(session), output_(output), outputName_(outputName), leftMargin_(leftMargin) {}

  bool ToScreen() const { return output_ == nullptr; }

  void Write(std::string_view cp437) {
    if (output_) {
      output_->Write(cp437);
      uncheckedChars_ += cp437.size();
    } else {
      session_.console.Write(cp437);
    }
  }

  void WriteLineEnd() {
    if (output_) {
      output_->WriteLineEnd();
      ++uncheckedChars_;
    } else {
      session_.console.WriteLineEnd();
    }
  }

  // Whether a write to the output has failed so far (never on the screen).
  bool WriteFailed();
  // The same where the output may keep its buffer (TextOutput::FailedWithoutDelivery), for
  // frequent tests; FailedBeforeUndeliveredTest then says whether a failure found by a later
  // question lies in text written before such a test.
  bool WriteFailedSoFar();
  bool FailedBeforeUndeliveredTest() const {
    return output_ && output_->FailedBeforeUndeliveredQuestion();
  }

  // The tested write of a report: a failed write so far ends the program as a refused output
  // (the printer keeps what was written; "PRINTER NOT ACCESSIBLE" or "ACCESS TO ... DENIED BY
  // MS-DOS" on the screen), as an I/O error. A temporary output file keeps its buffer here
  // (nobody sees it before it takes its name); a failure found later in text written before a
  // tested write is then stopped as the test would have stopped it, by CheckUntestedWrite and
  // TestDelayedWriteFailure.
  void TestWriteFailure();
  // LeftMargin blanks, then the tested write; nothing when the margin is 0 (the usual case,
  // asked here before every line).
  void WriteMargin() {
    if (leftMargin_ != 0) WriteMarginBlanks();
  }

  // A report line of text, ended, with the check of an untested write (the margin is the
  // caller's).
  void WriteLine(std::string_view cp437) {
    Write(cp437);
    EndLine();
  }
  // The line ended, with the check of an untested write.
  void EndLine() {
    WriteLineEnd();
    CheckUntestedWrite();
  }
  // The line ended and checked as EndLine, then the margin of the next line.
  void NextLine() {
    EndLine();
    WriteMargin();
  }
  // The line ended with the tested write, then the margin of the next line.
  void NextTestedLine() {
    WriteLineEnd();
    TestWriteFailure();
    WriteMargin();
  }

  // After text the caller does not test: a failed write ends the program with the I/O error
  // report. The output is buffered, so a write can only have failed once a buffer's worth has
  // been delivered: the output is asked (and delivers the rest) only after that much text since
  // the last question; the closing of the output catches the remainder.
  void CheckUntestedWrite() {
    if (UntestedWriteDue()) AskUntestedWrite();
  }
  // Whether the output is due to be asked by CheckUntestedWrite.
  bool UntestedWriteDue() const { return !ToScreen() && uncheckedChars_ >= kUntestedCheckInterval; }
  // At the end of a report: delivers the buffer and stops, as TestWriteFailure would have, for
  // a failure in text written before a tested write.
  void TestDelayedWriteFailure();
  // After a whole listing: a failed write so far ends the program with the I/O error report.
  void CheckWrites();

  Session& session() { return session_; }
  const CountedString& outputName() const { return outputName_; }
  int leftMargin() const { return leftMargin_; }

 private:
  void WriteMarginBlanks();
  void AskUntestedWrite();
  [[noreturn]] void StopOnRefusedOutput();
  [[noreturn]] void StopOnUntestedWriteFailure();

  Session& session_;
  platform::TextOutput* output_;
  const CountedString& outputName_;
  int leftMargin_;
  std::size_t uncheckedChars_ = 0;  // written to the output since it was last asked
};

// Closes an output: a printer device hands its job over (and ends the program when it cannot
// be printed); another output that fails to close ends it with the I/O error report.
void CloseOutput(Session& session, const CountedString& outputName,
                 std::unique_ptr<platform::TextOutput> output);

}  // namespace toolkit
