// Terminal mode of the console: an ECMA-48 (xterm-compatible) terminal of at least 80x25, of
// which the top-left 80x25 cells are the screen.
//
// Keys are read in raw mode (no echo, no line buffering, no signal keys) and decoded by the
// KeyDecoder; a short wait tells a lone Esc from an escape sequence. Plain line reads echo
// themselves; there the interrupt key (when enabled) ends the program by SIGINT. The console keeps its own
// account of the cursor from what it wrote (it never asks the terminal) and moves to the next
// row itself after column 80. Before EnterScreenMode, text goes out plainly, as the program
// found the terminal. The terminal is given back as found on every way out (see signals.h).
#pragma once

#include <termios.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/key_decoder.h"

namespace platform {

class TerminalConsole final : public Console {
 public:
  // How long the bytes of one escape sequence may lie apart; a lone Esc waits this long.
  static constexpr int kEscapeWaitMs = 50;

  // inputFd and outputFd must be a terminal (usually 0 and 1); they stay open.
  TerminalConsole(int inputFd, int outputFd);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Write(std::string_view cp437) override;
  void WriteLineEnd() override;
  void Bell() override;
  void MoveToColumn(int column) override;
  int Column() const override { return column_; }
  int Row() const override { return row_; }
  void ClearScreen() override;
  void SetWindow(int top, int bottom) override;
  void SetTextColor(int color) override;
  void SetTextBackground(int color) override;
  CursorShape GetCursorShape() const override { return shape_; }
  void SetCursorShape(CursorShape shape) override;
  bool EnterScreenMode() override;
  int ReadKey() override;
  bool KeyWaiting() override;
  void FlushKeyboard() override;
  std::optional<std::string> ReadPlainLine(int maxChars) override;
  void SetInterruptKey(bool enabled) override { interruptKey_ = enabled; }

 private:
  enum class InputMode { kFound, kRaw };

  void SetInputMode(InputMode mode);
  // Reads what the terminal has sent within waitMs (-1: wait as long as it takes) into the
  // decoder; false at the end of the input (hang-up) or on a read error.
  bool ReadBytes(int waitMs);
  void NextRow();
  void MoveCursor();              // to the account's row and column
  void ApplyColors();             // the SGR of the current colours
  void Emit(std::string_view bytes);
  void Send();                    // writes out what Emit collected
  void NoteCursor() const;
  void Interrupt();

  int inputFd_;
  int outputFd_;
  // The Linux console knows neither DECSCUSR nor the bright colours 90..97: it has its own
  // cursor sizes, and bold makes a colour bright.
  bool linuxConsole_;
  termios found_{};
  bool haveFound_ = false;
  InputMode inputMode_ = InputMode::kFound;
  bool screenMode_ = false;
  bool interruptKey_ = true;
  bool atEnd_ = false;
  int row_ = 1, column_ = 1;
  int windowTop_ = 1, windowBottom_ = kScreenRows;
  int color_ = 14, background_ = 0;
  CursorShape shape_{};
  std::string pending_;           // output not written yet
  KeyDecoder decoder_;
};

}  // namespace platform
