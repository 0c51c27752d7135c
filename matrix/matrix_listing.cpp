#include "matrix/matrix_listing.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

#include "toolkit/number_printing.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace matrix {
namespace {

using toolkit::kScreenPauseLines;
using toolkit::kValuesPerLine;
using toolkit::Real6;

// The field of a listed number, by the keys of the forms' limits (asked for once a listing).
std::size_t PutField(toolkit::FieldRoom room, Real6 value, int width, int decimals,
                     const toolkit::FieldLimitKeys& limits) {
  // Magnitudes compared by their keys, which order like them.
  const std::uint64_t magnitude = toolkit::MagnitudeKey(value);
  if (magnitude > limits.overflow) return toolkit::PutStarForm(room, width, decimals);
  if (magnitude < limits.small && !value.IsZero()) {
    return toolkit::PutExponentForm(room, value, width);
  }
  return toolkit::PutFixedOrExponentForm(room, value, width, decimals);
}

// One listing line: a blank and the field of each value, then the line end. To an output the
// fields are formatted straight into the line, which is handed over in one write (the output
// holds the same bytes); on the screen the blank and each field go out one by one as they come,
// as before.
void ListLine(toolkit::OutputTarget& target, std::span<const Real6> values,
              const toolkit::FieldLimitKeys& limits) {
  char text[kValuesPerLine * (1 + toolkit::kFieldRoom)];
  if (target.ToScreen()) {
    for (const Real6 value : values) {
      target.Write(" ");
      const std::size_t length = PutField(toolkit::FieldRoom(text, toolkit::kFieldRoom), value,
                                          kFieldWidth, kFieldDecimals, limits);
      target.Write({text, length});
    }
  } else {
    std::size_t length = 0;
    for (const Real6 value : values) {
      text[length++] = ' ';
      length += PutField(toolkit::FieldRoom(text + length, toolkit::kFieldRoom), value, kFieldWidth,
                         kFieldDecimals, limits);
    }
    target.Write({text, length});
  }
  target.WriteLineEnd();
}

// "ROW " and the row's number in decimal, written as one text and ended.
void WriteRowHeading(toolkit::OutputTarget& target, int row) {
  char text[16] = {'R', 'O', 'W', ' '};
  const char* const end = std::to_chars(text + 4, std::end(text), row).ptr;
  target.Write({text, static_cast<std::size_t>(end - text)});
  target.WriteLineEnd();
}

}  // namespace

std::size_t PutFormatNumber(toolkit::FieldRoom room, Real6 value, int width, int decimals) {
  return PutField(room, value, width, decimals, toolkit::FieldLimits());
}

toolkit::NumberField FormatNumber(Real6 value, int width, int decimals) {
  toolkit::NumberField field;
  field.SetLength(PutFormatNumber(field.Room(), value, width, decimals));
  return field;
}

void ListMatrix(toolkit::OutputTarget& target, std::int16_t rows, std::int16_t columns,
                const Matrix& m) {
  const toolkit::FieldLimitKeys& limits = toolkit::FieldLimits();
  int lineCounter = 0;
  for (int i = 1; i <= rows; ++i) {
    if (columns > kValuesPerLine) {
      WriteRowHeading(target, i);
    }
    // Six values to a line, the last line of the row with the rest.
    for (int first = 1; first <= columns; first += kValuesPerLine) {
      const int count = std::min(kValuesPerLine, columns - first + 1);
      ListLine(target, std::span(&m.At(i, first), static_cast<std::size_t>(count)), limits);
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
