#include "toolkit/row_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <iterator>
#include <span>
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

// 1-based position of the first occurrence of what in s, 0 when absent.
std::int16_t PositionOf(std::string_view s, std::string_view what) {
  std::size_t at = s.find(what);
  return at == std::string_view::npos ? std::int16_t{0} : static_cast<std::int16_t>(at + 1);
}

// The end keyword: p := MaxInt(position of the first "LOPPU", of the first "END"); the text
// ends when p > 0 and every character before p is a blank (code 32 or less). A keyword has a
// character above 32 at p, so that holds just where p is the line's first such character: the
// line begins, behind its blanks, with one keyword, and the other is not in it. Most lines are
// settled by their first character.
bool IsEndRow(std::string_view line) {
  const auto first = std::find_if(line.begin(), line.end(),
                                  [](char c) { return static_cast<unsigned char>(c) > 32; });
  const std::string_view rest = line.substr(static_cast<std::size_t>(first - line.begin()));
  if (rest.starts_with("END")) return PositionOf(line, "LOPPU") == 0;
  if (rest.starts_with("LOPPU")) return PositionOf(line, "END") == 0;
  return false;
}

// The prompts of a row: its label and ">" ("ROW01>"), and as many blanks and ">" for the lines
// that continue it. Made once a row, in place.
class RowPrompts {
 public:
  explicit RowPrompts(std::int16_t rowNumber) {
    char digits[8];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), rowNumber).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    std::string_view label = "ROW";
    label.copy(label_.data(), label.size());
    size_ = label.size();
    if (rowNumber >= 0 && count < 2) label_[size_++] = '0';
    std::copy_n(digits, count, label_.data() + size_);
    size_ += count;
    label_[size_++] = '>';
    blanks_.fill(' ');
    blanks_[size_ - 1] = '>';
  }
  static constexpr std::size_t kRoom = 16;
  // The prompt's characters and some behind it, to be copied as one block.
  const char* Room(bool continued) const { return continued ? blanks_.data() : label_.data(); }
  std::string_view Prompt(bool continued) const {
    return {continued ? blanks_.data() : label_.data(), size_};
  }

 private:
  // "ROW", at most six characters of an int16_t, ">"; room to copy all of it at once.
  std::array<char, kRoom> label_{}, blanks_{};
  std::size_t size_ = 0;
};

// Which byte of a word (in memory order) holds the lowest bit set in bits (not 0).
std::size_t ByteOfLowestBit(std::uint64_t bits) {
  const auto byte = static_cast<std::size_t>(std::countr_zero(bits)) / 8;
  return std::endian::native == std::endian::little ? byte : 7 - byte;
}

// Where the first "!", "&" and "*" of a line stand (from 0; npos where absent).
struct LineMarks {
  static constexpr std::size_t npos = std::string_view::npos;
  std::size_t comment = npos, ampersand = npos, asterisk = npos;
};

