// The number syntax of a matrix item: an optional sign, digits with at most one point (a digit
// or the point must be there), and an optional exponent E with an optional sign and decimal
// digits or "$" and hexadecimal digits, between -63 and 63. Nothing may follow.
#pragma once

#include <string_view>

#include "toolkit/real6.h"

namespace matrix {

enum class ItemStatus { kConverted, kRefused };

// kConverted: value holds the item; kRefused: errorPosition says where it was refused.
// (The value first: so the record has 16 bytes and comes back in two registers.)
struct ItemConversion {
  toolkit::Real6 value;  // the nearest Real6; 0 for a magnitude too small for Real6
  ItemStatus status = ItemStatus::kRefused;
  int errorPosition = 0;  // 1-based position of the first character not accepted; just after
                          // the item when it ends too early or its value is out of range
};

// Converts one item (upper case, the leading "0" already added to an item beginning with ".").
[[nodiscard]] ItemConversion ConvertNumber(std::string_view item);

}  // namespace matrix
