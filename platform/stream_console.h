// The console in stream mode: standard input and output are pipes or files, so the programs can
// be scripted. Keys are the input bytes, decoded as on a terminal; output is plain text in the
// console's character set (UTF-8 by default) with no control sequences, one line for each
// screen row as it stood when it ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/console_charset.h"
#include "platform/key_decoder.h"
#include "platform/row_model.h"

namespace platform {

class StreamConsole final : public Console {
 public:
  // Reads keys from inFd and writes text to outFd; neither is closed here. A write that fails
  // writes a one-line reason to standard error and throws ConsoleOutputLost; later output is
  // dropped.
  StreamConsole(int inFd, int outFd, ConsoleCharset charset = {});
  // Writes the unfinished row and ends it, so that the shell prompt starts on a fresh line. A
  // write that fails here ends the process with ExitStatus::kIoError.
  ~StreamConsole() override;
  StreamConsole(const StreamConsole&) = delete;
  StreamConsole& operator=(const StreamConsole&) = delete;

  void Write(std::string_view cp437) override;
  void WriteLineEnd() override;
  // A plain text that ends the row before column 80 goes to the output as it stands.
  void WriteLine(std::string_view cp437) override;
  void WritePrintableLine(std::string_view ascii) override;
  void Bell() override;  // BEL at once
  void MoveToColumn(int column) override;
  int Column() const override { return row_.Column(); }
  int Row() const override { return rows_.Row(); }
  // Clearing blanks the current row and writes nothing.
  void ClearScreen() override;
  void SetWindow(int top, int bottom) override { rows_.Set(top, bottom); }
  void SetTextColor(int) override {}
  void SetTextBackground(int) override {}
  CursorShape GetCursorShape() const override { return shape_; }
  void SetCursorShape(CursorShape shape) override { shape_ = shape; }
  bool EnterScreenMode() override { return true; }
  bool WaitsAtPauses() const override { return false; }
  bool ReadsWholeLines() const override { return true; }
  int ReadKey() override;
  bool KeyWaiting() override;
  void FlushKeyboard() override {}  // the input is a script: nothing is discarded
  // The keys up to Enter: characters are kept (at most maxChars), BackSpace takes the last one
  // back, extended and control keys are dropped. The line is echoed behind the prompt and the
  // row ends. A last line without Enter counts; after it, the end of the input. With the
  // interrupt key on, Ctrl-C (code 3) ends the program as the terminal's interrupt key does.
  std::optional<std::string> ReadPlainLine(int maxChars) override;
  void SetInterruptKey(bool enabled) override { interruptKey_ = enabled; }

 private:
  // The cells of a row as UTF-8 (control codes as their glyphs), then the control that acts.
  void Emit(std::string_view cells, std::string_view control);
  // WriteLine of a text that is plain (its cells go out as they stand) or not.
  void EndRowWith(std::string_view text, bool plain);
  // How much of the text EndRowWith hands on as the row's end in one piece (its trailing blanks
  // cut), 0 when it cannot: the text is plain, not all blanks, and goes on cells not written
  // yet; no part of the row is on the terminal.
  std::size_t OnePieceLength(std::string_view text, bool plain) const;
  // Writes the output gathered so far; throws ConsoleOutputLost when that fails.
  void FlushOutput();
  // Writes the output gathered so far; the error number when that failed (0: written). After a
  // failure the output is lost and nothing more is written.
  int WritePending();
  static constexpr std::size_t kOutputBatch = 4096;
  // Reads more input into the decoder, waiting at most timeoutMs (-1: as long as it takes).
  // False when nothing came (the wait ran out, or the input ended).
  bool ReadMore(int timeoutMs);
  // The interrupt key at a plain line read: the row as it stands is written, then SIGINT.
  void Interrupt();
  // On an echoing terminal: the row as it stands left of the cursor (a prompt) goes out before
  // the program waits, so the user sees what is asked.
  void ShowRowSoFar();

  int inFd_;
  int outFd_;
  ConsoleCharset charset_;
  KeyDecoder decoder_;
  bool inputEnded_ = false;
  StreamRow row_;
  WindowRows rows_;
  CursorShape shape_{};
  bool interruptKey_ = true;
  std::string pending_;  // finished rows not yet written
  bool outputLost_ = false;
  // Input and output are one terminal (with TERM=dumb, say) whose own echo shows the typed line
  // and its line end: a row with an answer typed there is on the screen already.
  bool echoing_ = false;
  std::size_t shown_ = 0;   // cells of the current row already written
  bool rowEchoed_ = false;  // a typed line was echoed behind the current row
  bool ending_ = false;     // in the destructor, which must not throw
};

}  // namespace platform
