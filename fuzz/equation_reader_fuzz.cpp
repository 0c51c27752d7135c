// Arbitrary bytes as an equation input file, through the row reader and the equation parser.
// Every problem is either read (as many equations as variables, at most 30) or refused with
// exactly one of the known messages as the last line, with the beeps that message carries.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "solver/equation_parser.h"
#include "solver/problem_tables.h"
#include "tests/support/forwarding_console.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"

namespace {

// Prints the broken rule and aborts, so the fuzzer keeps the input as a crash.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "equation_reader_fuzz: %s\n", what.c_str());
  std::abort();
}

using testing_support::FixedClock;
using testing_support::NoPrinter;

// Forwards everything to the screen model and keeps the written lines as written (before any
// wrapping at column 80), with a marker for each bell.
class Recorder final : public testing_support::ForwardingConsole {
 public:
  explicit Recorder(platform::ScreenModel& screen) : ForwardingConsole(screen), screen_(screen) {}

  // Holds either a bell, with an empty line, or one finished line. The order of the events is what
  // the beep checks at the end rely on.
  struct Event {
    bool bell = false;
    std::string line;
  };
  std::vector<Event> events;

  // Several writes may make up one line, so the text gathers here and becomes an event only at the
  // line end.
  void Write(std::string_view cp437) override {
    current_ += cp437;
    screen_.Write(cp437);
  }
  void WriteLineEnd() override {
    events.push_back({false, current_});
    current_.clear();
    screen_.WriteLineEnd();
  }
  // Leaves current_ alone: a bell rung in the middle of a line is recorded ahead of that line.
  void Bell() override {
    events.push_back({true, {}});
    screen_.Bell();
  }
  const std::string& Unfinished() const { return current_; }

 private:
  platform::ScreenModel& screen_;
  std::string current_;
};

bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}
// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail. StartsWith needs no such test, as substr stops at the end of the text.
bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The row label and ">" in front of every echoed file line: "ROW" and two or more digits, or
// as many blanks while a row is continued.
bool IsEcho(std::string_view line) {
  std::size_t i = 0;
  if (StartsWith(line, "ROW")) {
    i = 3;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    // "ROW07>" stops at i = 5 and passes; "ROW7>" stops at 4 and is refused. The blank label is
    // held to the same width of five.
    if (i < 5) return false;
  } else {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < 5) return false;
  }
  return i < line.size() && line[i] == '>';
}

