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

void WriteLine(Session& session, std::string_view text) {
  session.console.Write(text);
  session.console.WriteLineEnd();
}

// The stops for states that the row checks exclude: they cannot be reached by any input.
[[noreturn]] void InternalStop(Session& session, std::string_view message) {
  toolkit::Beep(session);
  WriteLine(session, message);
  session.ReleaseBlocks();
  toolkit::EndProgram(0);
}

// A to Z and the Nordic capitals Ä (142), Å (143), Ö (153).
constexpr bool IsNameLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || c == 142 || c == 143 || c == 153;
}

bool IsAllowed(unsigned char c) {
  // A table of all 256 codes: every character of every row is looked up.
  static constexpr std::array<bool, 256> kAllowed = [] {
    std::array<bool, 256> allowed{};
    for (std::size_t code = 0; code < allowed.size(); ++code) {
      const auto ch = static_cast<unsigned char>(code);
      allowed[code] = IsNameLetter(ch) || (ch >= '0' && ch <= '9') || ch == '.' || ch == '+' ||
                      ch == '-' || ch == '=';
    }
    return allowed;
  }();
  return kAllowed[c];
}

// OSARVIFN keeps the first 255 characters of a number text. Digits behind them cannot change
// a Real6 value, but anything else there would be dropped unseen and must refuse the text.
// kept: how many characters from first on the text holds.
bool HiddenTailIsDigits(const RowBuffer& row, int first, int last,
                        int kept = static_cast<int>(CountedString::kMaxLength)) {
  for (int i = first + kept; i <= last; ++i) {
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

// The numbers of up to N names (1 to N) by a hash of the name, so that a name is found without
// comparing it with every name before it. The names themselves stay in the caller's table.
template <int N>
class NameIndex {
 public:
  // The number of name in table, 0 when it has none.
  template <typename Table>
  int Find(const Table& table, const CountedString& name) const {
    for (std::size_t slot = Hash(name);; slot = (slot + 1) % kSlots) {
      const int number = slots_[slot];
      if (number == 0 || table[number] == name) return number;
    }
  }
  // Gives name (not yet in the index) its number.
  void Insert(const CountedString& name, int number) {
    std::size_t slot = Hash(name);
    while (slots_[slot] != 0) slot = (slot + 1) % kSlots;
    slots_[slot] = static_cast<std::int8_t>(number);
  }

 private:
  static constexpr std::size_t kSlots = 2 * N + 4;  // at most half full: short probe runs
  static std::size_t Hash(const CountedString& name) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name.view()) h = (h ^ c) * 16777619u;
    return h % kSlots;
  }
  std::int8_t slots_[kSlots] = {};
};

using VariableIndex = NameIndex<kMaxVariables>;

}  // namespace

void ClearProblemTables(CoefficientTable& coefficients, RightHandSides& rightHandSides) {
  for (int r = 1; r <= kMaxEquations; ++r) {
    for (int c = 1; c <= kMaxVariables; ++c) coefficients[r][c] = Real6();
    rightHandSides[r] = Real6();
  }
}

std::int16_t FindInRow(const CountedString& text, const RowBuffer& row, std::int16_t length) {
  const int n = static_cast<int>(text.size());
  if (n == 0) return 0;
  if (n == 1) {  // one character, the usual "=": a plain search
    const std::size_t held = row.chars.empty() ? 0 : row.chars.size() - 1;
    const std::size_t searched = std::min(static_cast<std::size_t>(std::max<int>(length, 0)), held);
    if (searched == 0) return 0;
    const void* found = std::memchr(row.chars.data() + 1, text[0], searched);
    if (found == nullptr) return 0;
    return static_cast<std::int16_t>(static_cast<const char*>(found) - row.chars.data());
  }
  for (int i = 1; i <= length - n + 1; ++i) {
    bool match = true;
    for (int k = 0; k < n && match; ++k) {
      match = row.At(i + k) == text[static_cast<std::size_t>(k)];
    }
    if (match) return static_cast<std::int16_t>(i);
  }
  return 0;
}

CountedString OSARVIFN(Session& session, const RowBuffer& row, int first, int last) {
  const int held = static_cast<int>(row.chars.size()) - 1;  // positions the buffer really has
  if (last < first || first < 1 || last > kRowBufferCapacity || last > held) {
    InternalStop(session, "Program error in OSARVIFN");
  }
  const int count = last - first + 1;
  const int kept = count > static_cast<int>(CountedString::kMaxLength)
                       ? static_cast<int>(CountedString::kMaxLength)
                       : count;
  return CountedString(std::string_view(row.chars).substr(static_cast<std::size_t>(first),
                                                          static_cast<std::size_t>(kept)));
}

