// The number forms and the decimal reading against GNU MPFR: the fixed and exponent texts of
// random Real6 values for every D and S, from the exact value scaled and rounded by MPFR (ties
// away from zero), and the nearest Real6 of decimal texts, from MPFR's correctly rounded
// reading at 40 bits (ties to even) with the range rule applied afterwards.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "tests/support/sanitizer.h"
#include "toolkit/decimal_to_real6.h"
#include "toolkit/number_printing.h"

namespace toolkit {
namespace {

constexpr int kValues = testing_support::kSanitized ? 2000 : 20000;
constexpr int kTexts = testing_support::kSanitized ? 20000 : 200000;
constexpr mpfr_prec_t kWide = 2000;  // holds every Real6 times 10^60 exactly

class Mp {
 public:
  explicit Mp(mpfr_prec_t precision = kWide) { mpfr_init2(x_, precision); }
  ~Mp() { mpfr_clear(x_); }
  Mp(const Mp&) = delete;
  Mp& operator=(const Mp&) = delete;
  mpfr_ptr get() { return x_; }

 private:
  mpfr_t x_;
};

// The decimal digits of a whole number held by MPFR.
std::string WholeDigits(mpfr_ptr x) {
  mpz_t z;
  mpz_init(z);
  mpfr_get_z(z, x, MPFR_RNDN);
  char* text = mpz_get_str(nullptr, 10, z);
  std::string digits(text);
  void (*release)(void*, std::size_t) = nullptr;
  mp_get_memory_functions(nullptr, nullptr, &release);
  release(text, digits.size() + 1);
  mpz_clear(z);
  return digits;
}

class MpfrRange : public ::testing::Environment {
 public:
  void SetUp() override {
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
  }
};
const auto* const kRangeEnvironment = ::testing::AddGlobalTestEnvironment(new MpfrRange);

Real6 RandomReal6(std::mt19937_64& random) {
  const std::uint64_t bits = random();
  Real6::Bytes bytes;
  for (std::size_t b = 0; b < bytes.size(); ++b)
    bytes[b] = static_cast<std::uint8_t>(bits >> (8 * b));
  switch (random() % 4) {
    case 0:  // short binary fractions and whole numbers: decimal ties are frequent
      bytes[1] = bytes[2] = 0;
      bytes[3] &= 0xC0;
      bytes[0] = static_cast<std::uint8_t>(110 + random() % 60);
      break;
    case 1:  // the usual magnitudes, about 1E-6 to 1E12
      bytes[0] = static_cast<std::uint8_t>(110 + random() % 60);
      break;
    default:
      break;
  }
  return Real6::FromBytes(bytes);
}

// |v| / 10^place rounded to a whole number, ties away from zero, as decimal digits.
std::string RoundedDigits(Real6 v, long place) {
  Mp x;
  mpfr_set_ui_2exp(x.get(), static_cast<unsigned long>(v.Significand()), v.BiasedExponent() - 168,
                   MPFR_RNDN);
  Mp power;
  mpfr_ui_pow_ui(power.get(), 10, static_cast<unsigned long>(std::labs(place)), MPFR_RNDN);
  if (place > 0) {
    mpfr_div(x.get(), x.get(), power.get(), MPFR_RNDN);  // exact enough: the rounding below
  } else {                                               // never meets a tie it cannot see
    mpfr_mul(x.get(), x.get(), power.get(), MPFR_RNDN);
  }
  mpfr_round(x.get(), x.get());
  return WholeDigits(x.get());
}

// floor(log10 |v|), exactly.
long LeadingPlace(Real6 v) {
  Mp x;
  mpfr_set_ui_2exp(x.get(), static_cast<unsigned long>(v.Significand()), v.BiasedExponent() - 168,
                   MPFR_RNDN);
  long place = -40;
  Mp power;
  for (long k = -39; k <= 39; ++k) {
    mpfr_set_ui(power.get(), 1, MPFR_RNDN);
    Mp ten;
    mpfr_ui_pow_ui(ten.get(), 10, static_cast<unsigned long>(std::labs(k)), MPFR_RNDN);
    if (k < 0) {
      mpfr_div(power.get(), power.get(), ten.get(), MPFR_RNDN);
    } else {
      mpfr_set(power.get(), ten.get(), MPFR_RNDN);
    }
    if (mpfr_cmp(x.get(), power.get()) >= 0) place = k;
  }
  return place;
}

// digits * 10^place with exactly d decimals.
std::string FixedText(bool negative, std::string digits, long place, int d) {
  if (digits == "0") place = 0;
  if (place >= 0) {
    if (digits != "0") digits += std::string(static_cast<std::size_t>(place), '0');
    place = 0;
  }
  const auto behind = static_cast<std::size_t>(-place);
  if (digits.size() <= behind) digits.insert(0, behind - digits.size() + 1, '0');
  std::string whole = digits.substr(0, digits.size() - behind);
  std::string fraction = digits.substr(digits.size() - behind);
  fraction.resize(static_cast<std::size_t>(std::max(d, 0)), '0');
  return (negative ? "-" : "") + whole + (d > 0 ? "." + fraction : "");
}

TEST(DecimalFormsMpfr, FixedAndExponentFormsOfRandomValuesForEveryPlace) {
  std::mt19937_64 random(20270102);
  for (int i = 0; i < kValues; ++i) {
    const Real6 v = RandomReal6(random);
    const long lead = v.IsZero() ? 0 : LeadingPlace(v);
    for (int d = 0; d <= 13; ++d) {
      const long place = std::max<long>(-std::min(d, 11), lead - 10);
      const std::string digits = v.IsZero() ? "0" : RoundedDigits(v, place);
      ASSERT_EQ(FixedForm(v, 0, d).str(), FixedText(v.IsNegative(), digits, place, d))
          << v.ExactDecimal() << " d=" << d;
    }
    for (int s = 2; s <= 11; ++s) {
      std::string digits(static_cast<std::size_t>(s), '0');
      long exponent = 0;
      if (!v.IsZero()) {
        exponent = lead;
        digits = RoundedDigits(v, lead - (s - 1));
        if (digits.size() > static_cast<std::size_t>(s)) {  // carried into a new digit
          digits.pop_back();
          ++exponent;
        }
      }
      const long magnitude = std::labs(exponent);
      const std::string expected = std::string(v.IsNegative() ? "-" : " ") + digits[0] + "." +
                                   digits.substr(1) + "E" + (exponent < 0 ? "-" : "+") +
                                   static_cast<char>('0' + magnitude / 10) +
                                   static_cast<char>('0' + magnitude % 10);
      ASSERT_EQ(ExponentForm(v, s + 6).str(), expected) << v.ExactDecimal() << " s=" << s;
    }
  }
}

// A decimal mantissa of the kinds a matrix item holds: up to 60 digits, a point anywhere, zeros
// in front and behind, and the digits of a midpoint between two Real6 values cut or changed in
// their last place.
std::string RandomMantissa(std::mt19937_64& random) {
  std::string text;
  if (random() % 4 == 0) text += std::string(random() % 30, '0');
  const int count = 1 + static_cast<int>(random() % (random() % 3 == 0 ? 60 : 20));
  for (int i = 0; i < count; ++i) text += static_cast<char>('0' + random() % 10);
  if (random() % 2 == 0) text.insert(random() % (text.size() + 1), ".");
  return text;
}

// The midpoint above v, its exact decimal digits (every midpoint has a finite expansion).
std::string MidpointDigits(Real6 v, long& exponent10) {
  Mp mid;
  mpfr_set_ui_2exp(mid.get(), 2 * static_cast<unsigned long>(v.Significand()) + 1,
                   v.BiasedExponent() - 169, MPFR_RNDN);
  // mid = m * 2^-k = m * 5^k * 10^-k for k > 0.
  const long k = std::max<long>(169 - v.BiasedExponent(), 0);
  Mp scaled;
  mpfr_mul_2si(scaled.get(), mid.get(), k, MPFR_RNDN);
  Mp five;
  mpfr_ui_pow_ui(five.get(), 5, static_cast<unsigned long>(k), MPFR_RNDN);
  mpfr_mul(scaled.get(), scaled.get(), five.get(), MPFR_RNDN);
  exponent10 = -k;
  return WholeDigits(scaled.get());
}

// What the nearest Real6 must be: MPFR's 40-bit reading, then the range rule.
DecimalConversion Expected(bool negative, const std::string& mantissa, int exponent10) {
  Mp read(40);
  const std::string text = (negative ? "-" : "") + mantissa + "e" + std::to_string(exponent10);
  mpfr_strtofr(read.get(), text.c_str(), nullptr, 10, MPFR_RNDN);
  DecimalConversion expected;
  if (mpfr_zero_p(read.get())) return expected;
  const long exponent = static_cast<long>(mpfr_get_exp(read.get())) + 128;  // MPFR: 0.5 <= m < 1
  if (exponent < 1) return expected;
  if (exponent > 255) {
    expected.status = DecimalStatus::kOverflow;
    return expected;
  }
  Mp scaled(40);
  mpfr_mul_2si(scaled.get(), read.get(), 168 - exponent, MPFR_RNDN);
  mpfr_abs(scaled.get(), scaled.get(), MPFR_RNDN);
  std::uint64_t m = (mpfr_get_ui(scaled.get(), MPFR_RNDN) & ((std::uint64_t{1} << 39) - 1)) |
                    (negative ? std::uint64_t{1} << 39 : 0);
  Real6::Bytes bytes{};
  bytes[0] = static_cast<std::uint8_t>(exponent);
  for (std::size_t i = 1; i <= 5; ++i, m >>= 8) bytes[i] = static_cast<std::uint8_t>(m & 0xFF);
  expected.value = Real6::FromBytes(bytes);
  return expected;
}

TEST(DecimalFormsMpfr, NearestReal6OfDecimalTexts) {
  std::mt19937_64 random(20270103);
  for (int i = 0; i < kTexts; ++i) {
    const bool negative = random() % 2 == 0;
    std::string mantissa;
    int exponent10 = static_cast<int>(random() % 127) - 63;
    if (random() % 3 == 0) {
      long midExponent = 0;
      mantissa = MidpointDigits(RandomReal6(random), midExponent);
      switch (random() % 4) {
        case 0:
          mantissa.resize(std::min<std::size_t>(mantissa.size(), 19 + random() % 3));
          break;
        case 1:
          mantissa.back() = mantissa.back() == '0' ? '1' : static_cast<char>(mantissa.back() - 1);
          break;
        case 2:
          mantissa += "0001";
          midExponent -= 4;
          break;
        default:
          break;
      }
      // The point placed so that the exponent stays within what an item may hold.
      const long shift = std::clamp<long>(midExponent, -63, 63);
      exponent10 = static_cast<int>(shift);
      const long places = shift - midExponent;  // digits behind the point
      if (places > 0) {
        if (static_cast<std::size_t>(places) >= mantissa.size()) {
          mantissa.insert(0, static_cast<std::size_t>(places) - mantissa.size() + 1, '0');
        }
        mantissa.insert(mantissa.size() - static_cast<std::size_t>(places), ".");
      } else {
        mantissa += std::string(static_cast<std::size_t>(-places), '0');
      }
    } else {
      mantissa = RandomMantissa(random);
    }
    if (mantissa.size() > 255) continue;
    const DecimalConversion got = NearestReal6(negative, mantissa, exponent10);
    const DecimalConversion expected = Expected(negative, mantissa, exponent10);
    ASSERT_EQ(got.status, expected.status) << mantissa << "E" << exponent10;
    ASSERT_EQ(got.value.ToBytes(), expected.value.ToBytes())
        << (negative ? "-" : "") << mantissa << "E" << exponent10 << ": "
        << got.value.ExactDecimal() << " for " << expected.value.ExactDecimal();
  }
}

}  // namespace
}  // namespace toolkit
