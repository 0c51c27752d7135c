// Real6 against GNU MPFR: MPFR rounds each exact result to 40 bits, nearest-even, with an
// exponent range far wider than Real6's; the range rule (below 2^-128: 0, above the largest:
// overflow) is applied to its result afterwards. Real6 must agree bit for bit.
#include "toolkit/real6.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "tests/support/real6_values.h"
#include "tests/support/sanitizer.h"

using testing_support::kAllOnes;
using testing_support::Make;
using toolkit::Real6;

namespace {

using testing_support::kSanitized;

// A million pairs per operation in the normal build. The sanitizer build (Debug, ASan) runs the
// Real6 side about ten times slower, so it checks a fifth of them to stay within a few seconds.
constexpr int kPairs = kSanitized ? 200000 : 1000000;
// Decimal texts cost big-integer work on both sides: fewer of them (a tenth in the sanitizer
// build, where the Debug big-integer code is slowest).
constexpr int kTexts = kSanitized ? 10000 : 100000;

constexpr std::uint64_t kHidden = std::uint64_t{1} << 39;
// An MPFR number of a given precision with the widest exponent range, freed on scope exit.
class Mp {
 public:
  explicit Mp(mpfr_prec_t precision = 40) { mpfr_init2(x_, precision); }
  ~Mp() { mpfr_clear(x_); }
  Mp(const Mp&) = delete;
  Mp& operator=(const Mp&) = delete;
  mpfr_ptr get() { return x_; }

