#include "solver/equation_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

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
constexpr NameKey KeyOf(std::string_view name) {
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

// The names of the row being parsed: where each stands (in the row, or in the caller's name
// table) and its key, so that the names are checked and entered without copying them.
struct RowTerm {
  std::string_view name;
  NameKey key;
};
using RowTerms = OneBased<RowTerm, kMaxRowTerms>;

// The numbers (1 to 30) of up to 30 names by a hash of their keys, so that a name is found
// without comparing it with every name before it.
class NameIndex {
 public:
  static constexpr int kCapacity = 30;

  // The number of the name, 0 when it has none.
  int Find(const NameKey& key) const {
    for (std::size_t slot = SlotOf(key);; slot = (slot + 1) % kSlots) {
      const int number = numbers_[slot];
      if (number == 0 || keys_[static_cast<std::size_t>(number)] == key) return number;
    }
  }
  // Gives the name (not yet in the index) its number.
  void Insert(const NameKey& key, int number) {
    std::size_t slot = SlotOf(key);
    while (numbers_[slot] != 0) slot = (slot + 1) % kSlots;
    numbers_[slot] = static_cast<std::int8_t>(number);
    keys_[static_cast<std::size_t>(number)] = key;
  }

 private:
  static constexpr std::size_t kSlots = 64;  // at most half full: short probe runs
  static std::size_t SlotOf(const NameKey& key) {
    // Fibonacci hashing: the top 6 bits of the product, 0..63.
    return static_cast<std::size_t>(((key.low + key.high) * 0x9E3779B97F4A7C15ull) >> 58);
  }
  std::array<std::int8_t, kSlots> numbers_{};
  std::array<NameKey, kCapacity + 1> keys_;  // keys_[number]; entry 0 unused
};

static_assert(kMaxVariables <= NameIndex::kCapacity && kMaxRowTerms <= NameIndex::kCapacity);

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

// The character, "=" and side checks of one joined row: true when the row passes them, else
// the first fault has been shown.
bool CheckEquationCharacters(Session& session, const RowBuffer& row, std::int16_t length) {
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
    return false;
  }
  // Exactly one "=": a first one, and none behind it.
  const std::int16_t p = FindCharInRow('=', row, length);
  if (p == 0 || std::memchr(chars + p + 1, '=', static_cast<std::size_t>(length - p)) != nullptr) {
    // "MISSIGN" is the program's own message, kept character for character because users
    // and scripts match it.
    session.console.WriteLine("MISSIGN OR MULTIPLE EQUAL TO (=) SIGN");
    return false;
  }
  if (p == length) {
    session.console.WriteLine("RIGHT-HAND SIDE MISSING");
    return false;
  }
  if (p == 1) {
    session.console.WriteLine("LEFT-HAND SIDE MISSING");
    return false;
  }
  return true;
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

// The row being parsed: the coefficients of its terms (in the caller's block), their names as
// views into the row, and its right-hand side.
struct ParsedRow {
  RowCoefficients& coefficients;
  RowTerms terms{};
  std::int16_t termCount = 0;
  Real6 rightHandSide{};
};

// The terms of a left-hand side that ends with the "=" at e, the first one signed at s (0: not
// signed), into parsed: true when every term was accepted, else the refused term's message has
// been shown (parsed.termCount counts the terms accepted before it).
bool SplitLeftHandSide(Session& session, const RowBuffer& row, int s, int e, ParsedRow& parsed) {
  // The "=" at e ends the left-hand side as an end mark there would: the row is read, not
  // copied and marked. The bounds of the row have been checked: every term lies before e.
  const char* const chars = row.chars.data();
  for (;;) {
    if (parsed.termCount + 1 > kMaxRowTerms) {
      session.console.WriteLine(Message("MORE THAN ", kMaxRowTerms, " VARIABLES ON A ROW"));
      return false;
    }
    // n: the first letter of the term's name (0: none); t: the sign behind the term, or e.
    // Both scans stop at e at the latest, since the "=" there ends a term.
    if (s >= e) InternalStop(session, "PROGRAM FAILURE");
    int i = s + 1;
    while (TermCharOf(chars[i]) == 0) ++i;
    const int n = TermCharOf(chars[i]) == kNameStart ? i : 0;
    while (TermCharOf(chars[i]) != kTermEnd) ++i;
    const int t = i;
    if (n == 0) {
      session.console.WriteLine("MISSING VARIABLE NAME");
      return false;
    }

    const CoefficientText coefficientText = CoefficientOf(chars, s, n);
    const toolkit::Real6Conversion coefficient = toolkit::TextToReal6(coefficientText.text);
    if (coefficient.status != toolkit::ConversionStatus::kConverted ||
        (coefficientText.first > 0 && !HiddenTailIsDigits(row, coefficientText.first, n - 1))) {
      session.console.WriteLine("ILLEGAL REAL VALUE " + std::string(coefficientText.text));
      return false;
    }
    const int k = parsed.termCount + 1;
    parsed.coefficients[k] = coefficient.value;

    const std::string_view name = RowPart(chars, n, t - 1);
    if (name.size() > static_cast<std::size_t>(kMaxNameLength)) {
      session.console.WriteLine(
          Message(std::string(name) + " EXCEEDS ", kMaxNameLength, " CHARACTERS"));
      return false;
    }
    parsed.terms[k] = {name, KeyOf(name)};
    parsed.termCount = static_cast<std::int16_t>(k);

    if (t == e || chars[t] == kEndMark) return true;
    s = t;
  }
}

// Splits a checked row into its terms (coefficient and name each) and its right-hand side:
// true when they were all accepted, else the first fault has been shown.
bool ParseTerms(Session& session, const RowBuffer& row, std::int16_t length, ParsedRow& parsed) {
  parsed.termCount = 0;
  const int s = (row.At(1) == '+' || row.At(1) == '-') ? 1 : 0;

  const int e = FindCharInRow('=', row, length);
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
  return SplitLeftHandSide(session, row, s, e, parsed);
}

constexpr std::array<NameKey, std::size(kReservedNames)> kReservedKeys = [] {
  std::array<NameKey, std::size(kReservedNames)> keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = KeyOf(kReservedNames[i]);
  return keys;
}();

bool IsReserved(const NameKey& key) {
  for (const NameKey& reserved : kReservedKeys) {
    if (key == reserved) return true;
  }
  return false;
}

// What the two name checks look for, found in one pass over the terms: the first term whose
// name comes again later in the row, and the first term whose name is reserved (0: none).
struct NameFaults {
  int duplicate = 0;
  int reserved = 0;
};

NameFaults FindNameFaults(const ParsedRow& parsed) {
  NameFaults faults;
  NameIndex firstTerms;
  for (int j = 1; j <= parsed.termCount; ++j) {
    const NameKey& key = parsed.terms[j].key;
    const int first = firstTerms.Find(key);
    if (first == 0) {
      firstTerms.Insert(key, j);
    } else if (faults.duplicate == 0 || first < faults.duplicate) {
      faults.duplicate = first;
    }
    if (faults.reserved == 0 && IsReserved(key)) faults.reserved = j;
  }
  return faults;
}

// The duplicate check, then the reserved-name check, from one pass over the terms: true when
// the names pass both, else the first fault has been shown.
bool CheckNames(Session& session, const ParsedRow& parsed) {
  const NameFaults faults = FindNameFaults(parsed);
  if (faults.duplicate != 0) {
    session.console.WriteLine("DUPLICATE " + std::string(parsed.terms[faults.duplicate].name));
    return false;
  }
  if (faults.reserved != 0) {
    session.console.WriteLine("String " + std::string(parsed.terms[faults.reserved].name) +
                              " is reserved");
    return false;
  }
  return true;
}

void RefuseEquationNumber(Session& session) {
  session.console.WriteLine(Message("MORE THAN ", kMaxEquations, " EQUATIONS"));
}

// The problem as read so far: the tables the accepted rows stand in, and the index of the
// variable names known, kept up to date with variableNames.
struct ProblemSoFar {
  CoefficientTable& coefficients;
  VariableNames& variableNames;
  NameIndex variableIndex{};
  std::int16_t variableCount = 0;
  std::int16_t equationCount = 0;
};

// Enters the parsed row as the next equation, numbering new names after the known ones: true
// when entered, false (nothing changed, the message shown) when a 31st distinct variable would
// be needed. ReadEquations has made sure that there is room for the equation.
bool EnterRow(Session& session, const ParsedRow& parsed, ProblemSoFar& problem) {
  // First count the new names, so that a refused row changes nothing; the names of one row
  // are distinct (CheckNames), so every unknown name is one new variable.
  OneBased<int, kMaxRowTerms> columns;
  int newNames = 0;
  for (int k = 1; k <= parsed.termCount; ++k) {
    columns[k] = problem.variableIndex.Find(parsed.terms[k].key);
    if (columns[k] == 0) ++newNames;
  }
  if (problem.variableCount + newNames > kMaxVariables) {
    session.console.WriteLine(
        Message("ERROR: MORE THAN ", kMaxVariables, " VARIABLES IN THE PROBLEM"));
    return false;
  }
  const int equation = problem.equationCount + 1;
  for (int k = 1; k <= parsed.termCount; ++k) {
    int j = columns[k];
    if (j == 0) {
      ++problem.variableCount;
      j = problem.variableCount;
      SetName(problem.variableNames[j], parsed.terms[k].name);
      problem.variableIndex.Insert(parsed.terms[k].key, j);
    }
    problem.coefficients[equation][j] = parsed.coefficients[k];
  }
  problem.equationCount = static_cast<std::int16_t>(equation);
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

    const bool accepted = CheckEquationCharacters(session, row, read.length) &&
                          ParseTerms(session, row, read.length, parsed) &&
                          CheckNames(session, parsed) && EnterRow(session, parsed, problem);
    if (!accepted) {
      if (refused()) return result;
      continue;
    }
    blocks.rightHandSides[problem.equationCount] = parsed.rightHandSide;
    result.equationCount = problem.equationCount;
  }
}

}  // namespace solver
