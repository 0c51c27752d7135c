/*
 * Keeps a cell grid and a stream transcript in step: the writing calls first change the cells and
 * the cursor, then pass the same action to streamRow_, whose callback appends its output to
 * transcript_. rows_ holds the current row and the window, column_ the column. Scripted keys are
 * consumed through nextKey_, and ReadPlainLine echoes through Write, so its lines land in both
 * records.
 */
#include "tests/support/screen_model.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {
std::size_t RowIndex(int row) {
  return static_cast<std::size_t>(std::clamp(row, 1, kScreenRows) - 1);
}
}  // namespace

ScreenModel::ScreenModel(std::string keys)
    : keys_(std::move(keys)), streamRow_([this](std::string_view cells, std::string_view control) {
        transcript_.append(cells).append(control);
      }) {}

void ScreenModel::AddKeys(std::string_view keys) { keys_.append(keys); }

ScreenModel::Cell ScreenModel::At(int row, int column) const {
  return cells_[RowIndex(row)].At(column);
}

std::string ScreenModel::RowText(int row) const { return cells_[RowIndex(row)].Text(); }

std::string ScreenModel::Transcript() const { return transcript_ + streamRow_.Text(); }

void ScreenModel::Write(std::string_view cp437) {
  for (const char c : cp437) {
    cells_[RowIndex(rows_.Row())].Put(column_,
                                      Cell{static_cast<unsigned char>(c), color_, background_});
    // Wraps as soon as column 80 is filled, so column_ stays within 1..80 and a full row leaves
    // the cursor on the next.
    if (column_ == kScreenColumns) {
      column_ = 1;
      NextRow();
    } else {
      ++column_;
    }
  }
  streamRow_.Write(cp437);
}

void ScreenModel::WriteLineEnd() {
  column_ = 1;
  NextRow();
  streamRow_.LineEnd();
}

// The cursor to the next row; at the window's bottom row the window scrolls up by one row.
void ScreenModel::NextRow() {
  if (rows_.NextRow()) {
    // Copying from the top down reads each row before it is overwritten.
    for (int r = rows_.Top(); r < rows_.Bottom(); ++r)
      cells_[RowIndex(r)] = cells_[RowIndex(r + 1)];
    cells_[RowIndex(rows_.Bottom())].Fill(Blank());
  }
}

void ScreenModel::Bell() {
  ++bells_;
  streamRow_.Bell();
}

void ScreenModel::MoveToColumn(int column) {
  column_ = std::clamp(column, 1, kScreenColumns);
  streamRow_.MoveToColumn(column_);
}

void ScreenModel::ClearScreen() {
  for (int r = rows_.Top(); r <= rows_.Bottom(); ++r) cells_[RowIndex(r)].Fill(Blank());
  rows_.Home();
  column_ = 1;
  streamRow_.Clear();
}

void ScreenModel::SetWindow(int top, int bottom) {
  rows_.Set(top, bottom);
  column_ = 1;
}

bool ScreenModel::EnterScreenMode() {
  screenMode_ = true;
  return true;
}

int ScreenModel::ReadKey() {
  if (nextKey_ >= keys_.size()) return kEndOfInput;
  // Through unsigned char, so codes from 128 up come back positive.
  return static_cast<unsigned char>(keys_[nextKey_++]);
}

std::optional<std::string> ScreenModel::ReadPlainLine(int maxChars) {
  if (nextKey_ >= keys_.size()) return std::nullopt;
  std::string line;
  while (nextKey_ < keys_.size()) {
    const char c = keys_[nextKey_++];
    // Ends at either byte, so "\r\n" gives the line and then an empty one.
    if (c == '\r' || c == '\n') break;
    line.push_back(c);
  }
  // The whole line is already consumed, so characters beyond maxChars are dropped, not left for
  // the next read.
  if (std::cmp_greater(line.size(), std::max(maxChars, 0)))
    line.resize(static_cast<std::size_t>(std::max(maxChars, 0)));
  // Echoed behind the text on the row, as the terminal's own echo would, then the line ends.
  Write(line);
  WriteLineEnd();
  return line;
}

}  // namespace platform
