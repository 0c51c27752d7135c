// The number field of the matrix listing: fixed, exponent and star forms.
#include <gtest/gtest.h>

#include "matrix/matrix_listing.h"
#include "toolkit/real6.h"

namespace {

using toolkit::Real6;

struct Field {
  const char* value;
  const char* field;
};

TEST(FormatNumber, FieldsOfTwelveWithFourDecimals) {
  const Field cases[] = {
      {"100", "    100.0000"},
      {"-2.5", "     -2.5000"},
      {"0", "      0.0000"},
      {"999999.5", " 999999.5000"},
      {"1000000", " 1.00000E+06"},
      {"-1234567", "-1.23457E+06"},
      {"0.005", " 5.00000E-03"},
      {"2.0E37", "*******.****"},
      // Rounding may carry into a seventh digit: the fixed text is then one wider.
      {"-999999.99999", "-1000000.0000"},
      {"-999999.5", "-999999.5000"},
      {"0.0099", " 9.90000E-03"},
      {"0.02", "      0.0200"},
      {"0.01", "      0.0100"},
      {"-0.005", "-5.00000E-03"},
      // Tiny values that are not 0 keep the exponent form (no zero limit here).
      {"1.0E-38", " 1.00000E-38"},
      {"-1.0E-38", "-1.00000E-38"},
      // The star form only beyond 1.0E37.
      {"1.0E37", " 1.00000E+37"},
      {"-5.0E37", "*******.****"},
      {"1.7E38", "*******.****"},
  };
  for (const Field& c : cases) {
    EXPECT_EQ(matrix::FormatNumber(Real6::Constant(c.value), 12, 4).str(), c.field) << c.value;
  }
}

TEST(FormatNumber, StarsKeepThePointAtWidthMinusDecimals) {
  EXPECT_EQ(matrix::FormatNumber(Real6::Constant("5.0E37"), 14, 4).str(), "*********.****");
  EXPECT_EQ(matrix::FormatNumber(Real6::Constant("5.0E37"), 8, 2).str(), "*****.**");
}

}  // namespace
