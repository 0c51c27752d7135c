#include "solver/equation_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "platform/byte_order.h"
#include "toolkit/line_editor.h"
#include "toolkit/text.h"
#include "toolkit/text_to_real6.h"

namespace solver {

using toolkit::CountedString;
using toolkit::IntText;
using toolkit::Real6;
using toolkit::RowBuffer;
using toolkit::Session;

namespace {

constexpr char kEndMark = '\0';  // replaces the "=" so that the left-hand side ends there

// The stops for states that the row checks exclude: they cannot be reached by any input.
[[noreturn]] void InternalStop(Session& session, std::string_view message) {
  toolkit::Beep(session);
  session.console.WriteLine(message);
  toolkit::EndProgram(platform::ExitStatus::kInternalError);
}

// A to Z and the Nordic capitals Ä (142), Å (143), Ö (153).
constexpr bool IsNameLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || c == 142 || c == 143 || c == 153;
}

// 1 for a character that may stand in an equation row, else 0: plain comparisons added
// without branches, so that the check of a whole row runs many characters at a time.
constexpr unsigned char Allowed(unsigned char c) {
  const auto below = [c](unsigned char first, unsigned char count) {
    return static_cast<unsigned char>(c - first) < count;
  };
  // At most one of the tests holds, so their sum is 0 or 1.
  return static_cast<unsigned char>(below('A', 26) + below('0', 10) + below(142, 2) + (c == 153) +
                                    below('-', 2) + (c == '+') + (c == '='));
}

// What a character is to the term split: the end of a term (a sign, the end mark, or the "="
// that ends the left-hand side), the first letter of its name.
enum TermChar : std::uint8_t { kTermEnd = 1, kNameStart = 2 };

std::uint8_t TermCharOf(char ch) {
  // A table of all 256 codes: every character of every left-hand side is looked up.
  static constexpr std::array<std::uint8_t, 256> kTermChars = [] {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
      const auto c = static_cast<unsigned char>(code);
      if (c == '+' || c == '-' || c == kEndMark || c == '=') table[code] = kTermEnd;
      if (IsNameLetter(c)) table[code] = kNameStart;
    }
    return table;
  }();
  return kTermChars[static_cast<unsigned char>(ch)];
}

// OSARVIFN keeps the first 255 characters of a number text at first..last. Digits behind them
// cannot change a Real6 value, but anything else there would be dropped unseen and must refuse
// the text.
bool HiddenTailIsDigits(const RowBuffer& row, int first, int last) {
  for (int i = first + static_cast<int>(CountedString::kMaxLength); i <= last; ++i) {
    if (row.At(i) < '0' || row.At(i) > '9') return false;
  }
  return true;
}

std::string Message(std::string_view a, long long number, std::string_view b) {
  std::string text(a);
  text += IntText(number).view();
  text += b;
  return text;
}

// A name of up to 15 characters as two words: the characters, zero-padded, and the length in
// the top byte. Equal keys are equal names, compared without touching the strings.
struct NameKey {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  friend bool operator==(const NameKey&, const NameKey&) = default;
};

constexpr std::size_t kKeyedNameLength = 15;
static_assert(kMaxNameLength <= static_cast<int>(kKeyedNameLength));

// name: at most kKeyedNameLength characters (the rows refuse longer names before keying).
constexpr NameKey KeyOfChars(std::string_view name) {
  NameKey key;
  for (std::size_t i = 0; i < name.size() && i < kKeyedNameLength; ++i) {
    const std::uint64_t c = static_cast<unsigned char>(name[i]);
    if (i < 8) {
      key.low |= c << (8 * i);
    } else {
      key.high |= c << (8 * (i - 8));
    }
  }
  key.high |= static_cast<std::uint64_t>(name.size() & 0xFF) << 56;
  return key;
}

// For each name length: the bytes of the two words that a name of that length fills.
constexpr std::array<NameKey, kKeyedNameLength + 1> kKeyMasks = [] {
  std::array<NameKey, kKeyedNameLength + 1> masks{};
  for (std::size_t size = 0; size < masks.size(); ++size) {
    for (std::size_t i = 0; i < size; ++i) {
      (i < 8 ? masks[size].low : masks[size].high) |= std::uint64_t{0xFF} << (8 * (i % 8));
    }
  }
  return masks;
}();

