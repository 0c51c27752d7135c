// The screen model: a console in memory for unit tests. 80x25 cells with colours, a cursor, a
// scrolling window, a cursor shape and a script of keys; it also records what stream mode would
// print for the same calls (Transcript), through the same row model as the stream console.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/row_model.h"

namespace platform {

class ScreenModel final : public Console {
 public:
  using Cell = platform::Cell;

  // keys: the key codes as ReadKey returns them, one byte each (an extended key is "\0" then
  // its scan code, e.g. std::string("\0\x48", 2) for Up). ReadPlainLine takes bytes up to
  // '\r' or '\n'. When the script is used up, ReadKey gives kEndOfInput and ReadPlainLine an
  // empty optional.
  explicit ScreenModel(std::string keys = {});
  void AddKeys(std::string_view keys);

  Cell At(int row, int column) const;
  std::string RowText(int row) const;  // code page 437, trailing blanks removed
  // What stream mode would print: every finished row (trailing blanks removed) followed by
  // '\n', a bell as '\a' at the moment it sounded, then the unfinished current row.
  std::string Transcript() const;
  int BellCount() const { return bells_; }
  int WindowTop() const { return rows_.Top(); }
  int WindowBottom() const { return rows_.Bottom(); }
  int TextColor() const { return color_; }
  int TextBackground() const { return background_; }
  bool InterruptKeyEnabled() const { return interruptKey_; }
  bool InScreenMode() const { return screenMode_; }
  // Key codes of the script not read yet.
  std::size_t KeysLeft() const { return keys_.size() - nextKey_; }

  // Console
  void Write(std::string_view cp437) override;
  void WriteLineEnd() override;
  void Bell() override;
  void MoveToColumn(int column) override;
  int Column() const override { return column_; }
  int Row() const override { return rows_.Row(); }
  // Clears the window (the whole screen when no window was set) and puts the cursor at the
  // window's top-left corner.
  void ClearScreen() override;
  // Rows top..bottom scroll; the cursor goes to the window's top-left corner.
  void SetWindow(int top, int bottom) override;
  // Colours 0..15 with the blink bit 128; backgrounds 0..7.
  void SetTextColor(int color) override { color_ = color & (128 | 15); }
  void SetTextBackground(int color) override { background_ = color & 7; }
  CursorShape GetCursorShape() const override { return shape_; }
  void SetCursorShape(CursorShape shape) override { shape_ = shape; }
  bool EnterScreenMode() override;
  int ReadKey() override;
  bool KeyWaiting() override { return nextKey_ < keys_.size(); }
  void FlushKeyboard() override {}  // the keys are a script
  std::optional<std::string> ReadPlainLine(int maxChars) override;
  void SetInterruptKey(bool enabled) override { interruptKey_ = enabled; }

 private:
  void NextRow();
  Cell Blank() const { return Cell{' ', color_, background_}; }

  std::array<RowCells, kScreenRows> cells_{};
  WindowRows rows_;
  int column_ = 1;
  int color_ = 14, background_ = 0;
  CursorShape shape_{};
  bool interruptKey_ = true;
  bool screenMode_ = false;
  int bells_ = 0;
  std::string keys_;
  std::size_t nextKey_ = 0;
  std::string transcript_;
  StreamRow streamRow_;
};

}  // namespace platform
