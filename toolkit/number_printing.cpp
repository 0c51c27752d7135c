#include "toolkit/number_printing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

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

constexpr int kFivesIn64Bits = 10;  // 2^40 * 5^10 < 2^64
constexpr auto kSmallPowersOfFive = PowersOf<std::uint64_t, 5, kFivesIn64Bits + 1>();

// RoundAtPlace where the significand times the power of five needs more than 64 bits, or the
// power divides: the exponent form of small and large magnitudes, the fixed form of large ones.
[[gnu::noinline]] std::uint64_t RoundAtPlaceWide(std::uint64_t sig, int binaryExponent, int place) {
  const int shift = binaryExponent - place;  // the power of two beside the power of five
  if (place <= 0) {                          // times 5^-place
    const int five = -place;
    const U128 power = kPowersOfFive[static_cast<std::size_t>(five)];
    if (shift >= 0) return static_cast<std::uint64_t>((static_cast<U128>(sig) * power) << shift);
    constexpr int kFivesIn128Bits = 37;  // 2^40 * 5^37 < 2^128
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

// The one rounding of the number forms: sig * 2^binaryExponent / 10^place rounded to the
// nearest whole number, a half away from zero, in exact integer arithmetic on the 40-bit
// significand and the power of ten. The product or quotient is held in 64 or 128 bits where it
// fits, in three words beyond (the exponent form of magnitudes below about 1E-27). The caller's
// place keeps the result below 10^13. The usual case, a few decimals of a moderate number, is a
// product in 64 bits and a shift, kept inline.
inline std::uint64_t RoundAtPlace(std::uint64_t sig, int binaryExponent, int place) {
  if (place <= 0 && place >= -kFivesIn64Bits) {
    const std::uint64_t scaled = sig * kSmallPowersOfFive[static_cast<std::size_t>(-place)];
    const int shift = binaryExponent - place;
    return shift >= 0 ? scaled << shift : ShiftRounded(scaled, -shift);
  }
  return RoundAtPlaceWide(sig, binaryExponent, place);
}

// |v| rounded: n * 10^place.
struct Rounded {
  std::uint64_t n = 0;
  int place = 0;
};

// |v| (not 0) rounded once at the coarser of the place 10^finest and `significant` digits.
inline Rounded RoundValue(Real6 v, int significant, int finest) {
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

// "00", "01", ... "99": the digits are written two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The texts below are written backwards: each routine writes in front of `end` and gives where
// what it wrote starts.

char* PutPair(char* end, std::uint64_t pair) {
  std::memcpy(end - 2, &kDigitPairs[static_cast<std::size_t>(2 * pair)], 2);
  return end - 2;
}

// The last `count` decimal digits of m, zeros in front where m has fewer; m keeps the digits in
// front of them. Unsigned is 32 bits wide where m fits, which makes each step cheaper; a count
// known to the compiler (std::integral_constant) unrolls the steps.
template <typename Unsigned, typename Count>
[[gnu::always_inline]] inline char* PutDigits(char* end, Unsigned& m, Count count) {
  int left = count;
  for (; left >= 2; left -= 2) {
    end = PutPair(end, m % 100);
    m /= 100;
  }
  if (left > 0) {
    *--end = static_cast<char>('0' + m % 10);
    m /= 10;
  }
  return end;
}

// The digits of m without zeros in front; a single 0 for 0.
template <typename Unsigned>
char* PutNumber(char* end, Unsigned m) {
  for (; m >= 100; m /= 100) end = PutPair(end, m % 100);
  if (m >= 10) return PutPair(end, m);
  *--end = static_cast<char>('0' + m);
  return end;
}

// The digits of m, the last `behind` of them behind a point (none without decimals), at least
// one in front of it.
template <typename Unsigned, typename Count>
[[gnu::always_inline]] inline char* PutDigitsWithPoint(char* end, Unsigned m, Count behind) {
  if (behind > 0) {
    end = PutDigits(end, m, behind);
    *--end = '.';
  }
  return PutNumber(end, m);
}

template <typename Count>
[[gnu::always_inline]] inline char* PutDigitsWithPoint(char* end, std::uint64_t m, Count behind) {
  if (m <= std::numeric_limits<std::uint32_t>::max()) {
    return PutDigitsWithPoint(end, static_cast<std::uint32_t>(m), behind);
  }
  return PutDigitsWithPoint<std::uint64_t>(end, m, behind);
}

// The same for any count, kept out of line.
[[gnu::noinline]] char* PutDigitsWithPointAt(char* end, std::uint64_t m, int behind) {
  return PutDigitsWithPoint(end, m, behind);
}

// A number's text is built backwards in a scratch buffer, ending at kTextEnd, over blanks. The
// longest text built there (a sign, 12 digits, 27 zeros, a point and 11 decimals) has 52
// characters; zeros behind the decimals are added in the field.
constexpr int kTextEnd = 64;
constexpr int kShortText = 32;  // copied into the field in one fixed-size move, blanks in front

struct TextScratch {
  char text[kTextEnd + kShortText];
  TextScratch() { std::memset(text + kTextEnd - kShortText, ' ', kShortText); }
  char* End() { return text + kTextEnd; }
};

static_assert(kShortText <= kFieldRoom);

// The field of a text that does not fit into one fixed-size move: `blanks` blanks, the `length`
// characters in front of the scratch's end and `zeros` zeros, written into the room. What goes
// beyond the room's 255 characters is dropped.
[[gnu::noinline]] std::size_t AssembleLong(FieldRoom room, TextScratch& scratch, int blanks,
                                           int length, int zeros) {
  constexpr int kMax = static_cast<int>(kFieldRoom);
  const int total = blanks + length + zeros;
  const int shownBlanks = std::min(blanks, kMax);
  const int shownText = std::min(length, kMax - shownBlanks);
  char* const start = room.data();
  std::memset(start, ' ', static_cast<std::size_t>(shownBlanks));
  std::memcpy(start + shownBlanks, scratch.End() - length, static_cast<std::size_t>(shownText));
  // The rest of the field, if any, is zeros.
  char* const rest = start + shownBlanks + shownText;
  char* const last = start + std::min(total, kMax);
  if (rest < last) std::memset(rest, '0', static_cast<std::size_t>(last - rest));
  return static_cast<std::size_t>(last - start);
}

// The field: the `length` characters in front of the scratch's end and `zeros` zeros,
// right-aligned in w characters, written into the room. A short one stands in the scratch
// already, blanks and all, and is moved whole.
inline std::size_t ShortField(FieldRoom room, TextScratch& scratch, int total) {
  std::memcpy(room.data(), scratch.End() - total, kShortText);
  return static_cast<std::size_t>(total);
}

inline std::size_t Assemble(FieldRoom room, TextScratch& scratch, int w, int length, int zeros) {
  if (zeros == 0 && length <= kShortText && w <= kShortText) {
    return ShortField(room, scratch, std::max(w, length));
  }
  // The blanks in front of a text cut at 255 characters are counted from what is kept of it.
  const int kept = std::min(length + zeros, static_cast<int>(kFieldRoom));
  return AssembleLong(room, scratch, std::max(w - kept, 0), length, zeros);
}

// A form's field as a NumberField: the form written into the field's room.
template <typename Put>
inline NumberField FieldOf(Put put) {
  NumberField field;
  field.SetLength(put(field.Room()));
  return field;
}

// The decimals of the programs' fields. Where D is this one, it is a constant of the code
// (std::integral_constant): the steps that depend on it are worked out by the compiler, with the
// same source and results as for any other D.
using UsualDecimals = std::integral_constant<int, 4>;

// The fixed text of a value rounded to r, D decimals, right-aligned in w characters.
template <typename Decimals>
inline std::size_t FixedText(FieldRoom room, bool negative, Rounded r, Decimals decimals, int w) {
  // The digits held behind the point (at most 11), the zeros of a whole number in front of the
  // point, and the zeros behind the digits up to D decimals.
  const int held = std::max(-r.place, 0);
  TextScratch scratch;
  char* end = scratch.End();
  if (decimals <= kSignificantDigits && r.place == -decimals) {  // the usual: at D decimals
    end = PutDigitsWithPoint(end, r.n, decimals);
  } else {
    if (held == 0) {  // a whole number: the point, and the zeros of its places in front of it
      if (decimals > 0) *--end = '.';
      if (r.n != 0 && r.place > 0) {
        end -= r.place;
        std::memset(end, '0', static_cast<std::size_t>(r.place));
      }
    }
    end = PutDigitsWithPointAt(end, r.n, held);
  }
  if (negative) *--end = '-';
  const auto length = static_cast<int>(scratch.End() - end);
  return Assemble(room, scratch, w, length, decimals - held);
}

template <typename Decimals>
inline std::size_t FixedFormOf(FieldRoom room, Real6 v, int w, Decimals d) {
  Rounded r;
  if constexpr (std::is_same_v<Decimals, int>) {
    const int decimals = std::max(d, 0);
    r.place = -std::min(decimals, kSignificantDigits);
    if (!v.IsZero()) r = RoundValue(v, kSignificantDigits, r.place);
    return FixedText(room, v.IsNegative(), r, decimals, w);
  } else {
    static_assert(Decimals::value > 0 && Decimals::value <= kSignificantDigits);
    r.place = -Decimals::value;
    if (!v.IsZero()) r = RoundValue(v, kSignificantDigits, r.place);
    return FixedText(room, v.IsNegative(), r, d, w);
  }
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
  return FieldOf([&](FieldRoom room) {
    if (d == UsualDecimals::value) return FixedFormOf(room, v, w, UsualDecimals{});
    return FixedFormOf(room, v, w, d);
  });
}

// Kept out of line: inlined into FormatReal it would make every field pay for its registers.
[[gnu::noinline]] std::size_t PutExponentForm(FieldRoom room, Real6 v, int w) {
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
  char* end = scratch.End();
  end = PutPair(end, static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent));  // <= 39
  *--end = exponent < 0 ? '-' : '+';
  *--end = 'E';
  end = PutDigitsWithPoint(end, digits, significant - 1);  // the first digit in front
  *--end = v.IsNegative() ? '-' : ' ';
  const int length = significant + 6;
  return Assemble(room, scratch, w, length, 0);
}

NumberField ExponentForm(Real6 v, int w) {
  return FieldOf([&](FieldRoom room) { return PutExponentForm(room, v, w); });
}

namespace {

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

// Whether CountDigits(v) < limit. The count grows with the magnitude (so does each rounded
// division), so a magnitude within or below the range of fewer digits than the limit allows
// passes, one within or above the range of the limit's digits fails, and only one between the
// two (just below a power of ten) is counted.
inline bool FewerDigitsThan(Real6 v, int limit) {
  const int digits = limit - (v.IsNegative() ? 1 : 0);  // the digits the count must stay below
  if (digits <= 1) return false;
  if (digits > kMostDigits) return true;
  const std::uint64_t key = MagnitudeKey(v);
  if (key <= kDigitRanges[static_cast<std::size_t>(digits - 1)].high) return true;
  if (key >= kDigitRanges[static_cast<std::size_t>(digits)].low) return false;
  return CountDigits(v) < limit;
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

std::size_t PutStarForm(FieldRoom room, int w, int d) {
  const int length = std::clamp(w, 0, static_cast<int>(kFieldRoom));
  for (int i = 1; i <= length; ++i) {
    room[static_cast<std::size_t>(i - 1)] = i == w - d ? '.' : '*';  // the point counted from 1
  }
  return static_cast<std::size_t>(length);
}

NumberField StarForm(int w, int d) {
  return FieldOf([&](FieldRoom room) { return PutStarForm(room, w, d); });
}

namespace {

// Step 3 of FormatReal, and of the matrix listing's field: the count decides.
template <typename Decimals>
inline std::size_t ChooseByDigitCount(FieldRoom room, Real6 v, int w, Decimals d) {
  const int digitRoom = v.IsNegative() ? w - d : w - d - 1;
  if (FewerDigitsThan(v, digitRoom)) return FixedFormOf(room, v, w, d);
  return PutExponentForm(room, v, w);
}

// The small-number threshold, which depends on D alone: worked out once for the usual D.
std::uint64_t SmallThresholdKey(UsualDecimals d) {
  static const std::uint64_t kUsual = MagnitudeKey(SmallThreshold(d));
  return kUsual;
}
std::uint64_t SmallThresholdKey(int d) { return MagnitudeKey(SmallThreshold(d)); }

// The usual field of both programs: 4 decimals in 12 to 32 characters, for 0 or a magnitude
// from 2^-6 up to 10^6 less the digit ranges' margin. Such a value is rounded at the fourth
// decimal (it has fewer than 11 digits in front of it), its count of integer digits (at most 6,
// and one for a minus sign) stays below the room, so its text (at most 12 characters) fits the
// field; and it lies above the small numbers' limits (0.01, and 0.00999 for 4 decimals), so that
// every form takes the fixed form for it, whose limits are then never asked. That field is made
// by UsualFixedForm, the same rounding and the same text as the general way, in a function that
// calls nothing and so needs no saved registers; any other field goes the general way.
// UsualFixedForm writes straight into the room: blanks over the widest usual field, then the text
// backwards from the field's end.
constexpr int kUsualWidth = 12;
constexpr std::uint64_t kUsualKeyLow = kKeyOfOne - (std::uint64_t{6} << 39);  // 2^-6 = 0.015625
constexpr std::uint64_t kUsualKeyLimit = kDigitRanges[6].high;
static_assert(kUsualWidth - UsualDecimals::value - 1 > 6);

bool IsUsualField(std::uint64_t magnitude, int w, int d) {
  return d == UsualDecimals::value && w >= kUsualWidth && w <= kShortText &&
         (magnitude == 0 || magnitude - kUsualKeyLow <= kUsualKeyLimit - kUsualKeyLow);
}

[[gnu::always_inline]] inline std::size_t UsualFixedForm(FieldRoom room, Real6 v, int w) {
  constexpr UsualDecimals kDecimals;
  const std::uint64_t n =
      v.IsZero() ? 0 : RoundAtPlace(v.Significand(), v.BiasedExponent() - 168, -kDecimals);
  std::memset(room.data(), ' ', kShortText);
  char* end = PutDigitsWithPoint(room.data() + w, n, kDecimals);
  if (v.IsNegative()) *--end = '-';
  return static_cast<std::size_t>(w);
}

[[gnu::noinline]] std::size_t FixedOrExponentFormInGeneral(FieldRoom room, Real6 v, int w, int d) {
  if (d == UsualDecimals::value) return ChooseByDigitCount(room, v, w, UsualDecimals{});
  return ChooseByDigitCount(room, v, w, d);
}

}  // namespace

std::size_t PutFixedOrExponentForm(FieldRoom room, Real6 v, int w, int d) {
  if (IsUsualField(MagnitudeKey(v), w, d)) return UsualFixedForm(room, v, w);
  return FixedOrExponentFormInGeneral(room, v, w, d);
}

NumberField FixedOrExponentForm(Real6 v, int w, int d) {
  return FieldOf([&](FieldRoom room) { return PutFixedOrExponentForm(room, v, w, d); });
}

namespace {

template <typename Decimals>
std::size_t FormatRealOf(FieldRoom room, Real6 v, int w, Decimals d) {
  const std::uint64_t magnitude = MagnitudeKey(v);
  const FieldLimitKeys& limits = FieldLimits();
  if (magnitude > limits.overflow) return PutStarForm(room, w, d);
  if (d > 0 && magnitude > limits.zero && magnitude < SmallThresholdKey(d)) {
    return PutExponentForm(room, v, w);
  }
  return ChooseByDigitCount(room, v, w, d);
}

[[gnu::noinline]] std::size_t FormatRealInGeneral(FieldRoom room, Real6 v, int w, int d) {
  if (d == UsualDecimals::value) return FormatRealOf(room, v, w, UsualDecimals{});
  return FormatRealOf(room, v, w, d);
}

}  // namespace

std::size_t PutFormatReal(FieldRoom room, Real6 v, int w, int d) {
  if (IsUsualField(MagnitudeKey(v), w, d)) return UsualFixedForm(room, v, w);
  return FormatRealInGeneral(room, v, w, d);
}

NumberField FormatReal(Real6 v, int w, int d) {
  return FieldOf([&](FieldRoom room) { return PutFormatReal(room, v, w, d); });
}

}  // namespace toolkit
