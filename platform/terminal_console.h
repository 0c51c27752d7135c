// Terminal mode of the console: an ECMA-48 (xterm-compatible) terminal of at least 80x24, of
// which the top-left 80x24 cells are the screen (row 25 of the console's screen is never
// written by the programs). The whole terminal is cleared when the screen is taken over.
//
// Keys are read in raw mode (no echo, no line buffering, no signal keys) and decoded by the
// KeyDecoder; a short wait tells a lone Esc from an escape sequence. Plain line reads echo
// themselves; there the interrupt key (when enabled) ends the program by SIGINT. The console keeps
// its own account of the cursor from what it wrote (it never asks the terminal) and moves to the
// next row itself after column 80. Before EnterScreenMode, text goes out plainly, as the program
// found the terminal. The terminal is given back as found on every way out (see signals.h).
//
// The console keeps the cells it has drawn, so that it can repaint the screen: after a resize
// (below 80x24 it shows a notice and waits, keys kept, until the window is large enough) and
// after a stop (Ctrl-Z or SIGTSTP give the terminal back and stop the process; on continuing,
// raw mode is set again). These events are answered where keys are read and before output.
// With NO_COLOR set and not empty, or a TERM whose terminfo entry has no colours, no colour or
// blink sequences are sent. Text goes out in the console's character set (UTF-8 by default),
// one character a cell, and typed bytes are read in it.
#pragma once

#include <termios.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/console_charset.h"
#include "platform/key_decoder.h"
#include "platform/row_model.h"

namespace platform {

class TerminalConsole final : public Console {
 public:
  // How long the bytes of one escape sequence may lie apart; a lone Esc waits this long.
  static constexpr int kEscapeWaitMs = 50;
  // The rows of the terminal the console uses.
  static constexpr int kRows = 24;

  // inputFd and outputFd must be a terminal (usually 0 and 1); they stay open.
  TerminalConsole(int inputFd, int outputFd, ConsoleCharset charset = {});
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
  // The terminal's size, as far as it tells it.
  struct Size {
    bool known = false;
    int columns = 0;
    int rows = 0;
    bool Fits() const { return !known || (columns >= kScreenColumns && rows >= kRows); }
  };

  // force: set the mode even when it seems set already (after a stop the terminal's mode is
  // whatever the shell left).
  void SetInputMode(InputMode mode, bool force = false);
  // Reads what the terminal has sent within waitMs (-1: wait as long as it takes) into the
  // decoder, answering terminal events meanwhile; false at the end of the input (hang-up) or on
  // a read error.
  bool ReadBytes(int waitMs);
  // Reads the bytes waiting now into the decoder; false at the end of the input.
  bool ReadAvailable();
  int NextKeyCode();
  Size TerminalSize() const;
  void NextRow();
  // The character at index of the text written, at the cursor.
  void Put(std::string_view cp437, std::size_t index);
  void ScrollWindow();  // the cells of the window up by one row
  void MoveCursor();    // to the account's row and column
  void ApplyColors();   // the SGR of the current colours
  std::string ColorSequence(int color, int background) const;
  void Emit(std::string_view bytes);
  void Send();   // answers terminal events, then writes out what Emit collected
  void Flush();  // writes out what Emit collected
  void WriteOut(std::string_view bytes) const;
  void NoteCursor() const;
  void Interrupt();
  // The terminal events noted by the signal handlers: resize, stop request, continue.
  void ServiceEvents();
  // Gives the terminal back and stops; on continuing takes it again and repaints.
  void Suspend();
  // Clears the terminal and draws the kept cells, scroll region, cursor shape and cursor; on a
  // terminal smaller than 80x24 first waits, with a notice, for a larger window.
  void Repaint();
  void WaitForLargerWindow(Size size);
  std::string CursorShapeSequence() const;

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
  bool noColor_;
  ConsoleCharset charset_;
  bool atEnd_ = false;
  bool servicing_ = false;     // inside ServiceEvents: no second round from its own output
  bool scanCodeNext_ = false;  // the last key taken was the 0 of an extended key
  int row_ = 1, column_ = 1;
  int windowTop_ = 1, windowBottom_ = kRows;
  int color_ = 14, background_ = 0;
  // The colours the terminal writes with now (its pen): blanks it makes take them.
  static constexpr int kDefaultColor = -1;  // the terminal's own colour
  int penColor_ = kDefaultColor, penBackground_ = kDefaultColor;
  std::array<RowCells, kRows> cells_;
  CursorShape shape_{};
  std::string pending_;  // output not written yet
  KeyDecoder decoder_;
};

}  // namespace platform
