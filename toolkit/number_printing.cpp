#include "toolkit/number_printing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "toolkit/text.h"

namespace toolkit {

namespace {

// A decimal number as its significant digits: value = digits * 10^(intCount - digits.size()),
// so the digit at index i stands at the place 10^(intCount - 1 - i). Zero has no digits.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int intCount = 0;

  int LeadingPlace() const { return intCount - 1; }
  // The digit at a decimal place (10^place), 0 outside the digits held.
  char DigitAt(int place) const {
    const int index = intCount - 1 - place;
    if (index < 0 || index >= static_cast<int>(digits.size())) return '0';
    return digits[static_cast<std::size_t>(index)];
  }
};

// The exact value of a Real6 as significant digits (every Real6 has a finite expansion).
DecimalDigits ExactDigits(Real6 v) {
  DecimalDigits d;
  d.negative = v.IsNegative();
  if (v.IsZero()) return d;
  const std::string text = v.ExactDecimal();
  std::size_t pos = (!text.empty() && text[0] == '-') ? 1 : 0;
  const std::size_t point = text.find('.', pos);
  const std::string whole =
      text.substr(pos, point == std::string::npos ? std::string::npos : point - pos);
  const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
  std::string all = whole + fraction;
  int intCount = static_cast<int>(whole.size());
  std::size_t lead = 0;
  while (lead < all.size() && all[lead] == '0') ++lead;
  intCount -= static_cast<int>(lead);
  all.erase(0, lead);
  while (!all.empty() && all.back() == '0') all.pop_back();
  d.digits = all;
  d.intCount = all.empty() ? 0 : intCount;
  return d;
}

// Rounds once so that no digit below the place 10^lowest remains; a dropped part of half a unit
// or more rounds away from zero. A carry out of the first digit adds a digit in front.
void RoundAtPlace(DecimalDigits& d, int lowest) {
  if (d.digits.empty()) return;
  const int keep = d.intCount - lowest;  // digits at places >= lowest
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {  // below a tenth of a unit of the lowest place kept: rounds to zero
    d.digits.clear();
    d.intCount = 0;
    return;
  }
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.digits[static_cast<std::size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.intCount;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.intCount = 0;
}

constexpr int kSignificantDigits = 11;

// The fast path: the exact value |v| = sig * 2^(e - 168) scaled by a power of ten with 128-bit
// integers, the rounding decided by what the integer division leaves. Values whose scaled
// integers would not fit (the exponent form of magnitudes below about 1E-25) go the exact way,
// through all their decimal digits.
__extension__ typedef unsigned __int128 U128;

constexpr int kMaxPowerOfFive = 55;  // 5^55 < 2^128
constexpr std::array<U128, kMaxPowerOfFive + 1> kPowersOfFive = [] {
  std::array<U128, kMaxPowerOfFive + 1> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
  return powers;
}();

int BitWidth(U128 x) {
  const auto high = static_cast<std::uint64_t>(x >> 64);
  return static_cast<int>(high != 0 ? 64 + std::bit_width(high)
                                    : std::bit_width(static_cast<std::uint64_t>(x)));
}

// floor(2 * sig * 2^binaryExponent / 10^place), when that and every integer on the way fit.
// Twice the value, so that one more bit tells whether the dropped part reaches one half.
bool TwiceScaled(std::uint64_t sig, int binaryExponent, int place, std::uint64_t& twice) {
  const int shift = binaryExponent - place + 1;  // the power of two
  // The usual case, a few decimals of a number that is no large integer, in 64 bits: the
  // 40-bit significand times 5^10 or less stays below 2^64.
  constexpr int kFivesIn64Bits = 10;
  if (place <= 0 && -place <= kFivesIn64Bits && shift < 0) {
    const std::uint64_t m =
        sig * static_cast<std::uint64_t>(kPowersOfFive[static_cast<std::size_t>(-place)]);
    twice = -shift >= 64 ? 0 : m >> -shift;
    return true;
  }
  U128 y = 0;
  if (place <= 0) {  // times 5^-place, then the power of two
    const int five = -place;
    if (five > kMaxPowerOfFive) return false;
    const U128 power = kPowersOfFive[static_cast<std::size_t>(five)];
    if (static_cast<int>(std::bit_width(sig)) + BitWidth(power) > 128) return false;
    const U128 m = static_cast<U128>(sig) * power;
    if (shift >= 0) {
      if (BitWidth(m) + shift > 128) return false;
      y = m << shift;
    } else {
      y = -shift >= 128 ? 0 : m >> -shift;
    }
  } else {  // divided by 5^place; floors taken one after the other give the floor of the whole
    if (place > kMaxPowerOfFive) return false;
    const U128 power = kPowersOfFive[static_cast<std::size_t>(place)];
    if (shift >= 0) {
      if (static_cast<int>(std::bit_width(sig)) + shift > 128) return false;
      y = (static_cast<U128>(sig) << shift) / power;
    } else {
      y = -shift >= 64 ? 0 : (sig / power) >> -shift;
    }
  }
  if (y >> 64 != 0) return false;
  twice = static_cast<std::uint64_t>(y);
  return true;
}

// n * 10^place as significant digits.
DecimalDigits FromScaled(bool negative, std::uint64_t n, int place) {
  DecimalDigits d;
  d.negative = negative;
  if (n == 0) return d;
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, n).ptr;
  const int count = static_cast<int>(end - buffer);
  int kept = count;
  while (buffer[kept - 1] == '0') --kept;
  d.digits.assign(buffer, static_cast<std::size_t>(kept));
  d.intCount = count + place;
  return d;
}

// floor(log10 |v|) or one less: the decimal place of 2^(binaryExponent + 39), the lower end of
// the binade (exact over the whole Real6 range).
int EstimatedLeadingPlace(int binaryExponent) { return ((binaryExponent + 39) * 78913) >> 18; }

constexpr std::uint64_t PowerOfTen(int n) {
  std::uint64_t p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// |v| rounded: n * 10^place.
struct ScaledDigits {
  std::uint64_t n = 0;
  int place = 0;
};

// |v| rounded once at the coarser of 10^-decimals and 11 significant digits, ties away from
// zero; nothing when the integers would not fit.
std::optional<ScaledDigits> FastFixedDigits(Real6 v, int decimals) {
  if (v.IsZero()) return ScaledDigits{};
  const int binaryExponent = v.BiasedExponent() - 168;
  const int lead = EstimatedLeadingPlace(binaryExponent);
  const int decimalPlace = -std::min(decimals, kSignificantDigits);
  int lowest = std::max(decimalPlace, lead - (kSignificantDigits - 1));
  std::uint64_t twice = 0;
  if (!TwiceScaled(v.Significand(), binaryExponent, lowest, twice)) return std::nullopt;
  if (decimalPlace <= lead - (kSignificantDigits - 1) &&
      (twice >> 1) >= PowerOfTen(kSignificantDigits)) {
    ++lowest;  // the leading place is one higher than estimated
    if (!TwiceScaled(v.Significand(), binaryExponent, lowest, twice)) return std::nullopt;
  }
  return ScaledDigits{(twice + 1) >> 1, lowest};
}

// The digits of |v| rounded once to `significant` digits, ties away from zero; false when the
// integers would not fit.
bool FastSignificantDigits(Real6 v, int significant, DecimalDigits& out) {
  out = DecimalDigits{};
  out.negative = v.IsNegative();
  if (v.IsZero()) return true;
  const int binaryExponent = v.BiasedExponent() - 168;
  int lowest = EstimatedLeadingPlace(binaryExponent) - (significant - 1);
  std::uint64_t twice = 0;
  if (!TwiceScaled(v.Significand(), binaryExponent, lowest, twice)) return false;
  if ((twice >> 1) >= PowerOfTen(significant)) {
    ++lowest;
    if (!TwiceScaled(v.Significand(), binaryExponent, lowest, twice)) return false;
  }
  out = FromScaled(v.IsNegative(), (twice + 1) >> 1, lowest);
  return true;
}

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

void NumberField::AlignRight(int w) {
  const std::size_t length = length_;
  if (w <= static_cast<int>(length)) return;
  const std::size_t blanks = std::min(static_cast<std::size_t>(w) - length, kMaxLength);
  const std::size_t kept = std::min(length, kMaxLength - blanks);
  std::memmove(text_ + blanks, text_, kept);
  std::memset(text_, ' ', blanks);
  length_ = blanks + kept;
}

namespace {

void PutZeros(NumberField& text, int count) {
  for (int i = 0; i < count && !text.Full(); ++i) text.Put('0');
}

// The digits n * 10^place (place >= -decimals) with exactly `decimals` places.
void PutFixedDigits(const ScaledDigits& digits, int decimals, NumberField& text) {
  char buffer[24];
  const auto length =
      static_cast<int>(std::to_chars(buffer, buffer + sizeof buffer, digits.n).ptr - buffer);
  const int places = std::max(-digits.place, 0);  // of the digits, behind the point
  if (digits.n == 0 || length <= places) {
    text.Put('0');
  } else {
    text.Put(std::string_view(buffer, static_cast<std::size_t>(length - places)));
    PutZeros(text, std::max(digits.place, 0));
  }
  if (decimals == 0) return;
  text.Put('.');
  if (digits.n != 0 && places > 0) {
    PutZeros(text, std::max(places - length, 0));
    const int shown = std::min(length, places);
    text.Put(std::string_view(buffer + (length - shown), static_cast<std::size_t>(shown)));
  }
  PutZeros(text, decimals - (digits.n != 0 ? places : 0));
}

// A short field: a few decimals and a width that fits into one blanked store of 64 characters.
constexpr int kShortFieldDecimals = 19;
constexpr int kShortFieldWidth = 64;

constexpr std::array<std::uint64_t, 20> kPowersOfTen64 = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// The number of decimal digits of m, 1 for 0.
int DecimalLength(std::uint64_t m) {
  int length = 1;
  while (length < 20 && m >= kPowersOfTen64[static_cast<std::size_t>(length)]) ++length;
  return length;
}

constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The last `count` decimal digits of m, zeros in front where m has fewer, written backwards
// so that they end where `end` points, two at a time; m keeps the digits in front of them.
// Numbers that fit take 32-bit steps, which are shorter.
template <typename Unsigned>
[[gnu::always_inline]] inline char* PutDigitsBackwardIn(char* end, Unsigned& m, int count) {
  for (; count >= 2; count -= 2) {
    const auto pair = static_cast<std::size_t>(m % 100);
    m /= 100;
    end -= 2;
    end[0] = kDigitPairs[2 * pair];
    end[1] = kDigitPairs[2 * pair + 1];
  }
  if (count == 1) {
    *--end = static_cast<char>('0' + m % 10);
    m /= 10;
  }
  return end;
}

// The last `count` digits of m ending at `end`, where their place is known beforehand: inlined,
// so that two such runs can overlap.
[[gnu::always_inline]] inline void PutDigitsInPlace(char* end, std::uint64_t m, int count) {
  if (m <= UINT32_MAX) {
    auto narrow = static_cast<std::uint32_t>(m);
    PutDigitsBackwardIn(end, narrow, count);
  } else {
    PutDigitsBackwardIn(end, m, count);
  }
}

char* PutDigitsBackward(char* end, std::uint64_t& m, int count) {
  if (m <= UINT32_MAX) {
    auto narrow = static_cast<std::uint32_t>(m);
    end = PutDigitsBackwardIn(end, narrow, count);
    m = narrow;
    return end;
  }
  return PutDigitsBackwardIn(end, m, count);
}

// A short field from its scaled integer: |v| = n * 10^place is written as the integer
// m = n * 10^(place + decimals), its last `decimals` digits behind the point, from the right end
// of a field blanked first. False when m would not fit into 64 bits.
bool PutShortFixedField(bool negative, const ScaledDigits& scaled, int decimals, int w,
                        NumberField& field) {
  const int zeros = scaled.place + decimals;  // never negative: place >= -decimals
  if (zeros < 0 || zeros >= static_cast<int>(kPowersOfTen64.size())) return false;
  std::uint64_t m = 0;
  if (__builtin_mul_overflow(scaled.n, kPowersOfTen64[static_cast<std::size_t>(zeros)], &m)) {
    return false;
  }
  // The digits shown: those of m, and zeros in front of them up to one before the point.
  const int digits = std::max(DecimalLength(m), decimals + 1);
  const int textLength = (negative ? 1 : 0) + digits + (decimals > 0 ? 1 : 0);
  const int length = std::max(w, textLength);  // at most 64: w is, and the text is shorter
  char* const start = field.Place(static_cast<std::size_t>(length));
  std::memset(start, ' ', kShortFieldWidth);
  char* out = PutDigitsBackward(start + length, m, decimals);
  if (decimals > 0) *--out = '.';
  out = PutDigitsBackward(out, m, digits - decimals);
  if (negative) *--out = '-';
  return true;
}

// The most usual number of a field: below 2^39, with 1 to 10 decimals whose rounding place is
// 10^-decimals (not its 11th significant digit). Its whole part and its rounded decimals come
// apart from the binary form without a division.
struct UsualParts {
  std::uint64_t whole = 0;    // of |v|
  bool fraction = false;      // whether |v| has a fraction
  std::uint64_t rounded = 0;  // the decimals rounded: 10^decimals when they carry
};

std::optional<UsualParts> SplitUsual(Real6 v, int decimals, int w) {
  constexpr int kMostDecimals = 10;  // a 40-bit fraction times 5^10 stays below 2^64
  if (decimals < 1 || decimals > kMostDecimals || w > kShortFieldWidth) return std::nullopt;
  UsualParts parts;
  if (v.IsZero()) return parts;
  const int fractionBits = 168 - v.BiasedExponent();  // |v| = significand / 2^fractionBits
  if (fractionBits < 1 || fractionBits >= 64) return std::nullopt;
  if (EstimatedLeadingPlace(-fractionBits) >= kSignificantDigits - 1 - decimals) {
    return std::nullopt;
  }
  const std::uint64_t significand = v.Significand();
  parts.whole = significand >> fractionBits;
  const std::uint64_t fraction = significand & ((std::uint64_t{1} << fractionBits) - 1);
  parts.fraction = fraction != 0;
  // Twice the fraction times 10^decimals, floored: one more bit for the half.
  const auto five = static_cast<std::uint64_t>(kPowersOfFive[static_cast<std::size_t>(decimals)]);
  const std::uint64_t scaled = fraction * five;
  const int shift = fractionBits - decimals - 1;
  const std::uint64_t twice = shift >= 0 ? scaled >> shift : scaled << -shift;
  parts.rounded = (twice + 1) >> 1;
  return parts;
}

// The fixed field of a usual number: the whole part and the decimals written as two
// independent runs of digits from the right end of a field blanked first.
NumberField UsualField(bool negative, const UsualParts& parts, int decimals, int w) {
  NumberField field;
  std::uint64_t whole = parts.whole;
  std::uint64_t rounded = parts.rounded;
  if (rounded == kPowersOfTen64[static_cast<std::size_t>(decimals)]) {
    rounded = 0;  // the decimals carry into the whole part
    ++whole;
  }
  const int wholeDigits = DecimalLength(whole);
  const int textLength = (negative ? 1 : 0) + wholeDigits + 1 + decimals;
  const int length = std::max(w, textLength);  // at most 64: w is, and the text is shorter
  char* const start = field.Place(static_cast<std::size_t>(length));
  std::memset(start, ' ', kShortFieldWidth);
  // Both runs have their places before a digit is made, so that their divisions overlap.
  char* const end = start + length;
  char* const point = end - decimals - 1;
  PutDigitsInPlace(end, rounded, decimals);
  *point = '.';
  PutDigitsInPlace(point, whole, wholeDigits);
  if (negative) point[-wholeDigits - 1] = '-';
  return field;
}

// CountIntegerDigits of a usual number where the divisions by 10 it stands for cannot go wrong:
// below 1, a whole number, or a whole part away from the powers of ten (as far as
// DigitsFarFromPowersOfTen asks, which below 10^9 is one unit); nothing near them.
std::optional<int> UsualIntegerDigits(bool negative, const UsualParts& parts) {
  constexpr int kLargestFar = 9;  // below 10^9 the margins of 2^-30 are less than one unit
  const int sign = negative ? 1 : 0;
  if (parts.whole == 0) return sign + 1;
  const int digits = DecimalLength(parts.whole);
  if (!parts.fraction) return sign + digits;  // at most 10 digits: the whole part is below 10^10
  if (digits > kLargestFar) return std::nullopt;
  const std::uint64_t below = kPowersOfTen64[static_cast<std::size_t>(digits - 1)];
  const std::uint64_t above = kPowersOfTen64[static_cast<std::size_t>(digits)];
  if (parts.whole - below < 1 || above - parts.whole < 2) return std::nullopt;
  return sign + digits;
}

// Any other fixed field: from the scaled integer where it fits, else from all the digits.
NumberField OtherFixedField(Real6 v, int w, int decimals) {
  NumberField text;
  const std::optional<ScaledDigits> scaled = FastFixedDigits(v, decimals);
  if (scaled && decimals <= kShortFieldDecimals && w <= kShortFieldWidth &&
      PutShortFixedField(v.IsNegative(), *scaled, decimals, w, text)) {
    return text;
  }
  if (v.IsNegative()) text.Put('-');
  if (scaled) {
    PutFixedDigits(*scaled, decimals, text);
    text.AlignRight(w);
    return text;
  }
  DecimalDigits digits = ExactDigits(v);
  const int lowest = std::max(-std::min(decimals, kSignificantDigits),
                              digits.LeadingPlace() - (kSignificantDigits - 1));
  RoundAtPlace(digits, lowest);
  if (digits.intCount <= 0) {
    text.Put('0');
  } else {
    for (int place = digits.intCount - 1; place >= 0; --place) text.Put(digits.DigitAt(place));
  }
  if (decimals > 0) {
    text.Put('.');
    for (int place = -1; place >= -decimals && !text.Full(); --place)
      text.Put(digits.DigitAt(place));
  }
  text.AlignRight(w);
  return text;
}

}  // namespace

NumberField FixedForm(Real6 v, int w, int d) {
  const int decimals = std::max(d, 0);
  if (const std::optional<UsualParts> parts = SplitUsual(v, decimals, w)) {
    return UsualField(v.IsNegative(), *parts, decimals, w);
  }
  return OtherFixedField(v, w, decimals);
}

NumberField ExponentForm(Real6 v, int w) {
  const int significant = std::clamp(w - 6, 2, kSignificantDigits);
  DecimalDigits digits;
  if (!FastSignificantDigits(v, significant, digits)) {
    digits = ExactDigits(v);
    RoundAtPlace(digits, digits.LeadingPlace() - (significant - 1));
  }
  const int exponent = digits.digits.empty() ? 0 : digits.LeadingPlace();
  NumberField text;
  text.Put(v.IsNegative() ? '-' : ' ');
  text.Put(digits.DigitAt(exponent));
  text.Put('.');
  for (int i = 1; i < significant; ++i) text.Put(digits.DigitAt(exponent - i));
  text.Put('E');
  text.Put(exponent < 0 ? '-' : '+');
  const int magnitude = exponent < 0 ? -exponent : exponent;  // at most 39
  text.Put(static_cast<char>('0' + magnitude / 10));
  text.Put(static_cast<char>('0' + magnitude % 10));
  text.AlignRight(w);
  return text;
}

namespace {

constexpr int kMaxPowerOfTen = 39;  // 10^39 < 2^130 would not fit; 10^38 < 2^127 does
constexpr std::array<U128, kMaxPowerOfTen> kPowersOfTen = [] {
  std::array<U128, kMaxPowerOfTen> powers{};
  powers[0] = 1;
  for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 10;
  return powers;
}();

// The digits of the integer part of v >= 1, when v is far enough from every power of ten that
// the rounded divisions by 10 cannot cross one on the way: each division errs by at most half a
// unit of the last place, so 39 of them stay within 2^-34 of the exact quotient, and a margin
// of 2^-30 leaves them on the exact side. Nothing near a power of ten.
std::optional<int> DigitsFarFromPowersOfTen(Real6 v) {
  const int binaryExponent = v.BiasedExponent() - 168;  // v = significand * 2^binaryExponent
  const U128 whole = binaryExponent >= 0 ? static_cast<U128>(v.Significand()) << binaryExponent
                                         : static_cast<U128>(v.Significand() >> -binaryExponent);
  // The leading place is the estimate or one more.
  int digits = EstimatedLeadingPlace(binaryExponent) + 1;
  if (digits < kMaxPowerOfTen && whole >= kPowersOfTen[static_cast<std::size_t>(digits)]) ++digits;
  // v lies in [whole, whole + 1) and in [10^(digits - 1), 10^digits).
  const U128 below = kPowersOfTen[static_cast<std::size_t>(digits - 1)];
  if (whole - below < (below >> 30) + 1) return std::nullopt;
  if (digits < kMaxPowerOfTen) {
    const U128 above = kPowersOfTen[static_cast<std::size_t>(digits)];
    if (above - whole < (above >> 30) + 2) return std::nullopt;
  }
  return digits;
}

// The digits of v >= 1 when v is a whole number below 10^10, the usual coefficient: its
// divisions by 10 meet no rounding that could change the count (powers of ten divide exactly,
// and every other whole number is at least 10^-10 of itself away from one), so the count is
// the length of its decimal form. Nothing for fractions and larger numbers.
std::optional<int> DigitsOfSmallWhole(Real6 v) {
  constexpr int kLargestDigits = 10;
  const int binaryExponent = v.BiasedExponent() - 168;  // v = significand * 2^binaryExponent
  if (binaryExponent >= 0 || binaryExponent <= -64) return std::nullopt;
  const std::uint64_t significand = v.Significand();
  const int shift = -binaryExponent;
  if ((significand & ((std::uint64_t{1} << shift) - 1)) != 0) return std::nullopt;
  const std::uint64_t whole = significand >> shift;
  int digits = 1;
  while (digits <= kLargestDigits && whole >= kPowersOfTen[static_cast<std::size_t>(digits)]) {
    ++digits;
  }
  if (digits > kLargestDigits) return std::nullopt;
  return digits;
}

}  // namespace

std::int16_t CountIntegerDigits(Real6 v) {
  static const Real6 kTen = Real6::FromInt(10);
  static const Real6 kOne = Real6::FromInt(1);
  std::int16_t count = 0;
  if (v.IsNegative()) {
    count = 1;
    v = v.Negated();
  }
  // Below 1 the first division gives less than a tenth: one digit, without dividing.
  if (v < kOne) return static_cast<std::int16_t>(count + 1);
  if (const std::optional<int> digits = DigitsOfSmallWhole(v)) {
    return static_cast<std::int16_t>(count + *digits);
  }
  // Away from the powers of ten the divisions give the exact count; near them they are done.
  if (const std::optional<int> digits = DigitsFarFromPowersOfTen(v)) {
    return static_cast<std::int16_t>(count + *digits);
  }
  do {
    ++count;
    v = Real6::Div(v, kTen).value;
  } while (!(v < kOne));
  return count;
}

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

NumberField FormatReal(Real6 v, int w, int d) {
  static const Real6 kOverflowLimit = Real6::Constant("1.0E37");
  static const Real6 kZeroLimit = Real6::Constant("1.0E-37");
  const Real6 magnitude = v.Magnitude();

  if (magnitude > kOverflowLimit) {
    NumberField stars;
    for (int i = 1; i <= w; ++i) stars.Put(i == w - d ? '.' : '*');  // the point counted from 1
    return stars;
  }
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
    if (magnitude > kZeroLimit && magnitude < threshold) return ExponentForm(v, w);
  }
  const int limit = v.IsNegative() ? w - d : w - d - 1;
  // The usual number is printed from the parts its digit count is read from.
  if (const std::optional<UsualParts> parts = SplitUsual(v, d, w)) {
    if (const std::optional<int> count = UsualIntegerDigits(v.IsNegative(), *parts)) {
      if (*count >= limit) return ExponentForm(v, w);
      return UsualField(v.IsNegative(), *parts, d, w);
    }
  }
  const int count = CountIntegerDigits(v);
  if (count < limit) return FixedForm(v, w, d);
  return ExponentForm(v, w);
}

}  // namespace toolkit
