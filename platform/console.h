// The console: an 80x25 colour text screen with a scrolling window, and the keyboard.
//
// Two real implementations exist: terminal mode (an ECMA-48 terminal in raw mode) and stream
// mode (plain text on pipes, for scripts and tests); the screen model is a third one for unit
// tests. All text is single bytes of code page 437; the implementations translate to and from
// UTF-8 where they talk to the host. Rows and columns count from 1.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// A key read from the keyboard: a code 1..255, or 0 for an extended key whose scan code is
// delivered by the next read; or the end of the input (stream mode only).
inline constexpr int kEndOfInput = -1;

// Scan codes of the extended keys (delivered after a 0).
namespace scan {
inline constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                     kF9 = 67, kF10 = 68, kF11 = 133, kF12 = 134;
inline constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                     kDown = 80, kPgDn = 81, kInsert = 82, kDel = 83;
inline constexpr int kRefused = 255;  // an unknown or cut-off escape sequence
}  // namespace scan

// Thrown by a console write that failed (the reader gone, the file size limit reached): nothing
// more can be shown, so the run ends (ExitStatus::kIoError). The one-line reason has already
// gone to standard error.
class ConsoleOutputLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Cursor shape as start and end scan lines, as the video service gives and takes them.
struct CursorShape {
  int start = 6;
  int end = 7;
  friend bool operator==(const CursorShape&, const CursorShape&) = default;
};

class Console {
 public:
  virtual ~Console() = default;

  // --- Screen ---
  // Writes characters at the cursor in the current colours. Column 80 filled moves the cursor
  // to column 1 of the next row (scrolling the window when on its last row); in stream mode a
  // row is as long as what is written to it.
  virtual void Write(std::string_view cp437) = 0;
  // Ends the line: cursor to column 1 of the next row, scrolling the window at its bottom.
  virtual void WriteLineEnd() = 0;
  // Write, then WriteLineEnd: a line of text ended.
  virtual void WriteLine(std::string_view cp437) {
    Write(cp437);
    WriteLineEnd();
  }
  // WriteLine for a text known to hold only printable ASCII (codes 32 to 126), such as an echoed
  // line of a file: the same, without looking at each code again where that costs.
  virtual void WritePrintableLine(std::string_view ascii) { WriteLine(ascii); }
  // The bell character (code 7), sounded at once.
  virtual void Bell() = 0;
  virtual void MoveToColumn(int column) = 0;  // on the current row
  virtual int Column() const = 0;
  virtual int Row() const = 0;
  virtual void ClearScreen() = 0;  // clears the window (or the screen) and homes the cursor
  // Rows top..bottom become the scrolling window; the rows outside it stay.
  virtual void SetWindow(int top, int bottom) = 0;
  // Text colour 0..15, plus 128 for blinking; background 0..7.
  virtual void SetTextColor(int color) = 0;
  virtual void SetTextBackground(int color) = 0;
  virtual CursorShape GetCursorShape() const = 0;
  virtual void SetCursorShape(CursorShape shape) = 0;
  // Takes the console into the program's screen (colour text mode; rows 1 to 24 of it are what
  // the programs write); the information and usage texts are written before this, in the screen
  // as the program found it. False when the terminal is smaller than 80x24: a one-line message
  // has been written and nothing changed.
  virtual bool EnterScreenMode() = 0;
  // Whether the pauses (press-to-continue and the plain pauses) wait for the user. Stream mode
  // does not: nobody pages a pipe, and a pause must not take a line of the script.
  virtual bool WaitsAtPauses() const { return true; }
  // Whether a typed answer is a whole line of input rather than what fits the screen row
  // (stream mode): the line editor then takes the line whole, and its caller judges its length.
  virtual bool ReadsWholeLines() const { return false; }

  // --- Keyboard ---
  // Waits for one key code (see kEndOfInput and the scan codes).
  virtual int ReadKey() = 0;
  // True when a key code can be read without waiting.
  virtual bool KeyWaiting() = 0;
  // Discards keys typed ahead (nothing in stream mode: the input is a script).
  virtual void FlushKeyboard() = 0;
  // A plain line read without the line editor: at most maxChars characters, echoed behind the
  // text already on the current row, after which the cursor stands at the start of the next
  // row. Empty optional at the end of the input.
  virtual std::optional<std::string> ReadPlainLine(int maxChars) = 0;
  // Whether the interrupt key (Ctrl-C) ends the program during plain line reads; the line
  // editor always receives it as code 3.
  virtual void SetInterruptKey(bool enabled) = 0;
};

}  // namespace platform
