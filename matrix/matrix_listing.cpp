#include "matrix/matrix_listing.h"

#include <charconv>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string_view>

#include "toolkit/number_printing.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace matrix {
namespace {

using toolkit::kScreenPauseLines;
using toolkit::kValuesPerLine;
using toolkit::Real6;

// The fields of one listing line. To an output they are gathered and handed over in one write
// (the output holds the same bytes); on the screen each goes out as it comes, as before.
class ListingLine {
 public:
  explicit ListingLine(toolkit::OutputTarget& target)
      : target_(target), gathered_(!target.ToScreen()) {}

  // A blank and the number's field.
  void AddField(const toolkit::NumberField& field) {
    const std::string_view text = field.view();
    if (!gathered_ || text.size() > kShortField || length_ + 1 + kShortField > sizeof(text_)) {
      AddAside(" ");
      AddAside(text);
      return;
    }
    // The field's own buffer holds kShortField characters whatever its length: one fixed-size
    // move, cheaper than a copy of its exact length.
    text_[length_] = ' ';
    std::memcpy(text_ + length_ + 1, text.data(), kShortField);
    length_ += 1 + text.size();
  }

  void End() {
    Flush();
    target_.WriteLineEnd();
  }

 private:
  static constexpr std::size_t kShortField = 16;
  static_assert(kShortField <= toolkit::NumberField::kMaxLength);

  // On the screen, or what does not fit: what was gathered goes out first.
  void AddAside(std::string_view text) {
    Flush();
    target_.Write(text);
  }

  void Flush() {
    if (length_ == 0) return;
    target_.Write({text_, length_});
    length_ = 0;
  }

  toolkit::OutputTarget& target_;
  bool gathered_;  // to an output, not the screen
  // A line of six fields of 13 characters, and room for the last fixed-size move.
  char text_[kValuesPerLine * (1 + kFieldWidth) + kShortField];
  std::size_t length_ = 0;
};

// "ROW " and the row's number in decimal, written as one text and ended.
void WriteRowHeading(toolkit::OutputTarget& target, int row) {
  char text[16] = {'R', 'O', 'W', ' '};
  const char* const end = std::to_chars(text + 4, std::end(text), row).ptr;
  target.Write({text, static_cast<std::size_t>(end - text)});
  target.WriteLineEnd();
}

}  // namespace

toolkit::NumberField FormatNumber(Real6 value, int width, int decimals) {
  // Magnitudes compared by their keys, which order like them.
  const toolkit::FieldLimitKeys& limits = toolkit::FieldLimits();
  const std::uint64_t magnitude = toolkit::MagnitudeKey(value);
  if (magnitude > limits.overflow) return toolkit::StarForm(width, decimals);
  if (magnitude < limits.small && !value.IsZero()) return toolkit::ExponentForm(value, width);
  return toolkit::FixedOrExponentForm(value, width, decimals);
}

void ListMatrix(toolkit::OutputTarget& target, std::int16_t rows, std::int16_t columns,
                const Matrix& m) {
  int lineCounter = 0;
  for (int i = 1; i <= rows; ++i) {
    if (columns > kValuesPerLine) {
      WriteRowHeading(target, i);
    }
    ListingLine line(target);
    for (int j = 1; j <= columns; ++j) {
      line.AddField(FormatNumber(m.At(i, j), kFieldWidth, kFieldDecimals));
      if (j % kValuesPerLine == 0) {
        line.End();
        ++lineCounter;
      }
    }
    if (columns % kValuesPerLine != 0) {
      line.End();
      ++lineCounter;
    }
    // Here the pause comes once more than kScreenPauseLines lines stand.
    if (target.ToScreen() && lineCounter > kScreenPauseLines) {
      toolkit::PressToContinue(target.session());
      lineCounter = 0;
    }
  }
}

}  // namespace matrix