// The keys of the names of one row, read as two words where the row buffer holds 16 characters
// from the name on (the usual name, which stands well before the end of the buffer), the
// characters behind the name masked off; a name nearer the end is read from a copy.
class RowNameKeys {
 public:
  explicit RowNameKeys(const RowBuffer& row)
      : wordsEnd_(row.chars.data() + std::max<std::size_t>(row.chars.size(), 16) - 16) {}

  // name: at most 15 characters of the row.
  NameKey KeyOf(std::string_view name) {
    const char* at = name.data();
    if (at > wordsEnd_) [[unlikely]] {
      name.copy(tail_.data(), name.size());
      at = tail_.data();
    }
    const std::size_t size = name.size();
    const NameKey& mask = kKeyMasks[size];
    NameKey key;
    key.low = platform::LittleEndianWord(at) & mask.low;
    key.high = (platform::LittleEndianWord(at + 8) & mask.high) | static_cast<std::uint64_t>(size)
                                                                      << 56;
    return key;
  }

 private:
  const char* wordsEnd_;         // the last place where two words can be read
  std::array<char, 16> tail_{};  // the copy of a name behind it
};

// The names a problem's rows are looked up in, numbered: its variables (1 to the variable count),
// the new names of the row being parsed (numbered on from there, until the row is entered or
// refused) and the reserved names (numbers from kFirstReserved on). A hash of the keys finds a
// name without comparing it with every name before it.
class NameTable {
 public:
  static constexpr int kFirstReserved = kMaxVariables + kMaxRowTerms + 1;
  static constexpr int kNumbers = kFirstReserved + static_cast<int>(std::size(kReservedNames));

  NameTable() {
    for (std::size_t i = 0; i < std::size(kReservedNames); ++i) {
      Insert(KeyOfChars(kReservedNames[i]), kFirstReserved + static_cast<int>(i));
    }
  }

  // The number of the name, 0 when it has none.
  int Find(const NameKey& key) const {
    for (std::size_t slot = SlotOf(key);; slot = (slot + 1) % kSlots) {
      const int number = numbers_[slot];
      if (number == 0 || keys_[static_cast<std::size_t>(number)] == key) return number;
    }
  }
  // Gives a name not in the table its number: the last one given is the first taken back.
  void Insert(const NameKey& key, int number) {
    std::size_t slot = SlotOf(key);
    while (numbers_[slot] != 0) slot = (slot + 1) % kSlots;
    numbers_[slot] = static_cast<std::int16_t>(number);
    keys_[static_cast<std::size_t>(number)] = key;
  }
  // Takes back the number of a name, in the reverse order of Insert: every name inserted later,
  // which may have passed its slot on the way to its own, is gone already.
  void Remove(const NameKey& key) {
    std::size_t slot = SlotOf(key);
    while (keys_[static_cast<std::size_t>(numbers_[slot])] != key) slot = (slot + 1) % kSlots;
    numbers_[slot] = 0;
  }

 private:
  static constexpr std::size_t kSlots = 128;  // at most half full: short probe runs
  static std::size_t SlotOf(const NameKey& key) {
    // Fibonacci hashing: the top 7 bits of the product, 0..127.
    return static_cast<std::size_t>(((key.low + key.high) * 0x9E3779B97F4A7C15ull) >> 57);
  }
  // Not a character type, whose stores the compiler would take to change anything.
  std::array<std::int16_t, kSlots> numbers_{};
  std::array<NameKey, kNumbers> keys_{};  // keys_[number]; entry 0 unused
};

static_assert(2 * NameTable::kNumbers <= 128);

void SetName(CountedString& entry, std::string_view name) {
  entry.Clear();
  entry += name;
}

}  // namespace

void ClearProblemTables(CoefficientTable& coefficients, RightHandSides& rightHandSides) {
  for (int r = 1; r <= kMaxEquations; ++r) {
    for (int c = 1; c <= kMaxVariables; ++c) coefficients[r][c] = Real6();
    rightHandSides[r] = Real6();
  }
}

