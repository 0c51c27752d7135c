// The number syntax of matrix items: accepted items with their values, refused items with the
// position of the caret, the error display of ConvertItems, and the split of a row into items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matrix/matrix_reader.h"
#include "matrix/number_syntax.h"
#include "platform/clock.h"
#include "tests/support/file_printer.h"
#include "tests/support/screen_model.h"
#include "toolkit/real6.h"
#include "toolkit/session.h"

namespace {

using matrix::ConvertNumber;
using matrix::ItemStatus;
using toolkit::Real6;

struct Accepted {
  const char* item;
  const char* value;  // decimal text of the expected value; nearest Real6
};

TEST(NumberSyntax, AcceptedItemsGiveTheNearestReal6) {
  const Accepted cases[] = {
      {"100", "100"},
      {"0.5", "0.5"},   // the item .5 after the added "0"
      {"-.5", "-0.5"},  // a sign in front: no "0" is added, still accepted
      {"5.", "5"},
      {"+5", "5"},
      {"-0", "0"},
      {"0.", "0"},  // the item "." after the added "0"
      {"0.1", "0.1"},
      {"-2.5E+3", "-2500"},
      {"1E38", "1E38"},
      {"1.7E38", "1.7E38"},
      {"1E-38", "1E-38"},
      {"1E-40", "0"},  // too small for Real6: 0
      {"1E-63", "0"},
      {"0E63", "0"},
      {"0.0000001E45", "1E38"},
      {"123456789012345678901234567890E-20", "1234567890.1234567890123456789"},
      {"000000000001.5000000000000", "1.5"},
      {"1E$10", "1E16"},  // "$" and hexadecimal exponent digits
      {"1E-$A", "1E-10"},
      {"1E+$0F", "1E15"},
      {"1E$1F", "1E31"},
      {"2E0000005", "200000"},
      {"3.14159265358979", "3.14159265358979"},
  };
  for (const Accepted& c : cases) {
    const matrix::ItemConversion got = ConvertNumber(c.item);
    ASSERT_EQ(got.status, ItemStatus::kConverted) << c.item << " refused at " << got.errorPosition;
    EXPECT_EQ(got.value, Real6::Constant(c.value))
        << c.item << " gave " << got.value.ExactDecimal();
  }
}

TEST(NumberSyntax, ValuesAreCorrectlyRoundedAtTheMidpoint) {
  // 1 + 2^-40 lies halfway between 1 and the next Real6: ties to even give 1; a little more
  // rounds up.
  const matrix::ItemConversion half = ConvertNumber("1.0000000000009094947017729282379150390625");
  ASSERT_EQ(half.status, ItemStatus::kConverted);
  EXPECT_EQ(half.value, Real6::FromInt(1));
  const matrix::ItemConversion above = ConvertNumber("1.00000000000090949470177292823791503906251");
  ASSERT_EQ(above.status, ItemStatus::kConverted);
  EXPECT_GT(above.value, Real6::FromInt(1));
}

// Items at the edges of the ways to the nearest Real6: the digits read without a test (the
// first 19 characters) and beyond them, 64-bit quotients and 128-bit products, the wide way,
// ties, and the neighbours of the smallest Real6 (2^-128) and of the largest
// ((2^40 - 1) * 2^87). expected is the exact value of the Real6 the item gives, worked out apart
// from the program in exact rational arithmetic, or kBeyond for an item refused as out of range
// (caret just after it). Real6::FromDecimal, an independent exact reading, must agree where it
// reads the item (it knows no "$" exponents).
struct AtAnEdge {
  const char* item;
  std::string expected;
};
const std::string kBeyond = "beyond the largest";

TEST(NumberSyntax, ItemsAtTheEdgesOfTheExactWaysGiveTheNearestReal6) {
  const AtAnEdge cases[] = {
      // 18 to 21 digits; a point, zeros and further digits around the 19th character.
      {"123456789012345678", "123456789012283392"},
      {"1234567890123456789", "1234567890122833920"},
      {"12345678901234567890", "12345678901232533504"},
      {"12345678901234567891", "12345678901232533504"},
      {"1234567890.123456789", "1234567890.123046875"},
      {"1234567890123456789.5", "1234567890122833920"},
      {"0000000000000000000000125", "125"},
      {"000000000000000000.5", "0.5"},
      {"0.00000000000000000000000000125",
       "0."
       "0000000000000000000000000012499999999994913655656495632945169704864157961141890914181628441"
       "3817328413642826490104198455810546875"},
      {"99999999999999999999", "99999999999948619776"},
      {"9999999999999999999.9", "10000000000001572864"},
      {"0.9999999999999999999999", "1"},
      // Ties between two Real6 go to the even one; a little more or less decides.
      {"274877906944.25", "274877906944"},
      {"274877906944.75", "274877906945"},
      {"274877906944.250001", "274877906944.5"},
      {"274877906944.2499999999999999999999", "274877906944"},
      {"68719476736.0625", "68719476736"},
      {"1099511627777", "1099511627776"},
      {"1099511627779", "1099511627780"},
      {"1099511627777.000000000000000000001", "1099511627778"},
      {"1099511627776.9999999999999999999", "1099511627776"},
      // Exponents at their limits, decimal and hexadecimal; 10^27 and 10^28 as divisors, the
      // largest and smallest held digits over them, a quotient without remainder.
      {"1E38", "99999999999991818610061493230523908096"},
      {"0.1E39", "99999999999991818610061493230523908096"},
      {"1E39", kBeyond},
      {"2E38", kBeyond},
      {"4E38", kBeyond},
      {"0.0000000000000000000000001E63", "99999999999991818610061493230523908096"},
      {"1E-63", "0"},
      {"1234567890123456789E-63", "0"},
      {"1E-27",
       "0."
       "0000000000000000000000000010000000000001808396279307943895979446577437597302606059129163190"
       "7129300316228182055056095123291015625"},
      {"1E-28",
       "0."
       "0000000000000000000000000000999999999999997168635614811966477829573802783843101439419670680"
       "396057260708175817853771150112152099609375"},
      {"1234567890123456789E-27",
       "0.000000001234567890123010563789562876735317331622354686260223388671875"},
      {"9999999999999999999E-27",
       "0.0000000099999999999948220585910263480400317348539829254150390625"},
      {"0.0000000000000000000000000015",
       "0."
       "0000000000000000000000000015000000000002712594418961915843969169866156395953909088693744786"
       "06939504743422730825841426849365234375"},
      {"3.0517578125E-5", "0.000030517578125"},
      {"0.2", "0.200000000000045474735088646411895751953125"},
      {"1E+$3F", kBeyond},
      {"1E-$3F", "0"},
      // Next to the largest Real6 and to the middle between it and 2^127.
      {"170141183460314489226776631181521715200", "170141183460314489226776631181521715200"},
      {"1.7014118346E38", "170141183460005004216955286112796934144"},
      {"1.701411834603918604E38", "170141183460314489226776631181521715200"},
      {"1.701411834603918605E38", kBeyond},
      {"170141183460391860479231967448702910464", kBeyond},
      {"170141183460391860479231967448702910463", "170141183460314489226776631181521715200"},
      // Next to the smallest, 2^-128, and to the middle below which a value gives 0.
      {"2.9387358770557188E-39",
       "0."
       "0000000000000000000000000000000000000029387358770557187699218413430556141945466638919302188"
       "0377187926569604314863681793212890625"},
      {"2.9387358770543824E-39",
       "0."
       "0000000000000000000000000000000000000029387358770557187699218413430556141945466638919302188"
       "0377187926569604314863681793212890625"},
      {"2.9387358770543823E-39", "0"},
      {"0.0000000000000000000000000000000000000029387358770543824",
       "0."
       "0000000000000000000000000000000000000029387358770557187699218413430556141945466638919302188"
       "0377187926569604314863681793212890625"},
  };
  for (const AtAnEdge& c : cases) {
    const matrix::ItemConversion got = ConvertNumber(c.item);
    const bool oracleReads = std::string(c.item).find('$') == std::string::npos;
    const Real6::Parsed oracle = oracleReads ? Real6::FromDecimal(c.item) : Real6::Parsed{};
    if (oracleReads) {
      ASSERT_TRUE(oracle.ok) << c.item;
      EXPECT_EQ(oracle.overflow, c.expected == kBeyond) << c.item;
    }
    if (c.expected == kBeyond) {
      EXPECT_EQ(got.status, ItemStatus::kRefused) << c.item;
      EXPECT_EQ(got.errorPosition, static_cast<int>(std::string(c.item).size()) + 1) << c.item;
      continue;
    }
    ASSERT_EQ(got.status, ItemStatus::kConverted) << c.item << " refused at " << got.errorPosition;
    EXPECT_EQ(got.value.ExactDecimal(), c.expected) << c.item;
    if (oracleReads) {
      EXPECT_EQ(got.value, oracle.value) << c.item;
    }
  }
}

struct Refused {
  std::string item;
  int caret;
};

TEST(NumberSyntax, RefusedItemsReportTheFirstCharacterNotAccepted) {
  const Refused cases[] = {
      {"0.5X", 4},   // the item .5X after the added "0": caret under the X
      {"1.2.3", 4},  // the second point
      {"5E", 3},     // ends too early: just after the item
      {"5E+", 4},
      {"-", 2},
      {"+", 2},
      {"2E38", 5},  // beyond the range of Real6: just
                    // after the item
      {"1.71E38", 8},
      {"1E64", 5},  // exponent beyond 63
      {"1E-64", 6},
      {"1E$40", 6},  // hexadecimal 64
      {"1E999", 6},
      {"1E$", 4},
      {"1E$G", 4},
      {"1E+$", 5},
      {"1\t2", 2},  // a tab is not a
                    // separator
      {"X", 1},
      {"E5", 1},
      {"END", 1},
      {"--1", 2},
      {"1-", 2},
      {"1E5.5", 4},
      {"1E5X", 4},
      {"1e5", 2},  // items arrive upper-cased; a lower-case e is not the exponent
                   // letter
      {"1D5", 2},
      {"$10", 1},
  };
  for (const Refused& c : cases) {
    const matrix::ItemConversion got = ConvertNumber(c.item);
    EXPECT_EQ(got.status, ItemStatus::kRefused) << c.item;
    EXPECT_EQ(got.errorPosition, c.caret) << c.item;
  }
}

class ConvertItemsTest : public ::testing::Test {
 protected:
  platform::ScreenModel screen;
  platform::SystemClock clock;
  platform::FilePrinter printer{0x90, "/dev/null"};
  toolkit::Session session{screen, clock, printer, Real6()};
  matrix::ItemTable items;
  matrix::RowValues values;

