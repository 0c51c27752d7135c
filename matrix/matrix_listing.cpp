#include "matrix/matrix_listing.h"

#include <cstddef>
#include <cstring>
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

  void Add(std::string_view text) {
    if (gathered_ && text.size() <= sizeof(text_) - length_) {
      std::memcpy(text_ + length_, text.data(), text.size());
      length_ += text.size();
      return;
    }
    AddAside(text);
  }

  void End() {
    Flush();
    target_.WriteLineEnd();
  }

 private:
  // On the screen, or where the line is full: what was gathered goes out first.
  void AddAside(std::string_view text) {
    Flush();
    if (gathered_ && text.size() <= sizeof(text_)) {
      std::memcpy(text_, text.data(), text.size());
      length_ = text.size();
    } else {
      target_.Write(text);
    }
  }

  void Flush() {
    if (length_ == 0) return;
    target_.Write({text_, length_});
    length_ = 0;
  }

  toolkit::OutputTarget& target_;
  bool gathered_;  // to an output, not the screen
  char text_[kValuesPerLine * (1 + kFieldWidth)];
  std::size_t length_ = 0;
};

}  // namespace

toolkit::NumberField FormatNumber(Real6 value, int width, int decimals) {
  static const Real6 kOverflowLimit = Real6::Constant("1.0E37");
  static const Real6 kSmallLimit = Real6::Constant("0.01");
  const Real6 magnitude = value.Magnitude();
  if (magnitude > kOverflowLimit) return toolkit::StarForm(width, decimals);
  const int room = value.IsNegative() ? width - decimals : width - decimals - 1;
  if ((magnitude >= kSmallLimit || value.IsZero()) && toolkit::CountIntegerDigits(value) < room) {
    return toolkit::FixedForm(value, width, decimals);
  }
  return toolkit::ExponentForm(value, width);
}

void ListMatrix(toolkit::OutputTarget& target, std::int16_t rows, std::int16_t columns,
                const Matrix& m) {
  int lineCounter = 0;
  for (int i = 1; i <= rows; ++i) {
    if (columns > kValuesPerLine) {
      target.Write("ROW ");
      target.Write(toolkit::IntText(i).view());
      target.WriteLineEnd();
    }
    ListingLine line(target);
    for (int j = 1; j <= columns; ++j) {
      line.Add(" ");
      line.Add(FormatNumber(m.At(i, j), kFieldWidth, kFieldDecimals).view());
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