namespace {

// The first position (from 1) of c within positions 1..length, 0 if none.
std::int16_t FindCharInRow(char c, const RowBuffer& row, std::int16_t length) {
  const std::size_t held = row.chars.empty() ? 0 : row.chars.size() - 1;
  const std::size_t searched = std::min(static_cast<std::size_t>(std::max<int>(length, 0)), held);
  if (searched == 0) return 0;
  const void* found = std::memchr(row.chars.data() + 1, c, searched);
  if (found == nullptr) return 0;
  return static_cast<std::int16_t>(static_cast<const char*>(found) - row.chars.data());
}

// OSARVIFN within bounds already checked: positions first..last, the first 255 of them.
std::string_view RowPart(const char* chars, int first, int last) {
  const int kept = std::min(last - first + 1, static_cast<int>(CountedString::kMaxLength));
  return {chars + first, static_cast<std::size_t>(kept)};
}

}  // namespace

std::string_view OSARVIFN(Session& session, const RowBuffer& row, int first, int last) {
  const int held = static_cast<int>(row.chars.size()) - 1;  // positions the buffer really has
  if (last < first || first < 1 || last > kRowBufferCapacity || last > held) {
    InternalStop(session, "Program error in OSARVIFN");
  }
  return RowPart(row.chars.data(), first, last);
}

