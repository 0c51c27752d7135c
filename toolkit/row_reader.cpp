#include "toolkit/row_reader.h"

#include <string_view>
#include <utility>

#include "toolkit/io_error_report.h"
#include "toolkit/line_editor.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr std::size_t kMaxReadChars = 255;
constexpr std::size_t kMaxLineChars = 132;
constexpr std::int16_t kLastColumn = 79;

// 1-based position of the first occurrence of what in s, 0 when absent.
std::int16_t PositionOf(const CountedString& s, std::string_view what) {
  std::size_t at = s.view().find(what);
  return at == std::string_view::npos ? std::int16_t{0} : static_cast<std::int16_t>(at + 1);
}

CountedString RowLabel(std::int16_t rowNumber) {
  CountedString digits = IntText(rowNumber);
  if (rowNumber >= 0 && digits.size() < 2) digits = CountedString("0") + digits.view();
  return CountedString("ROW") + digits.view();
}

enum class BeepAt { kBefore, kAfter };

// One reading of a logical row; the state that every restart resets.
class RowReading {
 public:
  RowReading(Session& session, const RowReaderProfile& profile, RowSource& source, bool fromFile,
             std::int16_t rowNumber, RowBuffer& row)
      : session_(session),
        profile_(profile),
        source_(source),
        fromFile_(fromFile),
        rowNumber_(rowNumber),
        row_(row) {}

  SourceRow Run() {
    while (ReadRow() == Outcome::kRestart) {
    }
    return result_;
  }

 private:
  enum class Outcome { kDone, kRestart };

  // Ends the reading with status; a header found on the way stays with the result.
  Outcome Finish(RowStatus status) {
    result_.status = status;
    return Outcome::kDone;
  }

  Outcome ReadRow() {
    row_.chars.assign(static_cast<std::size_t>(profile_.capacity) + 1, ' ');
    length_ = 0;
    bool pending = false;
    int lineCounter = 0;
    const CountedString label = RowLabel(rowNumber_);

    for (;;) {
      if (fromFile_ && FileAtEnd()) {
        if (pending) {
          return Error("PREMATURE END OF FILE " + source_.fileName.str(), BeepAt::kAfter);
        }
        return Finish(RowStatus::kEnd);
      }
      const CountedString prompt =
          (pending ? CountedString(std::string(label.size(), ' ')) : label) + ">";
      if (fromFile_) session_.console.Write(prompt);
      if (lineCounter < kRecallSlots) ++lineCounter;

      CountedString line;
      if (fromFile_) {
        line = CountedString(source_.file->ReadLine(kMaxReadChars));
        StopOnReadFailure();
        session_.console.Write(line);
        session_.console.WriteLineEnd();
      } else {
        line = ReadKeyboardLine(prompt, lineCounter);
        if (profile_.helpRestartsRow && line.view() == "?") {
          profile_.helpRoutine(session_);
          return Outcome::kRestart;
        }
      }

      if (line.size() > kMaxLineChars) {
        return Error("A ROW MUST NOT EXCEED " + std::to_string(kMaxLineChars) +
                         " CHARACTERS, APPLY CONTINUATION MARK (& or *)",
                     BeepAt::kBefore);
      }
      if (profile_.captureHeader && rowNumber_ == 1 && line.size() >= 2 && line[0] == '!' &&
          line[1] == '!') {
        result_.header = CountedString(line.view().substr(2));
      }

      // The line is changed in place: each step takes it over and hands it back.
      line = profile_.dropAllBlanks ? SqueezeBlanks(std::move(line))
                                    : TrimTrailingBlanks(std::move(line));
      line = profile_.nordicLetters ? UpperCaseNordic(std::move(line))
                                    : UpperCaseAscii(std::move(line));

      const std::int16_t comment = PositionOf(line, "!");
      if (comment == 1) continue;
      if (comment > 1) {
        line.Truncate(static_cast<std::size_t>(comment - 1));
        line = TrimTrailingBlanks(std::move(line));
      }

      const std::int16_t keyword = MaxInt(PositionOf(line, "LOPPU"), PositionOf(line, "END"));
      if (keyword > 0 && OnlyBlanksBefore(line, keyword)) {
        // A pending continued row is dropped: the buffer holds no row.
        row_.chars.assign(row_.chars.size(), ' ');
        length_ = 0;
        return Finish(RowStatus::kEnd);
      }
      if (line.empty()) continue;

      const std::int16_t ampersand = PositionOf(line, "&");
      const std::int16_t asterisk = PositionOf(line, "*");
      std::int16_t mark = ampersand > 0 ? ampersand : asterisk;
      if (ampersand > 0 && asterisk > 0) mark = MinInt(ampersand, asterisk);
      if (mark > 0) {
        pending = true;
        if (static_cast<std::size_t>(mark) != line.size()) {
          return Error("MISPLACED CONTINUATION MARK (& or *)", BeepAt::kBefore);
        }
        if (mark == 1) continue;
        line.Truncate(static_cast<std::size_t>(mark - 1));
        line = TrimTrailingBlanks(std::move(line));
        line += profile_.jointText;
      }

      const int limit = profile_.capacity - 1;
      if (length_ + static_cast<int>(line.size()) > limit) {
        return Error("THE COMBINED ROW EXCEEDS " + std::to_string(limit) + " CHARACTERS",
                     BeepAt::kAfter);
      }
      row_.chars.replace(static_cast<std::size_t>(length_) + 1, line.size(), line.str());
      length_ = static_cast<std::int16_t>(length_ + static_cast<std::int16_t>(line.size()));
      if (mark == 0) {
        result_.length = length_;
        return Finish(RowStatus::kRow);
      }
    }
  }

