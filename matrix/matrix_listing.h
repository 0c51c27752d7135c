// The listing of a matrix, six numbers to a line, and its number field.
#pragma once

#include <cstddef>
#include <cstdint>

#include "matrix/matrix.h"
#include "toolkit/number_printing.h"
#include "toolkit/output_target.h"
#include "toolkit/real6.h"

namespace matrix {

inline constexpr int kFieldWidth = 12;
inline constexpr int kFieldDecimals = 4;

// The field of a listed number: fixed form while the value has fewer integer digits than the
// room (w - d - 1, or w - d when negative) and is 0 or at least 0.01 in magnitude; exponent
// form otherwise; above 1.0E37 in magnitude, w stars with a point at position w - d.
// PutFormatNumber writes it straight into a room and gives its length.
std::size_t PutFormatNumber(toolkit::FieldRoom room, toolkit::Real6 value, int width, int decimals);
toolkit::NumberField FormatNumber(toolkit::Real6 value, int width, int decimals);

// Writes the listing of the rows x columns matrix to the target; on the screen it pauses
// (PressToContinue) once more than 10 lines of numbers stand. A "ROW i" heading stands before
// each row of a matrix of more than 6 columns. Its writes are tested after the whole listing
// (OutputTarget::CheckWrites), not line by line.
void ListMatrix(toolkit::OutputTarget& target, std::int16_t rows, std::int16_t columns,
                const Matrix& m);

}  // namespace matrix
