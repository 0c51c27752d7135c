// Questions and confirmations: yes/no and integer questions, the abort confirmation, pauses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "toolkit/counted_string.h"
#include "toolkit/line_editor.h"
#include "toolkit/session.h"

namespace toolkit {

inline constexpr int kNormalColor = 14;  // yellow
inline constexpr int kHelpColor = 11;    // light cyan
inline constexpr int kBackground = 0;

// The picture of the Enter key in the pause prompts.
inline constexpr const char* kEnterKeyPicture = "\xAE\xCD\xBC";

// Writes the lines, each ended.
void WriteLines(Session& session, std::span<const std::string> lines);
// Writes the lines in the help colour, each ended, then sets the normal colour again.
void WriteHelpLines(Session& session, std::span<const std::string> lines);

// One answer entered through the line editor up to kLastColumn (see EditedLine for a whole
// line longer than the field); an abort request is confirmed there (ConfirmAbort) or, when
// cancelled, the same question is asked again.
[[nodiscard]] EditedLine ReadAnswer(Session& session, const CountedString& prompt,
                                    const CountedString& recall);

// The answer to a yes/no question: true for yes. An empty reply takes the default letter; "?"
// shows that the question is self-explanatory and asks again.
[[nodiscard]] bool AskYesNo(Session& session, const CountedString& question, char defaultLetter);

// A reply to a question that offers its own help: yes, no, or "?" (the caller shows the help).
enum class YesNoReply { kNo, kYes, kHelp };
[[nodiscard]] YesNoReply AskYesNoWithHelp(Session& session, const CountedString& question,
                                          char defaultLetter);
void ShowYesNoHint(Session& session, char defaultLetter);

// An integer within the bounds, or "?" (the caller shows the help).
enum class IntegerStatus { kValue, kHelp };
struct IntegerReply {
  IntegerStatus status = IntegerStatus::kHelp;
  std::int16_t value = 0;  // within the bounds with kValue; 0 with kHelp
  friend bool operator==(const IntegerReply&, const IntegerReply&) = default;
};
// integerRecall is the program's IntegerRecall; an empty reply takes defaultText.
[[nodiscard]] IntegerReply AskInteger(Session& session, const CountedString& question,
                                      std::int16_t lower, std::int16_t upper,
                                      const CountedString& defaultText,
                                      CountedString& integerRecall);
// The conversion of an integer reply: leading blanks, an optional sign, then decimal digits
// (magnitude at most 2147483647) or "$" and hexadecimal digits (at most 32 bits), nothing
// after. errorPosition is 0 on success, else the 1-based position of the first character that
// cannot be taken (1 for an empty or blank text).
struct IntegerConversion {
  std::int64_t value = 0;
  int errorPosition = 0;
};
IntegerConversion ConvertInteger(std::string_view text);

// The confirmation of an abort request (Ctrl-C in the line editor): returns only when the user
// cancels; Esc or the end of the input ends the run (the elapsed time counted from the
// session's start time).
void ConfirmAbort(Session& session);
// The pauses return at once where the console does not wait at pauses (stream mode).
void PressToContinue(Session& session);
// A plain pause: writes the prompt and reads one line of standard input, which is discarded.
void PausePlain(Session& session, std::string_view prompt);
void FlushKeyboard(Session& session);
// A plain yes/no question through a plain line read, without help or abort path: true for yes.
[[nodiscard]] bool AskYesNoPlain(Session& session, const CountedString& question,
                                 char defaultLetter);

// The end of a run as after a confirmed abort: ends the line, writes the date and elapsed-time
// line and ends the program with the session's inputEndStatus. Used when the input ends
// (stream mode) where a key or a line is awaited.
[[noreturn]] void EndRunAsAborted(Session& session);

// The console's key and plain line reads, with the end of the input ending the run.
int ReadKey(Session& session);
CountedString ReadPlainLine(Session& session);

}  // namespace toolkit
