#include "platform/row_model.h"

#include <algorithm>

namespace platform {

std::size_t RowCells::Index(int column) {
  return static_cast<std::size_t>(std::clamp(column, 1, kScreenColumns) - 1);
}

std::string RowCells::Text() const {
  std::string text;
  text.reserve(cells_.size());
  for (const Cell& cell : cells_) text.push_back(static_cast<char>(cell.ch));
  // A NUL cell shows as a blank, so it goes with the trailing blanks.
  const auto end = text.find_last_not_of(std::string_view(" \0", 2));
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

void StreamRow::Write(std::string_view cp437) {
  for (const char c : cp437) {
    cells_.Put(column_, Cell{static_cast<unsigned char>(c)});
    if (column_ == kScreenColumns) {
      LineEnd();
    } else {
      ++column_;
    }
  }
}

void StreamRow::LineEnd() {
  sink_(cells_.Text(), "\n");
  Clear();
}

void StreamRow::Bell() { sink_({}, "\a"); }

void StreamRow::MoveToColumn(int column) { column_ = std::clamp(column, 1, kScreenColumns); }

void StreamRow::Clear() {
  cells_.Fill(Cell{});
  column_ = 1;
}

std::string StreamRow::TextBeforeCursor() const {
  std::string text;
  for (int column = 1; column < column_; ++column) {
    text.push_back(static_cast<char>(cells_.At(column).ch));
  }
  return text;
}

void WindowRows::Set(int top, int bottom) {
  top_ = std::clamp(top, 1, kScreenRows);
  bottom_ = std::clamp(bottom, top_, kScreenRows);
  row_ = top_;
}

bool WindowRows::NextRow() {
  if (row_ == bottom_) return true;
  if (row_ < kScreenRows) ++row_;
  return false;
}

}  // namespace platform
