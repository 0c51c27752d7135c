// The problem tables of zolta: fixed-size tables indexed from 1, and the eight storage blocks
// that the driver reserves once per run and releases at its end.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>

#include "toolkit/counted_string.h"
#include "toolkit/real6.h"
#include "toolkit/row_reader.h"

namespace solver {

inline constexpr int kMaxEquations = 30;   // rows of the coefficient table
inline constexpr int kMaxVariables = 30;   // columns of the coefficient table
inline constexpr int kMaxRowTerms = 30;    // terms of one equation
inline constexpr int kMaxNameLength = 10;  // characters of a variable name

// A table of N entries indexed from 1 to N (entry 0 exists but is never used).
template <typename T, int N>
class OneBased {
 public:
  static constexpr int kSize = N;

  T& operator[](int i) {
    assert(i >= 1 && i <= N);
    return items_[static_cast<std::size_t>(i)];
  }
  const T& operator[](int i) const {
    assert(i >= 1 && i <= N);
    return items_[static_cast<std::size_t>(i)];
  }
  void Fill(const T& value) { items_.fill(value); }

  friend bool operator==(const OneBased&, const OneBased&) = default;

 private:
  std::array<T, static_cast<std::size_t>(N) + 1> items_{};
};

using RealVector = OneBased<toolkit::Real6, kMaxEquations>;
using NameVector = OneBased<toolkit::CountedString, kMaxVariables>;

// table[r][c]: row r is equation r, column c is variable c.
using CoefficientTable = OneBased<OneBased<toolkit::Real6, kMaxVariables>, kMaxEquations>;
using RightHandSides = RealVector;  // entry r: right-hand side of equation r
using VariableNames = NameVector;   // entry c: name of variable c, in order of first appearance
using RowCoefficients = OneBased<toolkit::Real6, kMaxRowTerms>;  // terms of the row being parsed
using RowNames = OneBased<toolkit::CountedString, kMaxRowTerms>;
using Solution = RealVector;   // entry c: value found for variable c
using Residuals = RealVector;  // entry r: left-hand side of equation r at the solution

// The sizes of the eight blocks as the program reports them (a CountedString takes 256 bytes,
// a Real6 6), in the order in which they are reserved.
inline constexpr std::int32_t kCoefficientTableBytes = 30 * 30 * 6;           // 5400
inline constexpr std::int32_t kRealVectorBytes = 30 * 6;                      // 180
inline constexpr std::int32_t kNameVectorBytes = 30 * 256;                    // 7680
inline constexpr std::int32_t kRowRecallBytes = toolkit::kRecallSlots * 256;  // 5120
inline constexpr std::int32_t kRequiredBytes =
    kCoefficientTableBytes + kRealVectorBytes + kNameVectorBytes + kRealVectorBytes +
    kNameVectorBytes + kRealVectorBytes + kRealVectorBytes + kRowRecallBytes;
static_assert(kRequiredBytes == 26600);

// The eight blocks of the problem storage, in the order of reservation; they are released in
// the reverse order when the storage goes. A block that has not been reserved is absent (null).
struct ProblemStorage {
  std::unique_ptr<CoefficientTable> coefficientTable;
  std::unique_ptr<RightHandSides> rightHandSides;
  std::unique_ptr<VariableNames> variableNames;
  std::unique_ptr<RowCoefficients> rowCoefficients;
  // The names of the row being parsed: reserved with the others, so that the storage asked for
  // stays the eight blocks, though the parser reads the names in place in the row buffer.
  std::unique_ptr<RowNames> rowNames;
  std::unique_ptr<Solution> solution;
  std::unique_ptr<Residuals> residuals;
  std::unique_ptr<toolkit::RowRecall> rowRecall;

  // The blocks in the order of reservation.
  auto InOrder() {
    return std::tie(coefficientTable, rightHandSides, variableNames, rowCoefficients, rowNames,
                    solution, residuals, rowRecall);
  }
};

// What the solver reports. Overflow: a value left the range of Real6 during the elimination or
// the back substitution; the problem counts as not solved.
enum class SolveOutcome : std::uint8_t {
  Solved = 0,
  NoEquations = 1,
  NoSolution = 2,
  Overflow = 3
};

}  // namespace solver
