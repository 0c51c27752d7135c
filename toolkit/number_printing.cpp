#include "toolkit/number_printing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "toolkit/powers.h"

namespace toolkit {

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr int kSignificantDigits = 11;

constexpr int kMaxPowerOfFive = 55;  // 5^55 < 2^128
constexpr auto kPowersOfFive = PowersOf<U128, 5, kMaxPowerOfFive + 1>();

constexpr auto kPowersOfTen = PowersOf<std::uint64_t, 10, 20>();  // 10^19 < 2^64

std::uint64_t PowerOfTen(int n) { return kPowersOfTen[static_cast<std::size_t>(n)]; }

// floor(log10 |v|) or one less: the decimal place of 2^(binaryExponent + 39), the lower end of
// the binade (exact over the whole Real6 range).
int EstimatedLeadingPlace(int binaryExponent) { return ((binaryExponent + 39) * 78913) >> 18; }

// x / 2^shift rounded to the nearest whole number, a half upwards (shift >= 1).
template <typename Unsigned>
Unsigned ShiftRounded(Unsigned x, int shift) {
  constexpr int kBits = std::numeric_limits<Unsigned>::digits;
  if (shift > kBits) return 0;
  return ((x >> (shift - 1)) + 1) >> 1;
}

// sig * power / 2^shift rounded as ShiftRounded, where the product needs more than 128 bits:
// it is held as high * 2^64 + the low word of low. The result is below 2^64.
std::uint64_t ShiftRoundedWide(std::uint64_t sig, U128 power, int shift) {
  const U128 low = static_cast<U128>(sig) * static_cast<std::uint64_t>(power);
  const U128 high = static_cast<U128>(sig) * static_cast<std::uint64_t>(power >> 64) + (low >> 64);
  const int half = shift - 1;  // the place of the half; the bits from there up are needed
  U128 bits = 0;
  if (half >= 64) {
    bits = half - 64 >= 128 ? 0 : high >> (half - 64);
  } else {  // the bits above 2^128 that the shift drops lie above the result
    bits = (high << (64 - half)) | (static_cast<std::uint64_t>(low) >> half);
  }
  return static_cast<std::uint64_t>((bits + 1) >> 1);
}

// The one rounding of the number forms: sig * 2^binaryExponent / 10^place rounded to the
// nearest whole number, a half away from zero, in exact integer arithmetic on the 40-bit
// significand and the power of ten. The product or quotient is held in 64 or 128 bits where it
// fits, in three words beyond (the exponent form of magnitudes below about 1E-27). The caller's
// place keeps the result below 10^13.
std::uint64_t RoundAtPlace(std::uint64_t sig, int binaryExponent, int place) {
  const int shift = binaryExponent - place;  // the power of two beside the power of five
  if (place <= 0) {                          // times 5^-place
    const int five = -place;
    const U128 power = kPowersOfFive[static_cast<std::size_t>(five)];
    if (shift >= 0) return static_cast<std::uint64_t>((static_cast<U128>(sig) * power) << shift);
    constexpr int kFivesIn64Bits = 10;   // 2^40 * 5^10 < 2^64
    constexpr int kFivesIn128Bits = 37;  // 2^40 * 5^37 < 2^128
    if (five <= kFivesIn64Bits) {
      return ShiftRounded(sig * static_cast<std::uint64_t>(power), -shift);
    }
    if (five <= kFivesIn128Bits) {
      return static_cast<std::uint64_t>(ShiftRounded(static_cast<U128>(sig) * power, -shift));
    }
    return ShiftRoundedWide(sig, power, -shift);
  }
  // Divided by 5^place: twice the quotient, floored, then the half added. Floors taken one
  // after the other give the floor of the whole.
  const U128 power = kPowersOfFive[static_cast<std::size_t>(place)];
  const int twice = shift + 1;
  U128 quotient = 0;
  if (twice >= 0) {  // sig * 2^twice < 2^128: shift is at most 87 - place
    const U128 numerator = static_cast<U128>(sig) << twice;
    quotient = (numerator >> 64) == 0 && (power >> 64) == 0
                   ? static_cast<std::uint64_t>(numerator) / static_cast<std::uint64_t>(power)
                   : numerator / power;
  } else if ((power >> 64) == 0 && -twice < 64) {
    quotient = (sig / static_cast<std::uint64_t>(power)) >> -twice;
  }
  return static_cast<std::uint64_t>((quotient + 1) >> 1);
}

// |v| rounded: n * 10^place.
struct Rounded {
  std::uint64_t n = 0;
  int place = 0;
};

// |v| (not 0) rounded once at the coarser of the place 10^finest and `significant` digits.
Rounded RoundValue(Real6 v, int significant, int finest) {
  const std::uint64_t sig = v.Significand();
  const int binaryExponent = v.BiasedExponent() - 168;  // |v| = sig * 2^binaryExponent
  const int lowest = EstimatedLeadingPlace(binaryExponent) - (significant - 1);
  Rounded r;
  r.place = std::max(finest, lowest);
  r.n = RoundAtPlace(sig, binaryExponent, r.place);
  // One digit too many: the leading place is one higher than estimated, or the rounding
  // carried into a new digit, which the coarser place gives as well.
  if (r.place == lowest && r.n >= PowerOfTen(significant)) {
    ++r.place;
    r.n = RoundAtPlace(sig, binaryExponent, r.place);
  }
  return r;
}

constexpr std::uint64_t kEightZeros = 0x3030303030303030;
constexpr std::uint64_t kEightBlanks = 0x2020202020202020;

// The eight decimal digits of m < 10^8 (zeros in front) as the values 0 to 9 in the bytes of one
// word, the first digit in the lowest byte: halves, then pairs, then digits, each split in all
// lanes at once by a multiplication that stands for the division.
std::uint64_t DigitValues(std::uint64_t m) {
  const auto narrow = static_cast<std::uint32_t>(m);
  const std::uint64_t halves =
      (narrow / 10000) | (static_cast<std::uint64_t>(narrow % 10000) << 32);
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007F;  // v / 100
  const std::uint64_t pairs = hundreds | ((halves - hundreds * 100) << 16);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000F;  // v / 10
  return tens | ((pairs - tens * 10) << 8);
}

// Stores eight characters held as DigitValues holds digits, the first one at `to`.
void StoreWord(char* to, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(to, &word, sizeof word);
}

// The characters of the digit values, the bytes in front of the last `count` ones blanks.
std::uint64_t DigitsWithBlanks(std::uint64_t values, int count) {
  const std::uint64_t blanks = count >= 8 ? 0 : ~std::uint64_t{0} >> (8 * count);
  return ((values + kEightZeros) & ~blanks) | (kEightBlanks & blanks);
}

// The last `count` (0 to 16) decimal digits of m, zeros in front where m has fewer, written so
// that they end where `end` points; what the written words hold in front of them is blanks.
void PutDigits(char* end, std::uint64_t m, int count) {
  if (count > 8) {
    StoreWord(end - 8, DigitValues(m % PowerOfTen(8)) + kEightZeros);
    end -= 8;
    m /= PowerOfTen(8);
    count -= 8;
  }
  StoreWord(end - 8, DigitsWithBlanks(DigitValues(m % PowerOfTen(8)), count));
}

// The digits of m < 10^16 without zeros in front (a single 0 for 0), written so that they end
// where `end` points, blanks in front of them in the words written; gives their count.
int PutNumber(char* end, std::uint64_t m) {
  int count = 0;
  if (m >= PowerOfTen(8)) {
    StoreWord(end - 8, DigitValues(m % PowerOfTen(8)) + kEightZeros);
    end -= 8;
    m /= PowerOfTen(8);
    count = 8;
  }
  const std::uint64_t values = DigitValues(m);
  const int zeros = values == 0 ? 7 : std::min(std::countr_zero(values) / 8, 7);
  StoreWord(end - 8, DigitsWithBlanks(values, 8 - zeros));
  return count + 8 - zeros;
}

// The eight characters of a word written so that they end where `end` points, with a point put
// in front of the last `behind` (0 to 7) of them: nine characters.
void PutWordWithPoint(char* end, std::uint64_t word, int behind) {
  const int before = 8 - behind;  // characters in front of the point, 1 to 8
  if (before == 8) {
    StoreWord(end - 9, word);
    end[-1] = '.';
    return;
  }
  const std::uint64_t front = (std::uint64_t{1} << (8 * before)) - 1;
  StoreWord(end - 9,
            (word & front) | (std::uint64_t{'.'} << (8 * before)) | ((word & ~front) << 8));
  end[-1] = static_cast<char>(word >> 56);
}

// The digits of n < 10^12 with `behind` (1 to 11) of them behind a point, zeros in front up to
// one before the point, written so that they end where `end` points (blanks in front in the
// words written); gives the count of characters.
int PutNumberWithPoint(char* end, std::uint64_t n, int behind) {
  const std::uint64_t high = n < PowerOfTen(8) ? 0 : n / PowerOfTen(8);  // below 10^4
  const std::uint64_t low = DigitValues(n - high * PowerOfTen(8));
  const std::uint64_t highValues = high != 0 || behind >= 8 ? DigitValues(high) : 0;
  const int length = high != 0  ? 16 - std::countr_zero(highValues) / 8
                     : low != 0 ? 8 - std::countr_zero(low) / 8
                                : 0;
  const int shown = std::max(length, behind + 1);
  if (behind <= 7) {
    PutWordWithPoint(end, DigitsWithBlanks(low, shown), behind);
    if (shown > 8) StoreWord(end - 17, DigitsWithBlanks(highValues, shown - 8));
  } else {
    StoreWord(end - 8, low + kEightZeros);
    PutWordWithPoint(end - 8, DigitsWithBlanks(highValues, shown - 8), behind - 8);
  }
  return shown + 1;
}

// A number's text is built backwards in a scratch buffer, ending at kTextEnd, over blanks: its
// words may write up to 16 characters in front of the part they hold, and the longest text
// (a sign, 12 digits, 28 zeros, a point and 11 decimals) has 53 characters.
constexpr int kTextEnd = 64;
constexpr int kShortText = 32;  // copied into the field in one fixed-size move, blanks in front

struct TextScratch {
  char text[kTextEnd + kShortText];
  TextScratch() { std::memset(text + kTextEnd - kShortText, ' ', kShortText); }
  char* End() { return text + kTextEnd; }
};

// The field: `blanks` blanks, the `length` characters in front of the scratch's end and `zeros`
// zeros. What goes beyond the field's 255 characters is dropped.
NumberField Assemble(TextScratch& scratch, int blanks, int length, int zeros) {
  NumberField field;
  constexpr int kMax = static_cast<int>(NumberField::kMaxLength);
  const int total = blanks + length + zeros;
  if (total <= kShortText && zeros == 0) {  // blanks and text stand in the scratch already
    std::memcpy(field.Place(static_cast<std::size_t>(total)), scratch.End() - total, kShortText);
    return field;
  }
  const int shownBlanks = std::min(blanks, kMax);
  const int shownText = std::min(length, kMax - shownBlanks);
  char* const start = field.Place(static_cast<std::size_t>(std::min(total, kMax)));
  std::memset(start, ' ', static_cast<std::size_t>(shownBlanks));
  std::memcpy(start + shownBlanks, scratch.End() - length, static_cast<std::size_t>(shownText));
  // The rest of the field, if any, is zeros.
  char* const rest = start + shownBlanks + shownText;
  char* const last = start + std::min(total, kMax);
  if (rest < last) std::memset(rest, '0', static_cast<std::size_t>(last - rest));
  return field;
}

}  // namespace

