// One screen row of 80 cells with a cursor, as the stream-mode console and the screen model
// both keep it: what stream mode prints is each row as it stood when it ended.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace platform {

// One character cell: a code page 437 byte, its text colour (0..15, +128 blinking) and background.
struct Cell {
  unsigned char ch = ' ';
  int color = 14;
  int background = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The cells of one row.
class RowCells {
 public:
  RowCells() = default;
  explicit RowCells(const Cell& blank) { Fill(blank); }

  const Cell& At(int column) const { return cells_[Index(column)]; }
  void Put(int column, const Cell& cell) { cells_[Index(column)] = cell; }
  // The characters from column on, in the default colours; what passes column 80 is dropped.
  void PutText(int column, std::string_view cp437);
  void Fill(const Cell& blank) { cells_.fill(blank); }
  // The characters of the row, trailing blanks (and NUL cells, shown blank) removed.
  std::string Text() const;
  // The same in the caller's buffer, so that a row handed on needs no text of its own.
  using TextBuffer = std::array<char, kScreenColumns>;
  std::string_view Text(TextBuffer& buffer) const;

 private:
  static std::size_t Index(int column);
  std::array<Cell, kScreenColumns> cells_{};
};

// The current row of a line-oriented output: writing and moving change the cells; a line end
// hands the row (trailing blanks removed) and a newline to the sink; a bell goes to the sink at
// once. The sink receives the cells as code page 437 bytes (control codes among them are
// characters written to the row) and, apart, the control that acts: "\n", "\a" or nothing.
class StreamRow {
 public:
  using Sink = std::function<void(std::string_view cells, std::string_view control)>;
  // kScreen: a row of the screen, which filling column 80 ends. kWhole: a row as long as what is
  // written to it, so that a line is handed on whole.
  enum class Width { kScreen, kWhole };
  explicit StreamRow(Sink sink, Width width = Width::kScreen)
      : sink_(std::move(sink)), width_(width) {}

  // Writes at the cursor; with kScreen filling column 80 ends the row, as on the screen.
  void Write(std::string_view cp437);
  void LineEnd();
  void Bell();
  void MoveToColumn(int column);
  int Column() const { return column_; }
  // Blanks the row and puts the cursor at column 1, handing nothing to the sink.
  void Clear();
  // The unfinished row's text, trailing blanks removed.
  std::string Text() const { return std::string(Trimmed()); }
  // The cells left of the cursor, blanks kept (a prompt as it stands before a wait).
  std::string_view TextBeforeCursor() const {
    return std::string_view(chars_.data(), static_cast<std::size_t>(column_ - 1));
  }
  // Whether the cells from the cursor on are blank (nothing was written there).
  bool BlankFromCursor() const { return written_ < column_; }

 private:
  // The characters up to the last that is neither a blank nor NUL (shown blank).
  std::string_view Trimmed() const;

  // The cells up to column (at least the 80 of the screen) exist.
  void Reach(int column);

  Sink sink_;
  Width width_;
  // A line-oriented output keeps no colours: the characters of the cells are enough.
  std::string chars_ = std::string(kScreenColumns, ' ');
  int column_ = 1;
  int written_ = 0;  // the columns 1..written_ may hold text; those behind are blank
};

// The last column a whole row may reach: far beyond any line the programs write.
inline constexpr int kWholeRowColumns = 1 << 16;

// The cursor's row and the scrolling window, rows 1..25.
class WindowRows {
 public:
  int Row() const { return row_; }
  int Top() const { return top_; }
  int Bottom() const { return bottom_; }
  // Rows top..bottom become the window (clamped to the screen); the cursor goes to its top row.
  void Set(int top, int bottom);
  void Home() { row_ = top_; }
  // The cursor to the next row; true when it stood on the window's bottom row, so the window
  // scrolls up by one row and the cursor stays.
  bool NextRow();

 private:
  int row_ = 1;
  int top_ = 1;
  int bottom_ = kScreenRows;
};

}  // namespace platform