void CheckEquationCharacters(Session& session, const RowBuffer& row, std::int16_t length,
                             bool& ok) {
  ok = false;
  int equals = 0;
  for (int i = 1; i <= length; ++i) {
    const unsigned char c = row.At(i);
    if (!IsAllowed(c)) {
      std::string text = "ILLEGAL CHARACTER ";
      text += static_cast<char>(c);
      WriteLine(session, text);
      return;
    }
    if (c == '=') ++equals;
  }
  if (equals != 1) {
    WriteLine(session, "MISSIGN OR MULTIPLE EQUAL TO (=) SIGN");
    return;
  }
  const std::int16_t p = FindInRow("=", row, length);
  if (p == length) {
    WriteLine(session, "RIGHT-HAND SIDE MISSING");
    return;
  }
  if (p == 1) {
    WriteLine(session, "LEFT-HAND SIDE MISSING");
    return;
  }
  ok = true;
}

void ParseEquationTerms(Session& session, const RowBuffer& row, std::int16_t length,
                        RowCoefficients& rowCoefficients, RowNames& rowNames,
                        std::int16_t& termCount, Real6& rightHandSide, bool& ok) {
  ok = false;
  termCount = 0;
  int s = (row.At(1) == '+' || row.At(1) == '-') ? 1 : 0;

  const int e = FindInRow("=", row, length);
  if (e < 1) InternalStop(session, "PROGRAM FAILURE");  // the character check guarantees one
  const CountedString rightText = OSARVIFN(session, row, e + 1, length);
  bool converted = false;
  toolkit::TextToReal6(rightText, rightHandSide, converted);
  if (!converted || !HiddenTailIsDigits(row, e + 1, length)) {
    WriteLine(session, "ILLEGAL REAL VALUE " + rightText.str());
    return;
  }

  // The "=" at e ends the left-hand side as an end mark there would: the row is read, not
  // copied and marked.
  for (;;) {
    if (termCount + 1 > kMaxRowTerms) {
      WriteLine(session, Message("MORE THAN ", kMaxRowTerms, " VARIABLES ON A ROW"));
      return;
    }
    int t = 0;
    for (int i = s + 1; i < e && t == 0; ++i) {
      const unsigned char c = row.At(i);
      if (c == '+' || c == '-' || c == kEndMark) t = i;
    }
    if (t == 0 && s < e) t = e;
    if (t == 0) InternalStop(session, "PROGRAM FAILURE");

    int n = 0;
    for (int i = s + 1; i <= t && n == 0; ++i) {
      if (IsNameLetter(row.At(i))) n = i;
    }
    if (n == 0) {
      WriteLine(session, "MISSING VARIABLE NAME");
      return;
    }

    CountedString coefficientText;
    if (s > 0) coefficientText += static_cast<char>(row.At(s));
    coefficientText +=
        (s + 1 < n ? OSARVIFN(session, row, s + 1, n - 1) : CountedString("1.0")).view();
    const int kept = static_cast<int>(CountedString::kMaxLength) - (s > 0 ? 1 : 0);
    Real6 coefficient;
    toolkit::TextToReal6(coefficientText, coefficient, converted);
    if (!converted || !HiddenTailIsDigits(row, s + 1, n - 1, kept)) {
      WriteLine(session, "ILLEGAL REAL VALUE " + coefficientText.str());
      return;
    }
    rowCoefficients[termCount + 1] = coefficient;

    const CountedString name = OSARVIFN(session, row, n, t - 1);
    if (name.size() > static_cast<std::size_t>(kMaxNameLength)) {
      WriteLine(session, Message(name.str() + " EXCEEDS ", kMaxNameLength, " CHARACTERS"));
      return;
    }
    rowNames[termCount + 1] = name;
    ++termCount;

    if (t == e || row.At(t) == kEndMark) break;
    s = t;
  }
  ok = true;
}

void CheckDuplicateNames(Session& session, const RowNames& rowNames, std::int16_t termCount,
                         bool& ok) {
  ok = true;
  // The name reported is that of the first term whose name comes again later in the row.
  NameIndex<kMaxRowTerms> firstTerms;
  int reported = 0;
  for (int j = 1; j <= termCount; ++j) {
    const int first = firstTerms.Find(rowNames, rowNames[j]);
    if (first == 0) {
      firstTerms.Insert(rowNames[j], j);
    } else if (reported == 0 || first < reported) {
      reported = first;
    }
  }
  if (reported != 0) {
    WriteLine(session, "DUPLICATE " + rowNames[reported].str());
    ok = false;
  }
}

void CheckReservedNames(Session& session, const RowNames& rowNames, std::int16_t termCount,
                        bool& ok) {
  ok = true;
  for (int i = 1; i <= termCount; ++i) {
    for (const char* reserved : kReservedNames) {
      if (rowNames[i].view() == reserved) {
        WriteLine(session, "String " + rowNames[i].str() + " is reserved");
        ok = false;
        return;
      }
    }
  }
}