void NumberField::AlignRight(int w) {
  const std::size_t length = length_;
  if (w <= static_cast<int>(length)) return;
  const std::size_t blanks = std::min(static_cast<std::size_t>(w) - length, kMaxLength);
  const std::size_t kept = std::min(length, kMaxLength - blanks);
  std::memmove(text_ + blanks, text_, kept);
  std::memset(text_, ' ', blanks);
  length_ = blanks + kept;
}

NumberField FixedForm(Real6 v, int w, int d) {
  const int decimals = std::max(d, 0);
  Rounded r;
  r.place = -std::min(decimals, kSignificantDigits);
  if (!v.IsZero()) r = RoundValue(v, kSignificantDigits, r.place);
  // The digits held behind the point (at most 11), the zeros of a whole number in front of the
  // point, and the zeros behind the digits up to D decimals.
  const int held = std::max(-r.place, 0);
  const int wholeZeros = r.n != 0 ? std::max(r.place, 0) : 0;
  TextScratch scratch;
  char* end = scratch.End();
  if (held > 0) {
    end -= PutNumberWithPoint(end, r.n, held);
  } else {  // a whole number, with its zeros and the point behind it
    if (decimals > 0) *--end = '.';
    if (wholeZeros > 0) {
      end -= wholeZeros;
      std::memset(end, '0', static_cast<std::size_t>(wholeZeros));
    }
    end -= PutNumber(end, r.n);
  }
  if (v.IsNegative()) *--end = '-';
  const auto length = static_cast<int>(scratch.End() - end);
  const int zeros = decimals - held;
  // The blanks in front of a text cut at 255 characters are counted from what is kept of it.
  const int kept = std::min(length + zeros, static_cast<int>(NumberField::kMaxLength));
  return Assemble(scratch, std::max(w - kept, 0), length, zeros);
}