namespace {

// The character, "=" and side checks of one joined row: the position of its "=" when the row
// passes them, else 0 and the first fault has been shown.
std::int16_t CheckEquationCharacters(Session& session, const RowBuffer& row, std::int16_t length) {
  // Counted over the whole row first; the first illegal character is looked for only when
  // there is one.
  const char* const chars = row.chars.data();
  unsigned char allAllowed = 1;
  for (int i = 1; i <= length; ++i) allAllowed &= Allowed(static_cast<unsigned char>(chars[i]));
  if (allAllowed == 0) {
    int i = 1;
    while (Allowed(row.At(i)) != 0) ++i;
    std::string text = "ILLEGAL CHARACTER ";
    text += static_cast<char>(row.At(i));
    session.console.WriteLine(text);
    return 0;
  }
  // Exactly one "=": a first one, and none behind it.
  const std::int16_t p = FindCharInRow('=', row, length);
  if (p == 0 || std::memchr(chars + p + 1, '=', static_cast<std::size_t>(length - p)) != nullptr) {
    // "MISSIGN" is the program's own message, kept character for character because users
    // and scripts match it.
    session.console.WriteLine("MISSIGN OR MULTIPLE EQUAL TO (=) SIGN");
    return 0;
  }
  if (p == length) {
    session.console.WriteLine("RIGHT-HAND SIDE MISSING");
    return 0;
  }
  if (p == 1) {
    session.console.WriteLine("LEFT-HAND SIDE MISSING");
    return 0;
  }
  return p;
}

// The coefficient text of the term whose sign stands at s (0: an unsigned first term) and whose
// name starts at n: the sign and the characters before the name, or the sign and "1.0" when
// there are none; the first 255 characters, as OSARVIFN keeps them. first: where the text
// starts in the row (0 for the implied "1.0").
struct CoefficientText {
  std::string_view text;
  int first = 0;
};

CoefficientText CoefficientOf(const char* chars, int s, int n) {
  if (s + 1 == n) {
    if (s == 0) return {"1.0"};
    return {chars[s] == '-' ? "-1.0" : "+1.0"};
  }
  const int first = s > 0 ? s : 1;
  return {RowPart(chars, first, n - 1), first};
}

// The problem as read so far: the tables the accepted rows stand in, and the names known.
struct ProblemSoFar {
  CoefficientTable& coefficients;
  VariableNames& variableNames;
  NameTable names{};
  std::int16_t variableCount = 0;
  std::int16_t equationCount = 0;
};

// The row being parsed: the coefficients of its terms (in the caller's block), the names the
// name checks found and the new ones, as views into the row, and its right-hand side.
struct ParsedRow {
  RowCoefficients& coefficients;
  std::int16_t termCount = 0;
  // The names new to the problem, numbered after its variables while the row is parsed: taken
  // back from the name table (in the reverse order) when the row is refused.
  OneBased<NameKey, kMaxRowTerms> newKeys{};
  OneBased<std::string_view, kMaxRowTerms> newNames{};
  int newCount = 0;
  int duplicate = 0;  // the first term whose name comes again later in the row (0: none)
  int reserved = 0;   // the first term with a reserved name (0: none)
  std::string_view duplicateName{}, reservedName{};              // their names
  std::array<std::int16_t, NameTable::kNumbers> termOfNumber{};  // the first term with a number
  Real6 rightHandSide{};
};

// Looks up the name of term k (numbering it when it is new) and notes what the duplicate and
// reserved-name checks will report: the name's number. Equal keys are equal names, so a name
// that comes again is the text of the term it repeats.
int NumberTerm(const NameKey& key, std::string_view name, int k, ProblemSoFar& problem,
               ParsedRow& parsed) {
  int number = problem.names.Find(key);
  if (number == 0) {
    number = problem.variableCount + ++parsed.newCount;
    problem.names.Insert(key, number);
    parsed.newKeys[parsed.newCount] = key;
    parsed.newNames[parsed.newCount] = name;
  }
  const int first = parsed.termOfNumber[static_cast<std::size_t>(number)];
  if (first == 0) {
    parsed.termOfNumber[static_cast<std::size_t>(number)] = static_cast<std::int16_t>(k);
  } else if (parsed.duplicate == 0 || first < parsed.duplicate) {
    parsed.duplicate = first;
    parsed.duplicateName = name;
  }
  if (number >= NameTable::kFirstReserved && parsed.reserved == 0) {
    parsed.reserved = k;
    parsed.reservedName = name;
  }
  return number;
}

// Takes the names numbered for a refused row back out of the name table.
void TakeBackNewNames(ProblemSoFar& problem, ParsedRow& parsed) {
  for (; parsed.newCount > 0; --parsed.newCount) {
    problem.names.Remove(parsed.newKeys[parsed.newCount]);
  }
}

// One term read from behind its sign s in one pass: the digits in front of everything else,
// read as a whole number on the way, then the first letter n of the name, then the end t (the
// sign behind the term, or the "=" that ends the left-hand side).
struct TermScan {
  int n = 0;  // 0: no letter before t
  int t = 0;
  int digitsEnd = 0;         // the first position after s that is not a digit
  std::uint64_t digits = 0;  // their value, when there are at most kExactIntegerDigits of them
};

std::uint64_t DigitOf(char c) { return std::uint64_t{static_cast<unsigned char>(c)} - '0'; }

// The row's characters have been checked: before the "=" at e every one is a digit, ".", a sign
// or a name letter, so each scan stops at e at the latest.
TermScan ScanTerm(const char* chars, int s) {
  TermScan scan;
  const char* at = chars + s + 1;
  // Beyond 19 digits the value wraps; it is used only for kExactIntegerDigits digits or fewer.
  std::uint64_t digits = 0;
  for (std::uint64_t d; (d = DigitOf(*at)) <= 9; ++at) digits = digits * 10 + d;
  scan.digits = digits;
  scan.digitsEnd = static_cast<int>(at - chars);
  std::uint8_t kind = TermCharOf(*at);
  while (kind == 0) kind = TermCharOf(*++at);
  if (kind == kNameStart) {
    scan.n = static_cast<int>(at - chars);
    while (TermCharOf(*++at) != kTermEnd) {
    }
  }
  scan.t = static_cast<int>(at - chars);
  return scan;
}

// The coefficient of the term signed at s (0: not signed) whose name starts at n, when it is
// not a whole number of at most kExactIntegerDigits digits: its text through TextToReal6, with
// the digits behind its first 255 characters checked. Out of line: the usual coefficient does
// not pay for it.
[[gnu::noinline]] toolkit::Real6Conversion GeneralCoefficient(const RowBuffer& row, int s, int n) {
  const CoefficientText text = CoefficientOf(row.chars.data(), s, n);
  toolkit::Real6Conversion coefficient = toolkit::TextToReal6(text.text);
  if (text.text.size() == CountedString::kMaxLength &&
      !HiddenTailIsDigits(row, text.first, n - 1)) {
    coefficient = {};
  }
  return coefficient;
}

// The terms of a left-hand side that ends with the "=" at e, the first one signed at s (0: not
// signed), into parsed: true when every term was accepted (parsed.termCount counts them), else
// the refused term's message has been shown.
bool SplitLeftHandSide(Session& session, const RowBuffer& row, int s, int e, ProblemSoFar& problem,
                       ParsedRow& parsed) {
  // The "=" at e ends the left-hand side as an end mark there would: the row is read, not
  // copied and marked. The bounds of the row have been checked: every term lies before e, and
  // every term but the last ends at a sign before e, so only the first can start at e.
  const char* const chars = row.chars.data();
  if (s >= e) InternalStop(session, "PROGRAM FAILURE");
  // The coefficients go into the equation's row of the table as well, where their variable has
  // a column (ReadEquations has made sure that the row exists): the row is all 0 before, and is
  // set to 0 again when the row is refused.
  auto& entries = problem.coefficients[problem.equationCount + 1];
  RowNameKeys keys(row);
  for (int k = 1;; ++k) {
    if (k > kMaxRowTerms) {
      session.console.WriteLine(Message("MORE THAN ", kMaxRowTerms, " VARIABLES ON A ROW"));
      return false;
    }
    const TermScan scan = ScanTerm(chars, s);
    if (scan.n == 0) {
      session.console.WriteLine("MISSING VARIABLE NAME");
      return false;
    }
    // The usual coefficient, a whole number of a few digits or none, is the integer the scan
    // read: TextToReal6 gives just that (ExactWholeNumber). An empty one stands for "1.0", which
    // gives 1 exactly (its fraction step 0/10 + 0/10 is 0, and 1 + 0 is 1), negated after "-".
    const auto digitCount = static_cast<std::size_t>(scan.digitsEnd - (s + 1));
    Real6 coefficient;
    if (scan.digitsEnd == scan.n && digitCount <= toolkit::kExactIntegerDigits) {
      const bool negative = s > 0 && chars[s] == '-';
      coefficient = toolkit::ExactWholeNumber(digitCount == 0 ? 1 : scan.digits, negative);
    } else {
      const toolkit::Real6Conversion converted = GeneralCoefficient(row, s, scan.n);
      if (converted.status != toolkit::ConversionStatus::kConverted) {
        session.console.WriteLine("ILLEGAL REAL VALUE " +
                                  std::string(CoefficientOf(chars, s, scan.n).text));
        return false;
      }
      coefficient = converted.value;
    }
    parsed.coefficients[k] = coefficient;

    const int t = scan.t;
    if (t - scan.n > kMaxNameLength) {
      session.console.WriteLine(Message(std::string(RowPart(chars, scan.n, t - 1)) + " EXCEEDS ",
                                        kMaxNameLength, " CHARACTERS"));
      return false;
    }
    const std::string_view name(chars + scan.n, static_cast<std::size_t>(t - scan.n));
    const int number = NumberTerm(keys.KeyOf(name), name, k, problem, parsed);
    if (number <= kMaxVariables) entries[number] = coefficient;
    // The characters before e are checked: no end mark among them, so the term ends at a sign
    // or at e.
    if (t == e) {
      parsed.termCount = static_cast<std::int16_t>(k);
      return true;
    }
    s = t;
  }
}

// Splits a checked row, its "=" at e, into its terms (coefficient and name each) and its
// right-hand side: true when they were all accepted, else the first fault has been shown.
bool ParseTerms(Session& session, const RowBuffer& row, std::int16_t length, int e,
                ProblemSoFar& problem, ParsedRow& parsed) {
  parsed.termCount = 0;
  parsed.duplicate = 0;
  parsed.reserved = 0;
  parsed.termOfNumber.fill(0);
  const int s = (row.At(1) == '+' || row.At(1) == '-') ? 1 : 0;

  if (e < 1) InternalStop(session, "PROGRAM FAILURE");  // the character check guarantees one
  // This checks the bounds of the row for the terms as well: they all lie before e.
  const std::string_view rightText = OSARVIFN(session, row, e + 1, length);
  const toolkit::Real6Conversion right = toolkit::TextToReal6(rightText);
  parsed.rightHandSide = right.value;
  if (right.status != toolkit::ConversionStatus::kConverted ||
      !HiddenTailIsDigits(row, e + 1, length)) {
    session.console.WriteLine("ILLEGAL REAL VALUE " + std::string(rightText));
    return false;
  }
  return SplitLeftHandSide(session, row, s, e, problem, parsed);
}

// The duplicate check, then the reserved-name check, from what the split found: true when the
// names pass both, else the first fault has been shown.
bool CheckNames(Session& session, const ParsedRow& parsed) {
  if (parsed.duplicate != 0) {
    session.console.WriteLine("DUPLICATE " + std::string(parsed.duplicateName));
    return false;
  }
  if (parsed.reserved != 0) {
    session.console.WriteLine("String " + std::string(parsed.reservedName) + " is reserved");
    return false;
  }
  return true;
}

void RefuseEquationNumber(Session& session) {
  session.console.WriteLine(Message("MORE THAN ", kMaxEquations, " EQUATIONS"));
}

// Enters the parsed row as the next equation, its new names becoming the next variables (its
// coefficients stand in the equation's row of the table already): true when entered, false (the
// message shown) when a 31st distinct variable would be needed. ReadEquations has made sure that
// there is room for the equation.
bool EnterRow(Session& session, ParsedRow& parsed, ProblemSoFar& problem) {
  // The names of one row are distinct (CheckNames), so every new name is one new variable.
  if (problem.variableCount + parsed.newCount > kMaxVariables) {
    session.console.WriteLine(
        Message("ERROR: MORE THAN ", kMaxVariables, " VARIABLES IN THE PROBLEM"));
    return false;
  }
  for (int m = 1; m <= parsed.newCount; ++m) {
    SetName(problem.variableNames[problem.variableCount + m], parsed.newNames[m]);
  }
  problem.variableCount = static_cast<std::int16_t>(problem.variableCount + parsed.newCount);
  parsed.newCount = 0;
  problem.equationCount = static_cast<std::int16_t>(problem.equationCount + 1);
  return true;
}

}  // namespace