bool IsNumber(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Where the single bell stands relative to the message line, or that there is none.
enum class Beeps { kAfter, kBefore, kNone };

// The kind of a known message, or false when the line is none of them.
bool Classify(std::string_view m, Beeps& beeps) {
  // Set before the tests so that the early returns below carry it. When the result is false, the
  // value means nothing.
  beeps = Beeps::kAfter;
  static const std::set<std::string_view> exact = {"MISSIGN OR MULTIPLE EQUAL TO (=) SIGN",
                                                   "RIGHT-HAND SIDE MISSING",
                                                   "LEFT-HAND SIDE MISSING",
                                                   "MORE THAN 30 VARIABLES ON A ROW",
                                                   "MISSING VARIABLE NAME",
                                                   "ERROR: MORE THAN 30 VARIABLES IN THE PROBLEM",
                                                   "MORE THAN 30 EQUATIONS",
                                                   "String END is reserved",
                                                   "String LOPPU is reserved",
                                                   "String INACCURACY is reserved"};
  if (exact.count(m)) return true;
  // The head has 18 characters, so size 19 means exactly one offending character behind it.
  if (StartsWith(m, "ILLEGAL CHARACTER ")) return m.size() == 19;
  if (StartsWith(m, "ILLEGAL REAL VALUE ")) return m.size() > 19;
  // The head has 10 characters, which leaves a name of 1 to 10, the longest name allowed.
  if (StartsWith(m, "DUPLICATE ")) return m.size() > 10 && m.size() <= 20;
  // The tail has 22 characters; the name in front needs at least 11 to be too long.
  if (EndsWith(m, " EXCEEDS 10 CHARACTERS")) return m.size() >= 11 + 22;
  if (StartsWith(m, "THE NUMBER OF EQUATIONS ") && EndsWith(m, " IS NOT THE SAME")) {
    // The head has 24 characters and the tail 16. With "2 AND VARIABLES 3" between them, n becomes
    // "2" and v "3". If head and tail share one blank, the count wraps around, substr takes the
    // rest, and the search for the gap fails.
    const std::string_view middle = m.substr(24, m.size() - 24 - 16);
    const std::size_t gap = middle.find(" AND VARIABLES ");
    if (gap == std::string_view::npos) return false;
    const std::string_view n = middle.substr(0, gap);
    const std::string_view v = middle.substr(gap + 15);
    beeps = Beeps::kBefore;
    // Equal numbers would contradict the message, so they count as an unknown message.
    return IsNumber(n) && IsNumber(v) && n != v;
  }
  beeps = Beeps::kNone;  // the row reader's own messages do not beep with file input in zolta
  return m == "PREMATURE END OF FILE FUZZ.TXT" ||
         m == "A ROW MUST NOT EXCEED 132 CHARACTERS, APPLY CONTINUATION MARK (& or *)" ||
         m == "MISPLACED CONTINUATION MARK (& or *)" ||
         m == "THE COMBINED ROW EXCEEDS 2047 CHARACTERS";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::ScreenModel screen;
  Recorder console(screen);
  FixedClock clock;
  NoPrinter printer;
  toolkit::Session session{console, clock, printer, toolkit::Real6()};

  platform::TextInput file =
      platform::TextInput::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  toolkit::RowRecall recall{};
  toolkit::RowSource source{&file, "FUZZ.TXT", &recall};
  const toolkit::RowReaderProfile profile = solver::ZoltaRowProfile([](toolkit::Session&) {});
  solver::CoefficientTable coefficients;
  solver::RightHandSides rightHandSides;
  solver::VariableNames names;
  solver::RowCoefficients rowCoefficients;
  std::int16_t count = -1;
  bool failed = false;
  solver::ClearProblemTables(coefficients, rightHandSides);
  try {
    const solver::EquationsRead read = solver::ReadEquations(
        session, profile, source, {coefficients, rightHandSides, names, rowCoefficients});
    count = read.equationCount;
    failed = read.status == solver::EquationsStatus::kFailed;
  } catch (const toolkit::ProgramExit&) {
    Fail("the program was ended");
  }

  if (!console.Unfinished().empty()) Fail("an unfinished line: " + console.Unfinished());
  int bells = 0;
  std::vector<std::size_t> messages;
  for (std::size_t i = 0; i < console.events.size(); ++i) {
    const Recorder::Event& e = console.events[i];
    if (e.bell) {
      ++bells;
    } else if (!IsEcho(e.line)) {
      messages.push_back(i);
    }
  }
  if (bells != screen.BellCount()) Fail("bells differ from the screen model");
  std::size_t transcriptBells = 0;
  for (char c : screen.Transcript()) transcriptBells += c == '\a' ? 1 : 0;
  // An echoed line may hold code 7 itself (the glyph of code page 437), so only "at least".
  if (transcriptBells < static_cast<std::size_t>(bells)) Fail("bells missing in the transcript");

  int variables = 0;
  while (variables < solver::kMaxVariables && !names[variables + 1].empty()) ++variables;
  if (count < 0 || count > solver::kMaxEquations) Fail("equation count out of range");

  if (!failed) {
    if (!messages.empty()) Fail("a message without a failure: " + console.events[messages[0]].line);
    if (bells != 0) Fail("a beep without a failure");
    if (variables != count) Fail("equations and variables differ without a failure");
    std::set<std::string> distinct;
    for (int j = 1; j <= variables; ++j) {
      const std::string& name = names[j].str();
      if (name.size() > 10 || name == "END" || name == "LOPPU" || name == "INACCURACY") {
        Fail("an accepted bad name: " + name);
      }
      distinct.insert(name);
    }
    if (distinct.size() != static_cast<std::size_t>(variables)) Fail("a variable twice");
    return 0;
  }

  if (messages.size() != 1)
    Fail("a failure needs exactly one message, got " + std::to_string(messages.size()));
  const std::size_t at = messages[0];
  const std::string& message = console.events[at].line;
  Beeps beeps = Beeps::kNone;
  if (!Classify(message, beeps)) Fail("an unknown message: " + message);
  const std::size_t last = console.events.size() - 1;
  switch (beeps) {
    case Beeps::kAfter:
      if (bells != 1 || at + 1 != last || !console.events[last].bell)
        Fail("no beep after: " + message);
      break;
    case Beeps::kBefore:
      if (bells != 1 || at != last || at == 0 || !console.events[at - 1].bell)
        Fail("no beep before: " + message);
      break;
    case Beeps::kNone:
      if (bells != 0 || at != last) Fail("a row reader message out of place: " + message);
      break;
  }
  return 0;
}
