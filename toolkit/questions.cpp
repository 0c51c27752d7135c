// Yes/no and integer questions with "?" help, the abort confirmation, pauses and key reads.
#include "toolkit/questions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/console.h"
#include "toolkit/line_editor.h"
#include "toolkit/program_screen.h"

namespace toolkit {

namespace {

constexpr int kEsc = 27;

// Changes a to z only; every other byte, accented CP437 letters included, comes back as it is.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The capital in the prompt marks the choice that Enter takes. The letter must be upper case
// already: 'y' would fall to the last form, which shows no capital.
CountedString YesNoPrompt(const CountedString& question, char defaultLetter) {
  switch (defaultLetter) {
    case 'Y':
      return question + " (n,Y)? ";
    case 'N':
      return question + " (N,y)? ";
    default:
      return question + " (n,y)? ";
  }
}

// An empty reply takes the default letter; valid is exactly one letter Y or N, either case.
std::optional<bool> ParseYesNo(CountedString reply, char defaultLetter) {
  std::string text = reply.str();
  // Gives text[0] below a character to work on. A default other than Y or N fails the two tests,
  // so Enter is then refused like any wrong reply.
  if (text.empty()) text.assign(1, defaultLetter);
  text[0] = UpperAscii(text[0]);
  if (text == "Y") return true;
  if (text == "N") return false;
  return std::nullopt;
}

// The last line of a run that ends as a confirmed abort does, then the end of the program.
[[noreturn]] void EndRun(Session& session, platform::ExitStatus status) {
  session.console.WriteLineEnd();
  WriteEndOfRun(session);
  session.console.WriteLineEnd();
  EndProgram(status);
}

// The help of a question that has no help text of its own.
void ShowSelfExplanatory(Session& session) {
  session.console.SetTextColor(kHelpColor);
  session.console.Write("The item is self-explanatory.");
  session.console.WriteLineEnd();
  session.console.SetTextColor(kNormalColor);
}

}  // namespace

// Takes leading blanks, one optional sign, then decimal digits or "$" with hexadecimal ones. The
// result is the value with error position 0, or 0 with the position, counted from 1, of the
// character that stopped it. " -$1F" gives -31; "12x" fails at 3, and a trailing blank fails as
// any other non-digit does.
IntegerConversion ConvertInteger(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  // An empty or blank reply fails at its first position.
  if (i == n) return {0, 1};
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  // The index may equal the length when digits are missing: "-" alone fails at position 2, one
  // past its end.
  const auto failAt = [](std::size_t index) {
    return IntegerConversion{0, static_cast<int>(index) + 1};
  };
  std::int64_t magnitude = 0;
  if (i < n && text[i] == '$') {
    ++i;
    const std::size_t first = i;
    for (; i < n; ++i) {
      const char c = UpperAscii(text[i]);
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return failAt(i);
      }
      magnitude = magnitude * 16 + digit;
      // Tested after each digit, so the 64-bit magnitude cannot overflow. The size counts and not
      // the number of digits: leading zeros are free.
      if (magnitude > 0xFFFFFFFFLL) return failAt(i);
    }
    if (i == first) return failAt(i);
    // Eight hexadecimal digits are the 32 bits of a long integer, sign bit included.
    const auto bits = static_cast<std::uint32_t>(magnitude);
    // From $80000000 up the sign bit is set and 2^32 is taken off: $FFFFFFFF gives -1. A minus
    // sign in front is applied afterwards, so -$FFFFFFFF gives 1.
    std::int64_t value = bits >= 0x80000000U ? static_cast<std::int64_t>(bits) - 0x100000000LL
                                             : static_cast<std::int64_t>(bits);
    if (negative) value = -value;
    return {value, 0};
  }
  const std::size_t first = i;
  for (; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return failAt(i);
    magnitude = magnitude * 10 + (text[i] - '0');
    // The limit is tested before the sign is applied, so the decimal range is symmetric:
    // -2147483647 passes, while -2147483648 fails at its last digit.
    if (magnitude > 2147483647LL) return failAt(i);
  }
  if (i == first) return failAt(i);
  return {negative ? -magnitude : magnitude, 0};
}

EditedLine ReadAnswer(Session& session, const CountedString& prompt, const CountedString& recall) {
  for (;;) {
    EditedLine line = EDREADLN(session, prompt, recall, kLastColumn);
    if (line.status == EditStatus::kEntered) return line;
    ConfirmAbort(session);
  }
}

void WriteLines(Session& session, std::span<const std::string> lines) {
  for (const std::string& line : lines) session.console.WriteLine(line);
}

void WriteHelpLines(Session& session, std::span<const std::string> lines) {
  session.console.SetTextColor(kHelpColor);
  WriteLines(session, lines);
  session.console.SetTextColor(kNormalColor);
}

// The same question as AskYesNoWithHelp, with the help that it is self-explanatory.
bool AskYesNo(Session& session, const CountedString& question, char defaultLetter) {
  for (;;) {
    const YesNoReply reply = AskYesNoWithHelp(session, question, defaultLetter);
    if (reply != YesNoReply::kHelp) return reply == YesNoReply::kYes;
    ShowSelfExplanatory(session);
  }
}