// One physical line as the steps change it, in place: at most 255 characters.
class LineText {
 public:
  // The line with its blanks gone (all of them, or the trailing ones) and upper-cased, as the
  // profile says.
  static LineText Normalised(std::string_view read, const RowReaderProfile& profile) {
    LineText line;
    const std::string_view kept = read.substr(0, CountedString::kMaxLength);
    if (profile.dropAllBlanks) {
      line.size_ = SqueezeUpperCase(kept, line.chars_, profile.nordicLetters);
      line.ClearRoom();
      return line;
    }
    line.size_ = TrimTrailingBlanks(std::span<const char>(kept));
    kept.copy(line.chars_.data(), line.size_);
    if (profile.nordicLetters) {
      UpperCaseNordic(line.chars());
    } else {
      UpperCaseAscii(line.chars());
    }
    line.ClearRoom();
    return line;
  }
  std::string_view view() const { return {chars_.data(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<char> chars() { return {chars_.data(), size_}; }
  void Truncate(std::size_t length) { size_ = std::min(size_, length); }
  // Appending stops silently at 255 characters, as on a CountedString.
  void Append(std::string_view more) {
    const std::size_t n = std::min(more.size(), CountedString::kMaxLength - size_);
    more.copy(chars_.data() + size_, n);
    size_ += n;
  }

  // The marks, looked for eight characters at a time: most words hold none of the codes from
  // "!" (33) to "*" (42), and in one that does only those are looked at.
  LineMarks Marks() const {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighBits = kOnes * 0x80;
    LineMarks marks;
    for (std::size_t i = 0; i < size_; i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, chars_.data() + i, sizeof word);  // the room behind the line is 0
      // The high bit of each byte from 33 to 42 (exact in every byte: nothing borrows).
      const std::uint64_t low = word | kHighBits;
      std::uint64_t inRange = (low - kOnes * '!') & ~(low - kOnes * ('*' + 1)) & ~word & kHighBits;
      for (; inRange != 0; inRange &= inRange - 1) {
        const std::size_t k = i + ByteOfLowestBit(inRange);
        const char c = chars_[k];
        if (c == '!') marks.comment = std::min(marks.comment, k);
        if (c == '&') marks.ampersand = std::min(marks.ampersand, k);
        if (c == '*') marks.asterisk = std::min(marks.asterisk, k);
      }
    }
    return marks;
  }

 private:
  LineText() = default;

  // Sets the eight characters behind the line to 0, so that a word read at any of its
  // characters is known.
  void ClearRoom() { std::memset(chars_.data() + size_, 0, 8); }

  // Only the first size_ are the line's; eight more make room to read a word at any of them.
  std::array<char, CountedString::kMaxLength + 8> chars_;
  std::size_t size_ = 0;
};

enum class BeepAt { kBefore, kAfter };

// One reading of a logical row; the state that every restart resets.
class RowReading {
 public:
  RowReading(Session& session, const RowReaderProfile& profile, RowSource& source,
             std::int16_t rowNumber, RowBuffer& row)
      : session_(session),
        profile_(profile),
        source_(source),
        fromFile_(source.FromFile()),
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
    BlankRow();
    length_ = 0;
    bool pending = false;
    int lineCounter = 0;
    const RowPrompts prompts(rowNumber_);

    for (;;) {
      if (fromFile_ && FileAtEnd()) {
        if (pending) {
          return Error("PREMATURE END OF FILE " + source_.fileName.str(), BeepAt::kAfter);
        }
        return Finish(RowStatus::kEnd);
      }
      const std::string_view prompt = prompts.Prompt(pending);
      if (lineCounter < kRecallSlots) ++lineCounter;

      std::optional<CountedString> typed;
      std::string_view read;  // the line as read
      if (fromFile_) {
        read = source_.file->ReadLineView(kMaxReadChars);
        if (source_.file->Failed()) session_.console.Write(prompt);
        StopOnReadFailure();
        EchoLine(prompts, pending, read, source_.file->LastLinePrintable());
      } else {
        typed = ReadKeyboardLine(CountedString(prompt), lineCounter);
        read = typed->view();
        if (profile_.helpRestartsRow && read == "?") {
          profile_.helpRoutine(session_);
          return Outcome::kRestart;
        }
      }

      if (read.size() > kMaxLineChars) {
        return Error("A ROW MUST NOT EXCEED " + std::to_string(kMaxLineChars) +
                         " CHARACTERS, APPLY CONTINUATION MARK (& or *)",
                     BeepAt::kBefore);
      }
      if (profile_.captureHeader && rowNumber_ == 1 && read.starts_with("!!")) {
        result_.header = CountedString(read.substr(2));
      }

      // The blanks go on the way in: all of them, or the trailing ones.
      LineText line = LineText::Normalised(read, profile_);
      LineMarks marks = line.Marks();

      if (marks.comment == 0) continue;
      if (marks.comment != LineMarks::npos) {
        line.Truncate(marks.comment);
        line.Truncate(TrimTrailingBlanks(line.chars()));
        // The marks behind the comment are gone with it.
        if (marks.ampersand > marks.comment) marks.ampersand = LineMarks::npos;
        if (marks.asterisk > marks.comment) marks.asterisk = LineMarks::npos;
      }

      if (IsEndRow(line.view())) {
        // A pending continued row is dropped: the buffer holds no row.
        BlankRow();
        length_ = 0;
        return Finish(RowStatus::kEnd);
      }
      if (line.empty()) continue;

      // The first of the marks (positions from 1; 0 for none).
      const std::size_t first = std::min(marks.ampersand, marks.asterisk);
      const std::size_t mark = first == LineMarks::npos ? 0 : first + 1;
      if (mark > 0) {
        pending = true;
        if (mark != line.size()) {
          return Error("MISPLACED CONTINUATION MARK (& or *)", BeepAt::kBefore);
        }
        if (mark == 1) continue;
        line.Truncate(mark - 1);
        line.Truncate(TrimTrailingBlanks(line.chars()));
        line.Append(profile_.jointText);
      }

      const int limit = profile_.capacity - 1;
      if (length_ + static_cast<int>(line.size()) > limit) {
        return Error("THE COMBINED ROW EXCEEDS " + std::to_string(limit) + " CHARACTERS",
                     BeepAt::kAfter);
      }
      line.view().copy(row_.chars.data() + length_ + 1, line.size());
      length_ = static_cast<std::int16_t>(length_ + static_cast<std::int16_t>(line.size()));
      row_.used = length_;
      if (mark == 0) {
        result_.length = length_;
        return Finish(RowStatus::kRow);
      }
    }
  }

  // Blanks the buffer behind position 0: the whole of it when it is new (or of another size),
  // otherwise only the positions a row was written to since it was last blanked.
  void BlankRow() {
    const auto size = static_cast<std::size_t>(profile_.capacity) + 1;
    if (row_.chars.size() != size) {
      row_.chars.assign(size, ' ');
    } else {
      std::fill_n(row_.chars.begin() + 1, row_.used, ' ');
    }
    row_.used = 0;
  }

  // Shows the prompt and the line behind it as one line of the screen; a printable line (the
  // prompt always is) is not looked at again.
  void EchoLine(const RowPrompts& prompts, bool continued, std::string_view read, bool printable) {
    std::array<char, RowPrompts::kRoom + kMaxReadChars> text;
    const std::string_view prompt = prompts.Prompt(continued);
    std::memcpy(text.data(), prompts.Room(continued), RowPrompts::kRoom);
    const std::size_t size = std::min(read.size(), kMaxReadChars);
    read.copy(text.data() + prompt.size(), size);
    const std::string_view line(text.data(), prompt.size() + size);
    if (printable) {
      session_.console.WritePrintableLine(line);
    } else {
      session_.console.WriteLine(line);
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
        ConfirmAbort(session_);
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
    session_.console.WriteLine(message);
    if (beep && beepAt == BeepAt::kAfter) Beep(session_);
    if (fromFile_) return Finish(RowStatus::kFailed);
    return Outcome::kRestart;
  }

  Session& session_;
  const RowReaderProfile& profile_;
  RowSource& source_;
  const bool fromFile_;  // the source's file, read once for the whole row
  const std::int16_t rowNumber_;
  RowBuffer& row_;
  std::int16_t length_ = 0;  // the characters joined so far in this attempt
  SourceRow result_;
};

}  // namespace

SourceRow ReadSourceRow(Session& session, const RowReaderProfile& profile, RowSource& source,
                        std::int16_t rowNumber, RowBuffer& row) {
  return RowReading(session, profile, source, rowNumber, row).Run();
}

}  // namespace toolkit