 private:
  mpfr_t x_;
};

class MpfrRange : public ::testing::Environment {
 public:
  void SetUp() override {
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
  }
};
const auto* const kRangeEnvironment = ::testing::AddGlobalTestEnvironment(new MpfrRange);

void SetExact(mpfr_ptr target, Real6 v) {
  if (v.IsZero()) {
    mpfr_set_zero(target, 1);
    return;
  }
  mpfr_set_ui_2exp(target, static_cast<unsigned long>(v.Significand()), v.BiasedExponent() - 168,
                   MPFR_RNDN);
  if (v.IsNegative()) mpfr_neg(target, target, MPFR_RNDN);
}

// What Real6 must give for a value MPFR has already rounded to 40 bits.
Real6::Result Judge(mpfr_ptr rounded) {
  Real6::Result r;
  if (mpfr_zero_p(rounded)) return r;
  const long exponent = static_cast<long>(mpfr_get_exp(rounded)) + 128;  // MPFR: 0.5 <= m < 1
  if (exponent < 1) return r;
  if (exponent > 255) {
    r.overflow = true;
    return r;
  }
  Mp scaled(40);
  mpfr_mul_2si(scaled.get(), rounded, 168 - exponent, MPFR_RNDN);  // the 40-bit significand
  mpfr_abs(scaled.get(), scaled.get(), MPFR_RNDN);
  const std::uint64_t significand = mpfr_get_ui(scaled.get(), MPFR_RNDN);
  r.value = Make(mpfr_signbit(rounded) != 0, static_cast<int>(exponent), significand);
  return r;
}

std::string Show(Real6 v) {
  std::ostringstream out;
  out << v.ExactDecimal() << " (e=" << v.BiasedExponent() << " s=0x" << std::hex << v.Significand()
      << ")";
  return out.str();
}

std::string Show(const Real6::Result& r) {
  return r.overflow ? std::string("overflow") : Show(r.value);
}

bool Same(const Real6::Result& a, const Real6::Result& b) {
  return a.overflow == b.overflow && a.value.ToBytes() == b.value.ToBytes();
}

// Operands drawn to meet the hard cases: significands with few bits set (exact ties in sums and
// products), all ones or just above a power of two (carries into the next binade), exponents
// equal or close (cancellation), 40 or 41 apart (half an ulp), far apart, and sums of exponents
// that put products and quotients on both ends of the range.
class OperandSource {
 public:
  explicit OperandSource(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t Significand() {
    switch (Below(6)) {
      case 0:
      case 1:
        return kHidden | (rng_() & (kHidden - 1));
      case 2: {  // a few bits set
        std::uint64_t s = kHidden;
        for (int n = static_cast<int>(Below(4)); n > 0; --n) s |= std::uint64_t{1} << Below(39);
        return s;
      }
      case 3:  // just below the next power of two
        return kAllOnes - Below(4);
      case 4:  // just above a power of two
        return kHidden + Below(4);
      default: {  // a run of ones from the top, then random low bits or zeros
        const int ones = static_cast<int>(Below(40));
        const std::uint64_t top = kAllOnes & ~((std::uint64_t{1} << (39 - ones)) - 1);
        return top | (Below(2) == 0 ? 0 : rng_() & ((std::uint64_t{1} << (39 - ones)) - 1));
      }
    }
  }

  Real6 Operand(int exponent) {
    if (exponent < 1 || exponent > 255) exponent = 1 + static_cast<int>(Below(255));
    return Make(Below(2) == 0, exponent, Significand());
  }

  // A pair for + and -: exponent distance chosen from the interesting ones.
  void AddPair(Real6& a, Real6& b) {
    const int ea = 1 + static_cast<int>(Below(255));
    int eb;
    switch (Below(5)) {
      case 0:
        eb = ea + static_cast<int>(Below(7)) - 3;
        break;
      case 1:
        eb = ea - 39 - static_cast<int>(Below(4));
        break;
      case 2:
        eb = ea + static_cast<int>(Below(91)) - 45;
        break;
      case 3:
        eb = 1 + static_cast<int>(Below(255));
        break;
      default:
        eb = Below(2) == 0 ? 255 - static_cast<int>(Below(3)) : 1 + static_cast<int>(Below(3));
        break;
    }
    a = Operand(ea);
    b = Operand(eb);
    Sprinkle(a, b);
    if (Below(8) == 0)
      b = Make(Below(2) == 0, a.BiasedExponent(), a.Significand());  // same magnitude
  }

  // A pair for * and /: the result exponent aimed near either end of the range or anywhere.
  void ScalePair(Real6& a, Real6& b, bool division) {
    const int ea = 1 + static_cast<int>(Below(255));
    int target;  // the biased exponent of the result, give or take one
    switch (Below(3)) {
      case 0:
        target = static_cast<int>(Below(5)) - 2;
        break;  // around 2^-128
      case 1:
        target = 253 + static_cast<int>(Below(5));
        break;  // around the largest
      default:
        target = 1 + static_cast<int>(Below(255));
        break;
    }
    // product: ea + eb - 129 = target; quotient: ea - eb + 129 = target
    const int eb = division ? ea + 129 - target : target + 129 - ea;
    a = Operand(ea);
    b = Operand(eb);
    if (division && Below(3) == 0) {
      // a = b * c rounded, so that a / b lands within an ulp of c: quotients next to a midpoint.
      const Real6::Result product = Real6::Mul(b, Operand(target + static_cast<int>(Below(3)) - 1));
      if (!product.overflow && !product.value.IsZero()) a = product.value;
    }
    if (!division && Below(3) == 0) b = TieFactor(a, b);
    Sprinkle(a, b);
  }

  std::mt19937_64& rng() { return rng_; }
  std::uint64_t Below(std::uint64_t n) { return rng_() % n; }

 private:
  // b with its significand chosen so that the low 39 or 40 bits of the product of the
  // significands (the bits rounded away) are exactly half, or half plus or minus a little, the
  // little sometimes far below the half bit. a's significand must be odd to have an inverse.
  Real6 TieFactor(Real6& a, Real6 b) {
    const std::uint64_t sa = a.Significand() | 1;
    a = Make(a.IsNegative(), a.BiasedExponent(), sa);
    std::uint64_t inverse = sa;  // Newton's iteration for sa^-1 modulo 2^64
    for (int i = 0; i < 6; ++i) inverse *= 2 - sa * inverse;
    const int bits = Below(2) == 0 ? 39 : 40;
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    std::uint64_t low = std::uint64_t{1} << (bits - 1);
    switch (Below(4)) {
      case 0:
        break;
      case 1:
        low += 1 + Below(3);
        break;
      case 2:
        low -= 1 + Below(3);
        break;
      default:
        low += (Below(2) == 0 ? 1 : mask) << Below(17);
        break;
    }
    std::uint64_t sb = (low & mask) * inverse & mask;
    if (bits == 39) sb |= kHidden;
    if (sb < kHidden) return b;  // no such significand with these low bits
    return Make(b.IsNegative(), b.BiasedExponent(), sb);
  }

  void Sprinkle(Real6& a, Real6& b) {
    const auto r = Below(100);
    if (r == 0) a = Real6{};
    if (r == 1) b = Real6{};
  }

  std::mt19937_64 rng_;
};

using Real6Op = Real6::Result (*)(Real6, Real6);
using MpfrOp = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

void CheckOperation(const char* name, Real6Op op, MpfrOp reference, bool scalePairs, bool division,
                    std::uint64_t seed) {
  OperandSource source(seed);
  Mp x(40), y(40), z(40);
  int mismatches = 0;
  for (int i = 0; i < kPairs; ++i) {
    Real6 a, b;
    if (scalePairs) {
      source.ScalePair(a, b, division);
    } else {
      source.AddPair(a, b);
    }
    Real6::Result expected;
    if (division && b.IsZero()) {
      expected.overflow = true;
    } else {
      SetExact(x.get(), a);
      SetExact(y.get(), b);
      reference(z.get(), x.get(), y.get(), MPFR_RNDN);
      expected = Judge(z.get());
    }
    const Real6::Result got = op(a, b);
    if (!Same(got, expected)) {
      ++mismatches;
      if (mismatches <= 5) {
        ADD_FAILURE() << name << " of " << Show(a) << " and " << Show(b) << ": got " << Show(got)
                      << ", MPFR gives " << Show(expected);
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << name;
}

}  // namespace

TEST(Real6Oracle, AdditionMatchesMpfr) {
  CheckOperation("Add", Real6::Add, mpfr_add, false, false, 1);
}
TEST(Real6Oracle, SubtractionMatchesMpfr) {
  CheckOperation("Sub", Real6::Sub, mpfr_sub, false, false, 2);
}
TEST(Real6Oracle, MultiplicationMatchesMpfr) {
  CheckOperation("Mul", Real6::Mul, mpfr_mul, true, false, 3);
}
TEST(Real6Oracle, DivisionMatchesMpfr) {
  CheckOperation("Div", Real6::Div, mpfr_div, true, true, 4);
}

namespace {

// The digits of an MPFR value exactly (enough digits for every midpoint), as "0.ddd...Eexp".
std::string ExactText(mpfr_ptr value) {
  mpfr_exp_t exponent = 0;
  char* digits = mpfr_get_str(nullptr, &exponent, 10, 220, value, MPFR_RNDN);
  std::string text = digits;
  mpfr_free_str(digits);
  std::string sign;
  if (!text.empty() && text[0] == '-') {
    sign = "-";
    text.erase(0, 1);
  }
  return sign + "0." + text + "E" + std::to_string(exponent);
}

// The text with its digits padded to `width` and then moved up or down by one unit of the last
// place: a decimal a hair above or below the value, long enough to exercise the folding of
// excess digits.
std::string Nudge(const std::string& text, std::size_t width, bool up) {
  const std::size_t point = text.find('.');
  const std::size_t e = text.find('E');
  std::string digits = text.substr(point + 1, e - point - 1);
  digits.resize(width, '0');
  std::size_t i = digits.size();
  if (up) {
    while (i-- > 0 && digits[i] == '9') digits[i] = '0';
    ++digits[i];  // the leading digit is never 9 here: always room
  } else {
    while (i-- > 0 && digits[i] == '0') digits[i] = '9';
    --digits[i];
  }
  return text.substr(0, point + 1) + digits + text.substr(e);
}

std::string RandomDigits(OperandSource& source, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + source.Below(10)));
  return out;
}

// A random text of the accepted form: sign, digits with at most one point, exponent part.
std::string RandomText(OperandSource& source) {
  std::string text;
  switch (source.Below(3)) {
    case 0:
      break;
    case 1:
      text += '-';
      break;
    default:
      text += '+';
      break;
  }
  const std::size_t count = source.Below(10) == 0 ? 1 + source.Below(300) : 1 + source.Below(25);
  std::string digits = RandomDigits(source, count);
  const std::size_t point = source.Below(count + 2);
  if (point <= count) digits = digits.substr(0, point) + "." + digits.substr(point);
  text += digits;
  if (source.Below(4) != 0) {
    text += source.Below(2) == 0 ? "E" : "e";
    long exponent;
    switch (source.Below(3)) {
      case 0:
        exponent = 38 - static_cast<long>(std::min<std::size_t>(point, count)) +
                   static_cast<long>(source.Below(3));
        break;
      case 1:
        exponent = -39 - static_cast<long>(std::min<std::size_t>(point, count)) +
                   static_cast<long>(source.Below(3));
        break;
      default:
        exponent = static_cast<long>(source.Below(121)) - 60;
        break;
    }
    if (exponent >= 0 && source.Below(2) == 0) text += '+';
    text += std::to_string(exponent);
  }
  return text;
}

// A text of the everyday kind: up to 19 significant digits, up to 18 places behind the point
// or a small power of ten, the forms read without big integers.
std::string RandomShortText(OperandSource& source) {
  if (source.Below(2) == 0) {
    // A midpoint between two neighbours with at most 8 places, (2s + 1) / 2^k, exactly or one
    // unit of its last digit beside: the remainder of the division decides the rounding.
    const unsigned k = static_cast<unsigned>(source.Below(9));
    std::uint64_t n = 2 * source.Significand() + 1;
    for (unsigned i = 0; i < k; ++i) n *= 5;
    n = n + source.Below(3) - 1;
    std::string digits = std::to_string(n);
    if (k > 0) digits.insert(digits.size() - k, ".");
    return (source.Below(2) == 0 ? "-" : "") + digits;
  }
  const std::size_t count = 1 + source.Below(19);
  std::string digits = RandomDigits(source, count);
  if (source.Below(3) != 0) digits[0] = static_cast<char>('1' + source.Below(9));
  const std::size_t places = source.Below(std::min<std::size_t>(count, 18) + 1);
  std::string text = source.Below(2) == 0 ? "-" : "";
  text += places == count ? "0" : digits.substr(0, count - places);
  if (places > 0) text += "." + digits.substr(count - places);
  if (places == 0 && source.Below(2) == 0) text += "E" + std::to_string(source.Below(20));
  return text;
}

// The midpoint between a 40-bit significand and the next, at any biased exponent from 0 (just
// below 2^-128) to 256 (just above the largest).
std::string MidpointText(OperandSource& source, mpfr_ptr scratch) {
  const std::uint64_t significand = source.Significand();
  const int exponent = static_cast<int>(source.Below(257));
  mpfr_set_ui_2exp(scratch, static_cast<unsigned long>(2 * significand + 1), exponent - 169,
                   MPFR_RNDN);
  if (source.Below(2) == 0) mpfr_neg(scratch, scratch, MPFR_RNDN);
  const std::string exact = ExactText(scratch);
  switch (source.Below(4)) {
    case 0:
      return exact;
    case 1:
      return Nudge(exact, 230, source.Below(2) == 0);
    default:
      return Nudge(exact, 240 + source.Below(100), source.Below(2) == 0);
  }
}

void ExpectParsesLikeMpfr(const std::string& text, mpfr_ptr reference, int& mismatches) {
  const Real6::Parsed got = Real6::FromDecimal(text);
  if (mpfr_set_str(reference, text.c_str(), 10, MPFR_RNDN) != 0) {
    ++mismatches;
    ADD_FAILURE() << "MPFR does not read " << text;
    return;
  }
  const Real6::Result expected = Judge(reference);
  const bool same = got.ok && got.overflow == expected.overflow &&
                    got.value.ToBytes() == expected.value.ToBytes();
  if (!same && ++mismatches <= 5) {
    ADD_FAILURE() << "FromDecimal(\"" << text << "\"): got "
                  << (got.ok ? (got.overflow ? "overflow" : Show(got.value)) : "not ok")
                  << ", MPFR gives " << Show(expected);
  }
}

}  // namespace

TEST(Real6Oracle, FromDecimalMatchesMpfrOnRandomTexts) {
  OperandSource source(5);
  Mp reference(40);
  int mismatches = 0;
  for (int i = 0; i < kTexts; ++i)
    ExpectParsesLikeMpfr(RandomText(source), reference.get(), mismatches);
  EXPECT_EQ(mismatches, 0);
}

TEST(Real6Oracle, FromDecimalMatchesMpfrOnShortTexts) {
  OperandSource source(8);
  Mp reference(40);
  int mismatches = 0;
  for (int i = 0; i < kTexts; ++i)
    ExpectParsesLikeMpfr(RandomShortText(source), reference.get(), mismatches);
  EXPECT_EQ(mismatches, 0);
}

TEST(Real6Oracle, FromDecimalMatchesMpfrAtAndBesideMidpoints) {
  OperandSource source(6);
  Mp reference(40);
  Mp scratch(64);
  int mismatches = 0;
  for (int i = 0; i < kTexts; ++i)
    ExpectParsesLikeMpfr(MidpointText(source, scratch.get()), reference.get(), mismatches);
  EXPECT_EQ(mismatches, 0);
}

TEST(Real6Oracle, ExactDecimalIsExactAndReadsBack) {
  OperandSource source(7);
  Mp reference(40);
  int mismatches = 0;
  for (int i = 0; i < kTexts; ++i) {
    const Real6 x = source.Operand(0);
    const std::string text = x.ExactDecimal();
    // Exact: MPFR reads it into 40 bits without rounding, and gets x.
    const int ternary = mpfr_strtofr(reference.get(), text.c_str(), nullptr, 10, MPFR_RNDN);
    Mp back(40);
    SetExact(back.get(), x);
    const bool exact = ternary == 0 && mpfr_equal_p(reference.get(), back.get()) != 0;
    // Shape: no trailing zeros in a fraction, no leading zeros, "-" only for negatives.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(
        x.IsNegative() ? 1 : 0,
        point == std::string::npos ? std::string::npos : point - (x.IsNegative() ? 1 : 0));
    const bool shaped = (point == std::string::npos || text.back() != '0') &&
                        (whole == "0" || whole[0] != '0') && (text[0] == '-') == x.IsNegative();
    const Real6::Parsed parsed = Real6::FromDecimal(text);
    const bool readsBack = parsed.ok && !parsed.overflow && parsed.value == x;
    if (!(exact && shaped && readsBack) && ++mismatches <= 5) {
      ADD_FAILURE() << Show(x) << " gives " << text << (exact ? "" : " (not exact)")
                    << (shaped ? "" : " (shape)") << (readsBack ? "" : " (does not read back)");
    }
  }
  EXPECT_EQ(mismatches, 0);
}