YesNoReply AskYesNoWithHelp(Session& session, const CountedString& question, char defaultLetter) {
  const char letter = UpperAscii(defaultLetter);
  const CountedString prompt = YesNoPrompt(question, letter);
  for (;;) {
    const EditedLine line = ReadAnswer(session, prompt, "");
    const CountedString& reply = line.text;
    if (line.fitsField && reply == "?") return YesNoReply::kHelp;
    if (line.fitsField) {
      if (const std::optional<bool> yes = ParseYesNo(reply, letter)) {
        return *yes ? YesNoReply::kYes : YesNoReply::kNo;
      }
    }
    ShowYesNoHint(session, letter);
  }
}

void ShowYesNoHint(Session& session, char defaultLetter) {
  const char letter = UpperAscii(defaultLetter);
  Beep(session);
  session.console.Write("Type N or Y or ?");
  // Enter is offered only where a default exists; without one an empty reply would be refused.
  if (letter == 'N' || letter == 'Y') {
    session.console.Write(" or just press Enter (for the upper-case choice)");
  }
  session.console.WriteLineEnd();
}

IntegerReply AskInteger(Session& session, const CountedString& question, std::int16_t lower,
                        std::int16_t upper, const CountedString& defaultText,
                        CountedString& integerRecall) {
  const CountedString prompt = question + "? ";
  platform::Console& console = session.console;
  for (;;) {
    const EditedLine line = ReadAnswer(session, prompt, integerRecall);
    CountedString reply = line.text;
    if (line.fitsField && reply == "?") return {IntegerStatus::kHelp, 0};
    if (reply.empty()) reply = defaultText;
    integerRecall = reply;
    // A whole line longer than the field fails at the first character behind the field.
    const std::size_t field = kLastColumn - prompt.size();
    const IntegerConversion number = line.fitsField
                                         ? ConvertInteger(reply.view())
                                         : IntegerConversion{0, static_cast<int>(field) + 1};
    if (number.errorPosition != 0) {
      // The caret stands under the offending character of the reply behind the prompt.
      const std::size_t blanks =
          question.size() + 2 + static_cast<std::size_t>(number.errorPosition - 1);
      console.Write(std::string(blanks, ' ') + "^");
      console.WriteLineEnd();
      Beep(session);
      console.Write("ERROR IN INTEGER VALUE");
      console.WriteLineEnd();
      continue;
    }
    if (number.value < lower || number.value > upper) {
      Beep(session);
      console.Write("OUT OF BOUNDS");
      console.WriteLineEnd();
      continue;
    }
    return {IntegerStatus::kValue, static_cast<std::int16_t>(number.value)};
  }
}

void ConfirmAbort(Session& session) {
  platform::Console& console = session.console;
  console.WriteLineEnd();
  console.Write("You requested program abort");
  console.WriteLineEnd();
  console.Write("Press ESC to confirm, any other key to cancel");
  console.WriteLineEnd();
  FlushKeyboard(session);
  const int key = console.ReadKey();
  // The end of the input confirms: no key can cancel any more.
  if (key == kEsc || key == platform::kEndOfInput) EndRun(session, platform::ExitStatus::kNotDone);
  if (key == 0) console.ReadKey();  // the scan code of the extended key, discarded
}

void PressToContinue(Session& session) {
  if (!session.console.WaitsAtPauses()) return;
  FlushKeyboard(session);
  const CountedString prompt = CountedString("TO CONTINUE: PRESS ") + kEnterKeyPicture;
  if (EDREADLN(session, prompt, "", kLastColumn).status == EditStatus::kAbortRequested) {
    ConfirmAbort(session);
  }
}

// The line read is thrown away, but the end of the input still ends the run inside ReadPlainLine.
void PausePlain(Session& session, std::string_view prompt) {
  if (!session.console.WaitsAtPauses()) return;
  session.console.Write(prompt);
  (void)ReadPlainLine(session);
}

void FlushKeyboard(Session& session) { session.console.FlushKeyboard(); }

// Works without the line editor, so there is no abort confirmation. A "?" gets no help here: like
// any wrong reply it earns a beep and the prompt again.
bool AskYesNoPlain(Session& session, const CountedString& question, char defaultLetter) {
  const char letter = UpperAscii(defaultLetter);
  const CountedString prompt = YesNoPrompt(question, letter);
  for (;;) {
    session.console.Write(prompt.view());
    const CountedString reply = ReadPlainLine(session);
    if (const std::optional<bool> yes = ParseYesNo(reply, letter)) return *yes;
    Beep(session);
  }
}

void EndRunAsAborted(Session& session) { EndRun(session, session.inputEndStatus); }

// Callers never see kEndOfInput, as it ends the run here. An extended key arrives as 0, with its
// scan code left for the next call.
int ReadKey(Session& session) {
  const int key = session.console.ReadKey();
  if (key == platform::kEndOfInput) EndRunAsAborted(session);
  return key;
}

// An empty line is a valid result, distinct from the missing one that marks the end of the input.
// The length limit matches CountedString, so the conversion drops nothing.
CountedString ReadPlainLine(Session& session) {
  std::optional<std::string> line =
      session.console.ReadPlainLine(static_cast<int>(CountedString::kMaxLength));
  if (!line) EndRunAsAborted(session);
  return CountedString(*line);
}

}  // namespace toolkit
