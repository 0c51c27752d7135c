#include "matrix/matrix_listing.h"

#include "toolkit/number_printing.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace matrix {
namespace {

using toolkit::kScreenPauseLines;
using toolkit::kValuesPerLine;
using toolkit::Real6;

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
    for (int j = 1; j <= columns; ++j) {
      target.Write(" ");
      target.Write(FormatNumber(m.At(i, j), kFieldWidth, kFieldDecimals).view());
      if (j % kValuesPerLine == 0) {
        target.WriteLineEnd();
        ++lineCounter;
      }
    }
    if (columns % kValuesPerLine != 0) {
      target.WriteLineEnd();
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
