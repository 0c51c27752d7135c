#include "toolkit/number_printing.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/text.h"

namespace toolkit {
namespace {

enum class Kind { kFormatReal, kFixed, kExponent, kPadLeft, kPadRight };

struct Row {
  Kind kind;
  const char* value;  // decimal text of the value (its nearest Real6), or the text to pad
  int w;
  int d;
  const char* expected;
};

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kFormatReal: return "FormatReal";
    case Kind::kFixed: return "FixedForm";
    case Kind::kExponent: return "ExponentForm";
    case Kind::kPadLeft: return "PadLeft";
    case Kind::kPadRight: return "PadRight";
  }
  return "?";
}

std::string Apply(const Row& row) {
  switch (row.kind) {
    case Kind::kPadLeft: return PadLeft(row.value, row.w).str();
    case Kind::kPadRight: return PadRight(row.value, row.w).str();
    default: break;
  }
  const Real6 v = Real6::Constant(row.value);
  switch (row.kind) {
    case Kind::kFormatReal: return FormatReal(v, row.w, row.d).str();
    case Kind::kFixed: return FixedForm(v, row.w, row.d).str();
    case Kind::kExponent: return ExponentForm(v, row.w).str();
    default: return {};
  }
}

constexpr Kind F = Kind::kFormatReal;
constexpr Kind X = Kind::kFixed;
constexpr Kind E = Kind::kExponent;

TEST(NumberPrinting, Table) {
  const Row rows[] = {
      // FormatReal (12, 4) and (14, 4)
      {F, "0", 12, 4, "      0.0000"},
      {F, "1", 12, 4, "      1.0000"},
      {F, "-2.5", 12, 4, "     -2.5000"},
      {F, "999999.4", 12, 4, " 999999.4000"},
      {F, "999999.99996", 12, 4, "1000000.0000"},
      {F, "1000000", 12, 4, " 1.00000E+06"},
      {F, "-999999.4", 12, 4, "-999999.4000"},
      {F, "-1000000", 12, 4, "-1.00000E+06"},
      {F, "0.01", 12, 4, "      0.0100"},
      {F, "0.005", 12, 4, " 5.00000E-03"},
      {F, "0.0099", 12, 4, " 9.90000E-03"},
      {F, "5.0E37", 12, 4, "*******.****"},
      {F, "2.0E37", 12, 4, "*******.****"},
      {F, "-5.0E37", 14, 4, "*********.****"},
      {F, "1.0E37", 12, 4, " 1.00000E+37"},  // at the limit itself: not yet the star form
      {F, "-1.0E-38", 12, 4, "     -0.0000"},
      {F, "1.0E-37", 12, 4, "      0.0000"},  // the zero limit itself counts as zero
      {F, "1.0E-36", 12, 4, " 1.00000E-36"},
      {F, "12345678", 14, 4, " 12345678.0000"},
      {F, "123456789", 14, 4, " 1.2345679E+08"},
      {F, "-12345678", 14, 4, "-12345678.0000"},
      {F, "2.5", 5, 0, "    3"},  // D = 0: no small-number step, no point
      {F, "-0.4", 5, 0, "   -0"},
      // The fixed and exponent texts of the matrix listing (width 12, 4 decimals)
      {X, "100", 12, 4, "    100.0000"},
      {X, "-2.5", 12, 4, "     -2.5000"},
      {X, "0", 12, 4, "      0.0000"},
      {X, "999999.5", 12, 4, " 999999.5000"},
      {E, "1000000", 12, 0, " 1.00000E+06"},
      {E, "-1234567", 12, 0, "-1.23457E+06"},
      {E, "0.005", 12, 0, " 5.00000E-03"},
      {X, "-999999.99999", 12, 4, "-1000000.0000"},
      {E, "0.0099", 12, 0, " 9.90000E-03"},
      {X, "0.02", 12, 4, "      0.0200"},
      // ExponentForm
      {E, "1234.567", 12, 0, " 1.23457E+03"},
      {E, "-0.000045", 12, 0, "-4.50000E-05"},
      {E, "123456789", 14, 0, " 1.2345679E+08"},
      {E, "1", 17, 0, " 1.0000000000E+00"},
      {E, "0", 12, 0, " 0.00000E+00"},
      {E, "9.9999999", 12, 0, " 1.00000E+01"},      // carry out of the first digit
      {E, "1.25", 8, 0, " 1.3E+00"},                // exact tie: away from zero
      {E, "-1.25", 8, 0, "-1.3E+00"},
      {E, "1.25", 4, 0, "1.3E+00"},                 // at least 2 digits; never cut
      {E, "0.1", 30, 0, "              1.0000000000E-01"},  // at most 11 digits
      {E, "2.938735877055718769921841343055614194546663891930218803771879265696043148636817932128906250E-39",
       17, 0, " 2.9387358771E-39"},                // the smallest Real6
      // FixedForm rounding: D decimals or 11 significant digits, whichever is coarser
      {X, "0.125", 8, 2, "    0.13"},
      {X, "-0.125", 8, 2, "   -0.13"},
      {X, "0.333333333333333333", 20, 15, "   0.333333333330000"},
      {X, "123456.789012345", 20, 8, "     123456.78901000"},
      {X, "99999999999.5", 4, 2, "100000000000.00"},
      {X, "0.00004", 1, 4, "0.0000"},
      {X, "0.00005", 1, 4, "0.0001"},
      {X, "170141183460469231731687303715884105728", 0, 1,
       "170141183460000000000000000000000000000.0"},
      // PadLeft and PadRight
      {Kind::kPadLeft, "ABCDEFGHIJ", 13, 0, "   ABCDEFGHIJ"},
      {Kind::kPadRight, "ABCDEFGHIJ", 11, 0, "ABCDEFGHIJ "},
      {Kind::kPadLeft, "ABCDEFGHIJKLMN", 13, 0, "ABCDEFGHIJKLMN"},
      {Kind::kPadRight, "ABCDEFGHIJKLMN", 13, 0, "ABCDEFGHIJKLMN"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Apply(row), row.expected)
        << KindName(row.kind) << "(" << row.value << ", " << row.w << ", " << row.d << ")";
  }
}

