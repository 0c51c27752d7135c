// Arbitrary bytes as a combined matrix row, through SplitItems and ConvertItems. The items must
// be the blank- and comma-separated words of the row (at most 25, each cut to 255 characters);
// a conversion either gives a value or refuses one item with the caret display; where the item
// is plain decimal text, the value is the nearest Real6 of that text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "matrix/matrix_reader.h"
#include "matrix/number_syntax.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/real6.h"
#include "toolkit/session.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "matrix_items_fuzz: %s\n", what.c_str());
  std::abort();
}

using testing_support::FixedClock;
using testing_support::NoPrinter;

std::vector<std::string> Words(std::string_view row) {
  std::vector<std::string> words;
  std::string word;
  for (char c : row) {
    if (c == ' ' || c == ',') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Text that Real6::FromDecimal reads as it stands: sign, digits with one point, E and decimal
// digits, and a digit before any point (the reader puts a 0 before a leading point).
bool PlainDecimal(std::string_view item) {
  std::size_t i = 0;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
  const std::size_t start = i;
  bool point = false;
  while (i < item.size() && ((item[i] >= '0' && item[i] <= '9') || (item[i] == '.' && !point))) {
    point = point || item[i] == '.';
    ++i;
  }
  if (i == start || item[start] == '.') return false;
  if (i == item.size()) return true;
  if (item[i] != 'E') return false;
  ++i;
  if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
  const std::size_t digits = i;
  int exponent = 0;
  while (i < item.size() && item[i] >= '0' && item[i] <= '9') {
    exponent = std::min(1000, exponent * 10 + (item[i] - '0'));
    ++i;
  }
  return i == item.size() && i > digits && exponent <= 63;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1023) return 0;  // the combined row holds at most 1023 characters
  const std::string_view row(reinterpret_cast<const char*>(data), size);

  platform::ScreenModel screen;
  FixedClock clock;
  NoPrinter printer;
  toolkit::Session session{screen, clock, printer, {}};
  matrix::ItemTable items;
  matrix::RowValues values;

  const matrix::SplitRow split = matrix::SplitItems(session, row, items);
  const int count = split.itemCount;
  const bool ok = split.status == matrix::SplitStatus::kSplit;
  const std::vector<std::string> words = Words(row);
  if (words.size() > 25) {
    if (ok) Fail("more than 25 items accepted");
    if (screen.Transcript() != "OVER 25 ITEMS ON A ROW\n") Fail("wrong message for 26 items");
    return 0;
  }
  if (!ok || count != static_cast<int>(words.size())) Fail("item count differs from the words");
  if (!screen.Transcript().empty()) Fail("a split that succeeds writes nothing");
  for (int k = 0; k < count; ++k) {
    if (std::string(items[static_cast<std::size_t>(k)]) !=
        words[static_cast<std::size_t>(k)].substr(0, 255)) {
      Fail("item text differs from its word");
    }
  }

  const bool converted = matrix::ConvertItems(session, count, items, values);
  const std::string shown = screen.Transcript();
  int refused = -1;
  for (int k = 0; k < count; ++k) {
    std::string item = std::string(items[static_cast<std::size_t>(k)]);
    if (item[0] == '.') item.insert(item.begin(), '0');
    const matrix::ItemConversion c = matrix::ConvertNumber(item);
    if (c.status == matrix::ItemStatus::kRefused) {
      if (c.errorPosition < 1 || c.errorPosition > static_cast<int>(item.size()) + 1) {
        Fail("caret outside the item");
      }
      refused = k;
      break;
    }
    if (!(values[static_cast<std::size_t>(k)] == c.value)) Fail("stored value differs");
    if (PlainDecimal(item)) {
      const toolkit::Real6::Parsed p = toolkit::Real6::FromDecimal(item);
      if (!p.ok || p.overflow) Fail("accepted item beyond the range: " + item);
      if (!(p.value == c.value)) Fail("value is not the nearest Real6: " + item);
    }
  }
  if (converted != (refused < 0)) Fail("the result does not match the refusal");
  if (refused >= 0) {
    if (shown.rfind("ERROR IN VALUE\n", 0) != 0) Fail("refusal without its message");
    // (Control bytes are cells of the screen too; the transcript is only exact without them.)
    const bool printable = std::all_of(row.begin(), row.end(),
                                       [](char c) { return static_cast<unsigned char>(c) >= 32; });
    // A caret in column 80 fills the row, so an empty row may follow it.
    const std::size_t caret = shown.rfind("^\n");
    if (printable && (caret == std::string::npos ||
                      shown.find_first_not_of('\n', caret + 2) != std::string::npos)) {
      Fail("no caret line");
    }
    // A refused plain decimal item must be beyond the range of Real6.
    std::string item(items[static_cast<std::size_t>(refused)]);
    if (item[0] == '.') item.insert(item.begin(), '0');
    if (PlainDecimal(item)) {
      const toolkit::Real6::Parsed p = toolkit::Real6::FromDecimal(item);
      if (p.ok && !p.overflow) Fail("refused an item in range: " + item);
    }
  } else if (!shown.empty()) {
    Fail("a conversion that succeeds writes nothing");
  }
  return 0;
}