// Kept out of line: inlined into FormatReal it would make every field pay for its registers.
[[gnu::noinline]] NumberField ExponentForm(Real6 v, int w) {
  const int significant = std::clamp(w - 6, 2, kSignificantDigits);
  std::uint64_t digits = 0;  // the significant digits as a whole number
  int exponent = 0;
  if (!v.IsZero()) {
    const Rounded r = RoundValue(v, significant, std::numeric_limits<int>::min() / 2);
    digits = r.n;
    exponent = r.place + significant - 1;
    if (digits == PowerOfTen(significant)) {  // the rounding carried into a new digit
      digits = PowerOfTen(significant - 1);
      ++exponent;
    }
  }
  TextScratch scratch;
  char* const end = scratch.End();
  const int magnitude = exponent < 0 ? -exponent : exponent;  // at most 39
  end[-1] = static_cast<char>('0' + magnitude % 10);
  end[-2] = static_cast<char>('0' + magnitude / 10);
  end[-3] = exponent < 0 ? '-' : '+';
  end[-4] = 'E';
  // All the digits, then the first one moved in front of the point.
  char* const first = end - 4 - significant;
  PutDigits(end - 4, digits, significant);
  first[-1] = first[0];
  first[0] = '.';
  first[-2] = v.IsNegative() ? '-' : ' ';
  const int length = significant + 6;
  return Assemble(scratch, std::max(w - length, 0), length, 0);
}