TEST(NumberPrinting, CountIntegerDigits) {
  const struct {
    const char* value;
    int count;
  } rows[] = {{"0.5", 1}, {"9.99", 1}, {"10", 2}, {"-5", 2}, {"-123.4", 4}, {"0", 1},
              {"-0.5", 2}, {"999999.99996", 6}, {"1000000", 7}, {"1.0E37", 38}};
  for (const auto& row : rows) {
    EXPECT_EQ(CountIntegerDigits(Real6::Constant(row.value)), row.count) << row.value;
  }
}

TEST(NumberPrinting, RaiseToPowerGivesTheNearestReal6) {
  EXPECT_EQ(RaiseToPower(Real6::FromInt(10), Real6::FromInt(-3)), Real6::Constant("0.001"));
  EXPECT_EQ(RaiseToPower(Real6::FromInt(2), Real6::FromInt(10)), Real6::FromInt(1024));
  EXPECT_EQ(RaiseToPower(Real6::FromInt(10), Real6::FromInt(0)), Real6::FromInt(1));
  EXPECT_EQ(RaiseToPower(Real6::FromInt(10), Real6::FromInt(-200)), Real6());  // below the range
  // The small-number threshold for 4 decimals is 9.99 * 10^-3 computed in Real6.
  const Real6 t = Real6::Mul(Real6::Constant("9.99"),
                             RaiseToPower(Real6::FromInt(10), Real6::FromInt(-3))).value;
  EXPECT_NEAR(t.ToDouble(), 0.00999, 1e-14);
}

}  // namespace
}  // namespace toolkit