  // Whether the input file is over; a read of it that failed ends the run.
  bool FileAtEnd() {
    if (source_.file == nullptr) return true;
    const bool atEnd = source_.file->AtEnd();
    StopOnReadFailure();
    return atEnd;
  }

  void StopOnReadFailure() {
    if (source_.file->Failed()) {
      StopOnIoError(session_, "READ", source_.fileName, source_.file->LastError());
    }
  }

  static bool OnlyBlanksBefore(const CountedString& line, std::int16_t position) {
    for (std::int16_t i = 1; i < position; ++i) {
      if (line[static_cast<std::size_t>(i - 1)] > 32) return false;
    }
    return true;
  }

  // One physical line through the line editor, with the abort protocol and, where the help
  // does not restart the row, the help request answered in place.
  CountedString ReadKeyboardLine(const CountedString& prompt, int lineCounter) {
    CountedString scratch;
    CountedString& slot = source_.recall != nullptr
                              ? (*source_.recall)[static_cast<std::size_t>(lineCounter - 1)]
                              : scratch;
    for (;;) {
      const EditedLine line = EDREADLN(session_, prompt, slot, kLastColumn);
      if (line.status == EditStatus::kAbortRequested) {
        ConfirmAbort(session_, session_.startTime);
        continue;
      }
      const CountedString& answer = line.text;
      if (!profile_.helpRestartsRow && answer.view() == "?") {
        profile_.helpRoutine(session_);
        continue;
      }
      slot = answer;
      return answer;
    }
  }

  // Writes a row error. A file error ends the reading; at the keyboard the row starts again.
  Outcome Error(const std::string& message, BeepAt beepAt) {
    const bool beep = !fromFile_ || profile_.beepOnFileErrors;
    // Without file beeps the keyboard beeps after every message.
    if (!profile_.beepOnFileErrors) beepAt = BeepAt::kAfter;
    if (beep && beepAt == BeepAt::kBefore) Beep(session_);
    session_.console.Write(message);
    session_.console.WriteLineEnd();
    if (beep && beepAt == BeepAt::kAfter) Beep(session_);
    if (fromFile_) return Finish(RowStatus::kFailed);
    return Outcome::kRestart;
  }

  Session& session_;
  const RowReaderProfile& profile_;
  RowSource& source_;
  const bool fromFile_;
  const std::int16_t rowNumber_;
  RowBuffer& row_;
  std::int16_t length_ = 0;  // the characters joined so far in this attempt
  SourceRow result_;
};

}  // namespace

SourceRow ReadSourceRow(Session& session, const RowReaderProfile& profile, RowSource& source,
                        bool fromFile, std::int16_t rowNumber, RowBuffer& row) {
  return RowReading(session, profile, source, fromFile, rowNumber, row).Run();
}

}  // namespace toolkit
