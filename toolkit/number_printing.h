// Number printing in fixed fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/counted_string.h"
#include "toolkit/real6.h"

namespace toolkit {

// The room a number's field is written into, in a line of fields or in a NumberField: as much as
// the longest field. A form writes its field at the start of the room and gives its length; the
// room behind the field may have been written over.
inline constexpr std::size_t kFieldRoom = CountedString::kMaxLength;
using FieldRoom = std::span<char, kFieldRoom>;

// A printed number: at most 255 characters held in place, so that printing a number takes
// neither the heap nor a string of its own. What goes beyond 255 characters is dropped, as a
// CountedString would drop it.
class NumberField {
 public:
  static constexpr std::size_t kMaxLength = CountedString::kMaxLength;

  std::string_view view() const { return {text_, length_}; }
  operator std::string_view() const { return view(); }  // NOLINT: a field is its text
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return length_; }

  void Put(char c) {
    if (length_ < kMaxLength) text_[length_++] = c;
  }
  void Put(std::string_view more) {
    for (const char c : more) Put(c);
  }
  bool Full() const { return length_ == kMaxLength; }
  // The text right-aligned in w characters with blanks in front, as PadLeft does.
  void AlignRight(int w);
  // The field's room, into which a form writes; then the length it gives.
  FieldRoom Room() { return FieldRoom(text_, kFieldRoom); }
  void SetLength(std::size_t length) { length_ = length; }

 private:
  static_assert(kFieldRoom == kMaxLength);
  char text_[kMaxLength];
  std::size_t length_ = 0;
};

// The magnitude of a Real6 as an integer that orders like it: the exponent field and the
// mantissa without its hidden 1, one unit apart for neighbouring values; that is the Real6's word
// without its sign. Comparing keys compares magnitudes without forming them.
inline std::uint64_t MagnitudeKey(Real6 v) {
  return Real6Packer::Bits(v) & (Real6Packer::kSign - 1);
}

// The limits of the number fields' forms as magnitude keys: those of the Real6 nearest to 1.0E37
// (the stars above it), 1.0E-37 (the zero at or below it) and 0.01 (the listing's exponent form
// below it), made once by the decimal reader.
struct FieldLimitKeys {
  std::uint64_t overflow;
  std::uint64_t zero;
  std::uint64_t small;
};
inline const FieldLimitKeys& FieldLimits() {
  static const FieldLimitKeys kKeys{MagnitudeKey(Real6::Constant("1.0E37")),
                                    MagnitudeKey(Real6::Constant("1.0E-37")),
                                    MagnitudeKey(Real6::Constant("0.01"))};
  return kKeys;
}

// Each form comes twice: written straight into a room (a line of fields, with no field of its
// own), its length returned; and as a NumberField, which is the same written into the field's
// room.
std::size_t PutFormatReal(FieldRoom room, Real6 v, int w, int d);
NumberField FormatReal(Real6 v, int w, int d);
// FixedForm while CountIntegerDigits(v) is below the room, W - D - 1 (W - D when v < 0);
// ExponentForm otherwise: the last step of FormatReal and of the matrix listing's field.
std::size_t PutFixedOrExponentForm(FieldRoom room, Real6 v, int w, int d);
NumberField FixedOrExponentForm(Real6 v, int w, int d);
// W asterisks with a point at position W - D (counted from 1), for magnitudes above 1.0E37.
std::size_t PutStarForm(FieldRoom room, int w, int d);
NumberField StarForm(int w, int d);
NumberField FixedForm(Real6 v, int w, int d);
std::size_t PutExponentForm(FieldRoom room, Real6 v, int w);
NumberField ExponentForm(Real6 v, int w);
std::int16_t CountIntegerDigits(Real6 v);
Real6 RaiseToPower(Real6 x, Real6 y);  // x > 0; nearest Real6, the largest one beyond the range

}  // namespace toolkit
