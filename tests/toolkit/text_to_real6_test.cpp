#include "toolkit/text_to_real6.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace toolkit {
namespace {

Real6 Div(Real6 a, int b) { return Real6::Div(a, Real6::FromInt(b)).value; }
Real6 Add(Real6 a, Real6 b) { return Real6::Add(a, b).value; }

struct Converted {
  Real6 value;
  bool ok;
};

Converted Convert(const std::string& text) {
  const Real6Conversion c = TextToReal6(text);
  return {c.value, c.status == ConversionStatus::kConverted};
}

// The conversion as the steps say, every step of the integer part as well in Real6 arithmetic:
// the reference for the integer steps taken on the integer itself.
Converted StepByStep(const std::string& text) {
  const Converted refused{Real6(), false};
  const std::size_t start = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  std::size_t point = text.size();
  bool digit = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digit = true;
    } else if (text[i] == '.' && point == text.size()) {
      point = i;
    } else {
      return refused;
    }
  }
  if (!digit || point - start > 38) return refused;
  const Real6 ten = Real6::FromInt(10);
  Real6 v;
  for (std::size_t i = start; i < point; ++i) {
    v = Add(Real6::Mul(v, ten).value, Real6::FromInt(text[i] - '0'));
  }
  Real6 f;
  for (std::size_t i = text.size(); i > point + 1; --i) {
    f = Add(Div(f, 10), Div(Real6::FromInt(text[i - 1] - '0'), 10));
  }
  if (point + 1 < text.size()) v = Add(v, f);
  if (text[0] == '-' && !v.IsZero()) v = v.Negated();
  return {v, true};
}

TEST(TextToReal6, AcceptedTexts) {
  struct Case {
    std::string text;
    Real6 value;
  };
  const std::vector<Case> cases = {
      {"5", Real6::FromInt(5)},
      {"-5", Real6::FromInt(-5)},
      {"+.5", Real6::Constant("0.5")},
      {"5.", Real6::FromInt(5)},
      {"0.125", Real6::Constant("0.125")},
      {"007", Real6::FromInt(7)},
      {"-.75", Real6::Constant("-0.75")},
      {"1.0", Real6::FromInt(1)},
      {"-1.0", Real6::FromInt(-1)},
      {"1099511627776", Real6::FromInt(1099511627776)},
      // 2^40 + 1 needs 41 bits: the last step rounds to even.
      {"1099511627777", Real6::FromInt(1099511627776)},
  };
  for (const Case& c : cases) {
    const Converted got = Convert(c.text);
    EXPECT_TRUE(got.ok) << c.text;
    EXPECT_EQ(got.value, c.value) << c.text << " gave " << got.value.ExactDecimal();
  }
}

TEST(TextToReal6, NegativeZeroIsNeverProduced) {
  for (const std::string text : {"-0", "-0.0", "-.000", "-00"}) {
    const Converted got = Convert(text);
    EXPECT_TRUE(got.ok) << text;
    EXPECT_TRUE(got.value.IsZero()) << text;
    EXPECT_FALSE(got.value.IsNegative()) << text;
    // Byte equality also catches leftover bits that the two checks above might pass over.
    EXPECT_EQ(got.value.ToBytes(), Real6().ToBytes()) << text;
  }
}

TEST(TextToReal6, TheFractionIsBuiltRightToLeftOneRoundedStepAtATime) {
  // One tenth has no finite binary form, so this value is already rounded, and dividing it again
  // rounds a second time.
  const Real6 tenth = Div(Real6::FromInt(1), 10);
  // "0.1": f = 0/10 + 1/10.
  EXPECT_EQ(Convert("0.1").value, tenth);
  // "0.01": f = 1/10, then f = f/10 + 0/10.
  EXPECT_EQ(Convert("0.01").value, Div(tenth, 10));
  // "2.37": f = 7/10, then f = f/10 + 3/10, then v = 2 + f.
  const Real6 f = Add(Div(Div(Real6::FromInt(7), 10), 10), Div(Real6::FromInt(3), 10));
  // Here f runs through 0.7, 0.07 and 0.37, and the integer part is added last. The sign is
  // applied to the finished sum, so 2.37 and -2.37 differ in nothing else.
  EXPECT_EQ(Convert("2.37").value, Add(Real6::FromInt(2), f));
  EXPECT_EQ(Convert("-2.37").value, Add(Real6::FromInt(2), f).Negated());
}