namespace {

void RefuseEquationNumber(Session& session) {
  WriteLine(session, Message("MORE THAN ", kMaxEquations, " EQUATIONS"));
}

// EnterRowIntoProblem with the index of the names known so far, kept up to date.
void EnterRow(Session& session, std::int16_t equation, std::int16_t termCount,
              const RowCoefficients& rowCoefficients, const RowNames& rowNames,
              std::int16_t& variableCount, CoefficientTable& coefficients,
              VariableNames& variableNames, VariableIndex& index, bool& ok) {
  ok = false;
  if (equation < 1 || equation > kMaxEquations) {
    RefuseEquationNumber(session);
    return;
  }
  // First count the new names, so that a refused row changes nothing; the names of one row
  // are distinct (CheckDuplicateNames), so every unknown name is one new variable.
  OneBased<int, kMaxRowTerms> columns;
  int newNames = 0;
  for (int k = 1; k <= termCount; ++k) {
    columns[k] = index.Find(variableNames, rowNames[k]);
    if (columns[k] == 0) ++newNames;
  }
  if (variableCount + newNames > kMaxVariables) {
    WriteLine(session, Message("ERROR: MORE THAN ", kMaxVariables, " VARIABLES IN THE PROBLEM"));
    return;
  }
  for (int k = 1; k <= termCount; ++k) {
    int j = columns[k];
    if (j == 0) {
      ++variableCount;
      j = variableCount;
      variableNames[j] = rowNames[k];
      index.Insert(rowNames[k], j);
    }
    coefficients[equation][j] = rowCoefficients[k];
  }
  ok = true;
}

}  // namespace

void EnterRowIntoProblem(Session& session, std::int16_t equation, std::int16_t termCount,
                         const RowCoefficients& rowCoefficients, const RowNames& rowNames,
                         std::int16_t& variableCount, CoefficientTable& coefficients,
                         VariableNames& variableNames, bool& ok) {
  VariableIndex index;
  for (int j = 1; j <= variableCount && j <= kMaxVariables; ++j) {
    if (index.Find(variableNames, variableNames[j]) == 0) index.Insert(variableNames[j], j);
  }
  EnterRow(session, equation, termCount, rowCoefficients, rowNames, variableCount, coefficients,
           variableNames, index, ok);
}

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
                            toolkit::RowSource& source, bool inputFromFile,
                            const ProblemBlocks& blocks) {
  EquationsRead result;
  std::int16_t& equationCount = result.equationCount;
  std::int16_t variableCount = 0;
  VariableIndex index;
  toolkit::RowBuffer row;
  for (;;) {
    result.status = EquationsStatus::kRead;
    const toolkit::SourceRow read = toolkit::ReadSourceRow(
        session, profile, source, inputFromFile, static_cast<std::int16_t>(equationCount + 1), row);
    if (read.header) result.header = read.header;
    if (read.status == toolkit::RowStatus::kEnd) {
      if (variableCount != equationCount) {
        toolkit::Beep(session);
        result.status = EquationsStatus::kFailed;
        WriteLine(session, Message("THE NUMBER OF EQUATIONS ", equationCount,
                                   Message(" AND VARIABLES ", variableCount, " IS NOT THE SAME")));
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
    if (equationCount >= kMaxEquations) {
      RefuseEquationNumber(session);
      toolkit::Beep(session);
      result.status = EquationsStatus::kFailed;
      if (inputFromFile) return result;
      continue;
    }

    const std::int16_t length = read.length;
    bool ok = false;
    std::int16_t termCount = 0;
    Real6 rightHandSide;
    CheckEquationCharacters(session, row, length, ok);
    if (ok) {
      ParseEquationTerms(session, row, length, blocks.rowCoefficients, blocks.rowNames, termCount,
                         rightHandSide, ok);
    }
    if (ok) CheckDuplicateNames(session, blocks.rowNames, termCount, ok);
    if (ok) CheckReservedNames(session, blocks.rowNames, termCount, ok);
    if (ok) {
      EnterRow(session, static_cast<std::int16_t>(equationCount + 1), termCount,
               blocks.rowCoefficients, blocks.rowNames, variableCount, blocks.coefficients,
               blocks.variableNames, index, ok);
    }
    if (!ok) {
      toolkit::Beep(session);
      result.status = EquationsStatus::kFailed;
      if (inputFromFile) return result;
      continue;  // the same row number is asked for again
    }
    ++equationCount;
    blocks.rightHandSides[equationCount] = rightHandSide;
  }
}

}  // namespace solver