  // True when every item was accepted.
  bool Convert(std::initializer_list<const char*> texts) {
    int count = 0;
    for (const char* t : texts) items[static_cast<std::size_t>(count++)] = t;
    return matrix::ConvertItems(session, count, items, values);
  }
};

TEST_F(ConvertItemsTest, ItemsBeginningWithAPointGetALeadingZero) {
  EXPECT_TRUE(Convert({".5", "-.5", "7"}));
  EXPECT_EQ(values[0], Real6::Constant("0.5"));
  EXPECT_EQ(values[1], Real6::Constant("-0.5"));
  EXPECT_EQ(values[2], Real6::FromInt(7));
  EXPECT_EQ(screen.Transcript(), "");
}

TEST_F(ConvertItemsTest, AnItemSetLongerThan255CharactersIsReadAsItsFirst255) {
  const std::string longItem = "." + std::string(299, '5');  // 0.555..., 255 characters kept
  EXPECT_TRUE(Convert({longItem.c_str(), "-.25"}));
  EXPECT_EQ(values[0], Real6::Constant("0." + std::string(254, '5')));
  EXPECT_EQ(values[1], Real6::Constant("-0.25"));
  // The 255th character refused: shown with the "0" in front, 256 characters, and the caret
  // under the X in column 256 (the screen's rows of 80 wrap both; blank rows end empty).
  const std::string refused = "." + std::string(253, '5') + "X" + std::string(10, '5');
  EXPECT_FALSE(Convert({refused.c_str()}));
  std::string shown = screen.Transcript();
  const std::string caretRow = std::string((256 - 1) % 80, ' ') + "^\n";
  ASSERT_TRUE(shown.ends_with("\n" + caretRow)) << shown;
  shown.resize(shown.size() - caretRow.size());
  std::erase(shown, '\n');
  EXPECT_EQ(shown, "ERROR IN VALUE0." + std::string(253, '5') + "X");
}

TEST_F(ConvertItemsTest, TheFirstRefusedItemIsShownWithACaretAndStopsTheConversion) {
  EXPECT_FALSE(Convert({"1", ".5X", "Y"}));
  EXPECT_EQ(screen.Transcript(), "ERROR IN VALUE\n0.5X\n   ^\n");
  EXPECT_EQ(screen.BellCount(), 0);  // the reader beeps after the display
}

TEST_F(ConvertItemsTest, AnOutOfRangeItemHasTheCaretJustAfterIt) {
  EXPECT_FALSE(Convert({"2E38"}));
  EXPECT_EQ(screen.Transcript(), "ERROR IN VALUE\n2E38\n    ^\n");
}

TEST_F(ConvertItemsTest, RowsAreSplitAtBlanksAndCommasIntoAtMost25Items) {
  struct Case {
    std::string row;
    matrix::SplitStatus status;
    std::vector<std::string> items;
  };
  std::string twentyFive;
  for (int k = 1; k <= 25; ++k) twentyFive += std::to_string(k) + ",";
  const std::string longItem(300, '9');  // kept as its first 255 characters
  const Case cases[] = {
      {"", matrix::SplitStatus::kSplit, {}},
      {" ,, ", matrix::SplitStatus::kSplit, {}},
      {"1 2,3", matrix::SplitStatus::kSplit, {"1", "2", "3"}},
      {",,-1.5  ,E,", matrix::SplitStatus::kSplit, {"-1.5", "E"}},
      {twentyFive, matrix::SplitStatus::kSplit, {}},
      {"1 2 " + longItem, matrix::SplitStatus::kSplit, {"1", "2", longItem.substr(0, 255)}},
      {longItem + ",3", matrix::SplitStatus::kSplit, {longItem.substr(0, 255), "3"}},
      // The longest combined row, 1023 characters, with an item at either end.
      {"5" + std::string(1021, ' ') + "6", matrix::SplitStatus::kSplit, {"5", "6"}},
      {std::string(1020, ',') + "-.5", matrix::SplitStatus::kSplit, {"-.5"}},
      {twentyFive + " 26", matrix::SplitStatus::kTooManyItems, {}},
  };
  for (const Case& c : cases) {
    platform::ScreenModel rowScreen;
    toolkit::Session rowSession{rowScreen, clock, printer, Real6()};
    const matrix::SplitRow split = matrix::SplitItems(rowSession, c.row, items);
    ASSERT_EQ(split.status, c.status) << c.row;
    if (c.status == matrix::SplitStatus::kTooManyItems) {
      EXPECT_EQ(rowScreen.Transcript(), "OVER 25 ITEMS ON A ROW\n") << c.row;
      EXPECT_EQ(rowScreen.BellCount(), 0) << c.row;
      continue;
    }
    EXPECT_EQ(rowScreen.Transcript(), "") << c.row;
    if (c.row == twentyFive) {
      ASSERT_EQ(split.itemCount, 25);
      EXPECT_EQ(items[24], "25");
      continue;
    }
    ASSERT_EQ(split.itemCount, static_cast<int>(c.items.size())) << c.row;
    for (std::size_t k = 0; k < c.items.size(); ++k) EXPECT_EQ(items[k], c.items[k]) << c.row;
  }
}

}  // namespace