TEST(TextToReal6, IntegerPartOfAtMost38Digits) {
  EXPECT_TRUE(Convert(std::string(38, '9')).ok);
  EXPECT_TRUE(Convert("-" + std::string(38, '9') + ".99").ok);
  EXPECT_TRUE(Convert("+" + std::string(38, '1')).ok);
  EXPECT_TRUE(Convert("." + std::string(200, '9')).ok);  // the fraction has no limit
  // The limit counts digits, not size: 39 zeros are refused although their value is 0. The sign in
  // front is not counted, as the accepted texts above show.
  for (const std::string& text : {std::string(39, '9'), std::string(39, '0'),
                                  "-" + std::string(39, '1'), std::string(39, '1') + ".5"}) {
    const Converted got = Convert(text);
    EXPECT_FALSE(got.ok) << text;
    EXPECT_TRUE(got.value.IsZero()) << text;
  }
  // 38 nines stay below the largest Real6 (about 1.7E38).
  EXPECT_GT(Convert(std::string(38, '9')).value, Real6::Constant("9.9E37"));
}

TEST(TextToReal6, RefusedTextsLeaveZero) {
  // A point needs a digit on at least one side: "5." and ".5" pass, a point alone does not. Blanks
  // are not trimmed and exponents are not read.
  for (const std::string text : {"", ".", "+", "-", "+.", "1.2.3", "--5", "5-", "1E3", "1,5", "+-1",
                                 " 1", "1 ", "..5", "1..", "X", "1+1"}) {
    const Converted got = Convert(text);
    EXPECT_FALSE(got.ok) << '"' << text << '"';
    EXPECT_TRUE(got.value.IsZero()) << '"' << text << '"';
  }
}

// The first 12 digits of the integer part are taken on the integer itself; every step of the
// digit-by-digit way is exact there, so both must give the same bits, ok and value alike.
TEST(TextToReal6, TheIntegerStepsAgreeWithTheStepByStepWay) {
  const auto agree = [](const std::string& text) {
    const Converted got = Convert(text);
    const Converted reference = StepByStep(text);
    EXPECT_EQ(got.ok, reference.ok) << '"' << text << '"';
    EXPECT_EQ(got.value.ToBytes(), reference.value.ToBytes()) << '"' << text << '"';
  };
  // Integers about the 12 digits and 2^40 = 1099511627776, numbers with points, refused texts.
  for (const std::string text :
       {"0", "-0", "+0", "1", "-1", "+1", "9", "10", "40", "-600", "007"}) {
    agree(text);
  }
  for (const std::string text : {"000000000000", "999999999999", "-999999999999", "1000000000000",
                                 "549755813889", "0000000000001", "00000000000001"}) {
    agree(text);
  }
  for (const std::string text :
       {"1099511627775", "1099511627776", "1099511627777", "-1099511627777", "9999999999999"}) {
    agree(text);
  }
  for (const std::string text : {"1.", "-1.", ".5", "-.5", "12.5", "999999999999.9",
                                 "9999999999999.9", "1099511627777.5", "0.1"}) {
    agree(text);
  }
  for (const std::string text :
       {"", "+", "-", ".", "+.", "1+", "+-1", "1-2", "1.2.3", "12a", "a12", " 1", "1 ", "\xB1"}) {
    agree(text);
  }
  std::mt19937_64 random(20261220);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const int sign = static_cast<int>(random() % 3);
    if (sign > 0) text += sign == 1 ? '+' : '-';
    const int integerDigits = static_cast<int>(random() % 40);
    const int kind = static_cast<int>(random() % 4);  // small digits, nines, zeros, any
    for (int i = 0; i < integerDigits; ++i) {
      const int digit = kind == 1 ? 9 : kind == 2 ? 0 : static_cast<int>(random() % 10);
      text += static_cast<char>('0' + digit);
    }
    if (random() % 3 == 0) {
      text += '.';
      const int fractionDigits = static_cast<int>(random() % 6);
      for (int i = 0; i < fractionDigits; ++i) text += static_cast<char>('0' + random() % 10);
    }
    agree(text);
  }
}

}  // namespace
}  // namespace toolkit