toolkit::RowReaderProfile ZoltaRowProfile(std::function<void(Session&)> helpRoutine) {
  return toolkit::RowReaderProfile{
      .capacity = kRowBufferCapacity,
      .dropAllBlanks = true,
      .nordicLetters = true,
      .jointText = "",
      .captureHeader = true,
      .helpRoutine = std::move(helpRoutine),
      .helpRestartsRow = true,
      .beepOnFileErrors = false,
  };
}

EquationsRead ReadEquations(Session& session, const toolkit::RowReaderProfile& profile,
                            toolkit::RowSource& source, const ProblemBlocks& blocks) {
  EquationsRead result;
  ProblemSoFar problem{blocks.coefficients, blocks.variableNames};
  ParsedRow parsed{blocks.rowCoefficients};  // the names as views into row
  toolkit::RowBuffer row;
  const bool fromFile = source.FromFile();
  // A refused row beeps; from a file it ends the reading, at the keyboard it is asked for again
  // under the same number.
  const auto refused = [&] {
    toolkit::Beep(session);
    result.status = EquationsStatus::kFailed;
    result.equationCount = problem.equationCount;
    return fromFile;
  };
  for (;;) {
    result.status = EquationsStatus::kRead;
    const toolkit::SourceRow read = toolkit::ReadSourceRow(
        session, profile, source, static_cast<std::int16_t>(problem.equationCount + 1), row);
    if (read.header) result.header = read.header;
    result.equationCount = problem.equationCount;
    if (read.status == toolkit::RowStatus::kEnd) {
      if (problem.variableCount != problem.equationCount) {
        toolkit::Beep(session);
        result.status = EquationsStatus::kFailed;
        session.console.WriteLine(
            Message("THE NUMBER OF EQUATIONS ", problem.equationCount,
                    Message(" AND VARIABLES ", problem.variableCount, " IS NOT THE SAME")));
      }
      return result;
    }
    if (read.status == toolkit::RowStatus::kFailed) {
      result.status = EquationsStatus::kFailed;
      return result;
    }
    // The tables hold 30 equations: a further row is refused before anything of it is
    // stored. At the keyboard it is asked for again like any refused row, so the user can
    // still end the text with END.
    if (problem.equationCount >= kMaxEquations) {
      RefuseEquationNumber(session);
      if (refused()) return result;
      continue;
    }

    const std::int16_t equals = CheckEquationCharacters(session, row, read.length);
    const bool accepted = equals > 0 &&
                          ParseTerms(session, row, read.length, equals, problem, parsed) &&
                          CheckNames(session, parsed) && EnterRow(session, parsed, problem);
    if (!accepted) {
      TakeBackNewNames(problem, parsed);
      // The split may have written coefficients into the equation's row, which was all 0.
      blocks.coefficients[problem.equationCount + 1].Fill(Real6());
      if (refused()) return result;
      continue;
    }
    blocks.rightHandSides[problem.equationCount] = parsed.rightHandSide;
    result.equationCount = problem.equationCount;
  }
}

}  // namespace solver