namespace {

// The magnitude of a Real6 as an integer that orders like it: the exponent field and the
// mantissa without its hidden 1, one unit apart for neighbouring values.
std::uint64_t MagnitudeKey(Real6 v) {
  return (static_cast<std::uint64_t>(v.BiasedExponent()) << 39) |
         (v.Significand() & ((std::uint64_t{1} << 39) - 1));
}

// The key of the Real6 of the whole number x >= 1 with its significand cut to 40 bits
// (upwards: raised to the next Real6 where bits were cut).
constexpr std::uint64_t KeyOf(U128 x, bool upwards) {
  int width = 0;
  for (U128 y = x; y != 0; y >>= 1) ++width;
  std::uint64_t sig = 0;
  bool cut = false;
  if (width >= 40) {
    sig = static_cast<std::uint64_t>(x >> (width - 40));
    cut = (x & ((U128{1} << (width - 40)) - 1)) != 0;
  } else {
    sig = static_cast<std::uint64_t>(x) << (40 - width);
  }
  const std::uint64_t key =
      (static_cast<std::uint64_t>(128 + width) << 39) + (sig - (std::uint64_t{1} << 39));
  return upwards && cut ? key + 1 : key;
}

// The values of k digits for which the k rounded divisions by 10 that CountIntegerDigits
// stands for certainly end below 1 and the k - 1 before them do not: each division errs by at
// most 2^-40 of its quotient, so 39 of them stay within 2^-34 of the exact quotients, and 256
// units of the last place keep more than 2^-32 from the powers of ten. Upwards from a power of
// ten that a Real6 holds exactly (up to 10^17) the divisions meet the powers below it exactly
// and never fall under them, so there the range starts at the power itself.
struct DigitRange {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

constexpr int kMostDigits = 39;  // the largest Real6 is about 1.7E38
constexpr std::uint64_t kMargin = 256;
constexpr int kExactPowers = 17;  // 10^17 = 2^17 * 5^17, and 5^17 < 2^40

constexpr std::array<DigitRange, kMostDigits + 2> kDigitRanges = [] {
  std::array<DigitRange, kMostDigits + 2> ranges{};
  U128 power = 1;  // 10^(k - 1)
  for (int k = 1; k <= kMostDigits; ++k) {
    DigitRange& range = ranges[static_cast<std::size_t>(k)];
    range.low = k - 1 <= kExactPowers ? KeyOf(power, false) : KeyOf(power, true) + kMargin;
    range.high = k < kMostDigits ? KeyOf(power * 10, false) - kMargin
                                 : std::numeric_limits<std::uint64_t>::max();
    if (k < kMostDigits) power *= 10;
  }
  ranges[kMostDigits + 1] = ranges[kMostDigits];
  return ranges;
}();

constexpr std::uint64_t kKeyOfOne = std::uint64_t{129} << 39;

}  // namespace

namespace {

// The count near a power of ten: the divisions it stands for, carried out.
[[gnu::noinline]] std::int16_t CountByDivisions(Real6 magnitude, std::int16_t count) {
  static const Real6 kTen = Real6::FromInt(10);
  static const Real6 kOne = Real6::FromInt(1);
  do {
    ++count;
    magnitude = Real6::Div(magnitude, kTen).value;
  } while (!(magnitude < kOne));
  return count;
}

inline std::int16_t CountDigits(Real6 v) {
  const std::int16_t sign = v.IsNegative() ? 1 : 0;
  const std::uint64_t key = MagnitudeKey(v);
  // Below 1 the first division gives less than a tenth: one digit.
  if (key < kKeyOfOne) return static_cast<std::int16_t>(sign + 1);
  // k is the leading place plus one, or one less.
  auto k = static_cast<std::size_t>(EstimatedLeadingPlace(v.BiasedExponent() - 168) + 1);
  if (key > kDigitRanges[k].high) ++k;
  if (key >= kDigitRanges[k].low && key <= kDigitRanges[k].high) {
    return static_cast<std::int16_t>(sign + static_cast<int>(k));
  }
  // Just below a power of ten (or above one a Real6 does not hold) the divisions are done.
  return CountByDivisions(v.Magnitude(), sign);
}

}  // namespace

std::int16_t CountIntegerDigits(Real6 v) { return CountDigits(v); }

namespace {

// The Real6 nearest to a finite positive long double (0 below the smallest Real6, the largest
// Real6 above it): the long double's 64-bit significand rounded to 40 bits, ties to even.
Real6 NearestReal6(long double x) {
  if (!(x > 0.0L)) return Real6();
  int exponent = 0;
  const long double fraction = std::frexp(x, &exponent);  // x = fraction * 2^exponent, [0.5, 1)
  std::uint64_t bits = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  std::uint64_t significand = bits >> 24;
  const std::uint64_t rest = bits & 0xFFFFFFu;
  if (rest > 0x800000u || (rest == 0x800000u && (significand & 1u) != 0)) ++significand;
  if (significand >> 40) {
    significand >>= 1;
    ++exponent;
  }
  // value = significand * 2^(exponent - 40) = 1.m * 2^(exponent - 1)
  const int biased = exponent - 1 + 129;
  if (biased < 1) return Real6();
  Real6::Bytes bytes{};
  if (biased > 255) {
    bytes = {255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    return Real6::FromBytes(bytes);
  }
  bytes[0] = static_cast<std::uint8_t>(biased);
  const std::uint64_t mantissa = significand & ((std::uint64_t{1} << 39) - 1);
  for (int i = 0; i < 5; ++i)
    bytes[static_cast<std::size_t>(1 + i)] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  return Real6::FromBytes(bytes);
}

// A Real6 as a long double: exact, since its 40-bit significand fits.
long double ExactLongDouble(Real6 v) {
  if (v.IsZero()) return 0.0L;
  const long double magnitude =
      std::ldexp(static_cast<long double>(v.Significand()), v.BiasedExponent() - 129 - 39);
  return v.IsNegative() ? -magnitude : magnitude;
}

}  // namespace

Real6 RaiseToPower(Real6 x, Real6 y) {
  if (!(x > Real6())) return Real6();  // x > 0 is the caller's promise; anything else gives 0
  const long double power = std::exp(ExactLongDouble(y) * std::log(ExactLongDouble(x)));
  if (std::isinf(power)) return NearestReal6(std::numeric_limits<long double>::max());
  return NearestReal6(power);
}

namespace {

// T = 9.99 * 10^(1 - D) in Real6, below which a number takes the exponent form.
Real6 SmallThreshold(int d) {
  static const Real6 kFactor = Real6::Constant("9.99");
  return Real6::Mul(kFactor, RaiseToPower(Real6::FromInt(10), Real6::FromInt(1 - d))).value;
}

}  // namespace

NumberField StarForm(int w, int d) {
  NumberField stars;
  for (int i = 1; i <= w; ++i) stars.Put(i == w - d ? '.' : '*');  // the point counted from 1
  return stars;
}

NumberField FormatReal(Real6 v, int w, int d) {
  static const Real6 kOverflowLimit = Real6::Constant("1.0E37");
  static const Real6 kZeroLimit = Real6::Constant("1.0E-37");
  // Magnitudes compared by their keys, which order like them.
  const std::uint64_t magnitude = MagnitudeKey(v);

  if (magnitude > MagnitudeKey(kOverflowLimit)) return StarForm(w, d);
  if (d > 0) {
    // The threshold depends on D alone: computed once for the usual D, each time for others.
    constexpr int kTabled = 16;
    static const std::array<Real6, kTabled + 1> kThresholds = [] {
      std::array<Real6, kTabled + 1> t{};
      for (int decimals = 1; decimals <= kTabled; ++decimals) {
        t[static_cast<std::size_t>(decimals)] = SmallThreshold(decimals);
      }
      return t;
    }();
    const Real6 threshold =
        d <= kTabled ? kThresholds[static_cast<std::size_t>(d)] : SmallThreshold(d);
    if (magnitude > MagnitudeKey(kZeroLimit) && magnitude < MagnitudeKey(threshold)) {
      return ExponentForm(v, w);
    }
  }
  const int limit = v.IsNegative() ? w - d : w - d - 1;
  if (CountDigits(v) < limit) return FixedForm(v, w, d);
  return ExponentForm(v, w);
}

}  // namespace toolkit
