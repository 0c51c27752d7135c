#include "platform/row_model.h"

#include <algorithm>

namespace platform {

std::size_t RowCells::Index(int column) {
  return static_cast<std::size_t>(std::clamp(column, 1, kScreenColumns) - 1);
}

void RowCells::PutText(int column, std::string_view cp437) {
  std::size_t i = Index(column);
  for (const char c : cp437.substr(0, cells_.size() - i))
    cells_[i++] = Cell{static_cast<unsigned char>(c)};
}

std::string RowCells::Text() const {
  TextBuffer buffer;
  return std::string(Text(buffer));
}

std::string_view RowCells::Text(TextBuffer& buffer) const {
  std::size_t length = 0;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const unsigned char ch = cells_[i].ch;
    buffer[i] = static_cast<char>(ch);
    // A NUL cell shows as a blank, so it goes with the trailing blanks.
    if (ch != ' ' && ch != 0) length = i + 1;
  }
  return std::string_view(buffer.data(), length);
}

void StreamRow::Reach(int column) {
  if (static_cast<std::size_t>(column) > chars_.size()) {
    chars_.resize(static_cast<std::size_t>(column), ' ');
  }
}

void StreamRow::Write(std::string_view cp437) {
  if (width_ == Width::kWhole) {
    const int room = kWholeRowColumns - column_ + 1;
    cp437 = cp437.substr(0, static_cast<std::size_t>(std::max(room, 0)));
    if (cp437.empty()) return;
    const int last = column_ + static_cast<int>(cp437.size()) - 1;
    Reach(last);
    std::copy(cp437.begin(), cp437.end(), chars_.begin() + (column_ - 1));
    written_ = std::max(written_, last);
    column_ = std::min(last + 1, kWholeRowColumns);
    return;
  }
  // In runs up to the row's end: the cells of a run are set together.
  while (!cp437.empty()) {
    const auto room = static_cast<std::size_t>(kScreenColumns - column_ + 1);
    const std::size_t run = std::min(room, cp437.size());
    std::copy_n(cp437.data(), run, chars_.begin() + (column_ - 1));
    written_ = std::max(written_, column_ + static_cast<int>(run) - 1);
    cp437.remove_prefix(run);
    if (run == room) {
      LineEnd();
    } else {
      column_ += static_cast<int>(run);
    }
  }
}

std::string_view StreamRow::Trimmed() const {
  auto length = static_cast<std::size_t>(written_);
  while (length > 0 && (chars_[length - 1] == ' ' || chars_[length - 1] == '\0')) --length;
  return std::string_view(chars_.data(), length);
}

void StreamRow::LineEnd() {
  sink_(Trimmed(), "\n");
  Clear();
}

void StreamRow::Bell() { sink_({}, "\a"); }

void StreamRow::MoveToColumn(int column) {
  column_ = std::clamp(column, 1, width_ == Width::kWhole ? kWholeRowColumns : kScreenColumns);
  Reach(column_);
}

void StreamRow::Clear() {
  // Only the columns written since the last clearing can hold text.
  std::fill_n(chars_.begin(), written_, ' ');
  written_ = 0;
  column_ = 1;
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
