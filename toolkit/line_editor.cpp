// EDREADLN: one line typed and edited after a prompt on the current screen row.
#include "toolkit/line_editor.h"

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "toolkit/questions.h"

namespace toolkit {

namespace {

constexpr int kEnter = 13, kBackSpace = 8, kEsc = 27, kCtrlC = 3, kExtended = 0;
// Start scan line of the insert-mode cursor.
constexpr int kInsertStartLine = 3;
// The most characters of a whole line that are kept for editing; the rest are counted, for a
// line that long is too long for any answer.
constexpr std::size_t kWholeLineKept = 1024;

// The start line goes out with bit 5 cleared: that bit would hide the cursor.
void SetShape(platform::Console& console, int start, int end) {
  console.SetCursorShape({start & 0xDF, end});
}

// The state of one call.
class Editor {
 public:
  Editor(Session& session, const CountedString& prompt, const CountedString& recall, int lastColumn)
      : session_(session),
        console_(session.console),
        prompt_(prompt),
        recall_(recall),
        wholeLine_(session.console.ReadsWholeLines()),
        startColumn_(static_cast<int>(prompt.size()) + 1),
        screenLastColumn_(lastColumn),
        fieldCapacity_(static_cast<std::size_t>(std::max(lastColumn - startColumn_ + 1, 0))),
        lastColumn_(wholeLine_ ? startColumn_ + static_cast<int>(kWholeLineKept) - 1 : lastColumn),
        capacity_(wholeLine_ ? kWholeLineKept : fieldCapacity_) {}

  bool PromptFits() const { return startColumn_ <= screenLastColumn_; }

  // Edits until Enter (the text typed) or Ctrl-C (an abort request).
  EditedLine Run() {
    entryShape_ = console_.GetCursorShape();
    SetShape(console_, kInsertStartLine, entryShape_.end);
    console_.MoveToColumn(1);
    console_.Write(prompt_.view());
    cursor_ = startColumn_;
    for (;;) {
      console_.MoveToColumn(cursor_);
      const int key = NextKey();
      if (key == kEnter) break;
      if (key == kCtrlC) {
        RestoreEntryShape();
        return {EditStatus::kAbortRequested, CountedString()};
      }
      OnKey(key);
    }
    console_.WriteLineEnd();
    RestoreEntryShape();
    const std::size_t length = text_.size() + dropped_;
    return {EditStatus::kEntered, CountedString(text_.substr(0, CountedString::kMaxLength)), length,
            length <= fieldCapacity_};
  }

 private:
  int NextKey() {
    const int key = console_.ReadKey();
    if (key == platform::kEndOfInput) {
      RestoreEntryShape();
      EndRunAsAborted(session_);
    }
    return key;
  }

  void OnKey(int key) {
    if (key >= 32 && key <= 254) {
      Type(static_cast<char>(key));
    } else if (key == kBackSpace) {
      if (cursor_ > startColumn_) {
        text_.erase(Position() - 1, 1);
        Redraw();
        --cursor_;
      }
      lastEdit_ = text_;
    } else if (key == kEsc) {
      if (!lastEdit_.empty()) recall_ = text_;
      text_.clear();
      Redraw();
      cursor_ = startColumn_;
    } else if (key == kExtended) {
      // A lone 0 is ignored; the scan code follows at once when there is one.
      if (console_.KeyWaiting()) OnExtendedKey(NextKey());
    } else {
      Beep(session_);
    }
  }

  void OnExtendedKey(int scanCode) {
    namespace scan = platform::scan;
    const int textEnd = startColumn_ + static_cast<int>(text_.size());
    switch (scanCode) {
      case scan::kHome:
        cursor_ = startColumn_;
        break;
      case scan::kUp:
        if (recall_.empty()) {
          Beep(session_);
        } else {
          text_ = recall_.substr(0, capacity_);
          Redraw();
          cursor_ = startColumn_ + static_cast<int>(text_.size());
        }
        break;
      case scan::kLeft:
        if (cursor_ > startColumn_) --cursor_;
        break;
      case scan::kRight:
        if (cursor_ < lastColumn_ && cursor_ < textEnd) ++cursor_;
        break;
      case scan::kEnd:
        cursor_ = textEnd;
        break;
      case scan::kInsert:
        insertMode_ = !insertMode_;
        if (insertMode_) {
          SetShape(console_, kInsertStartLine, entryShape_.end);
        } else {
          RestoreEntryShape();
        }
        break;
      case scan::kDel:
        if (Position() < text_.size()) text_.erase(Position(), 1);
        Redraw();
        lastEdit_ = text_;
        break;
      default:
        Beep(session_);
        break;
    }
  }

  // A printable character at the cursor, inserted or overwriting; the text grows or keeps its
  // length, so rewriting it from the start column is enough.
  void Type(char c) {
    if (text_.size() >= capacity_) {
      if (wholeLine_) {
        ++dropped_;
      } else {
        Beep(session_);
      }
      return;
    }
    const std::size_t at = Position();
    ++cursor_;
    if (insertMode_) {
      text_.insert(at, 1, c);
    } else if (at < text_.size()) {
      text_[at] = c;
    } else {
      text_.push_back(c);
    }
    lastEdit_ = text_;
    console_.MoveToColumn(startColumn_);
    console_.Write(text_);
    drawnEnd_ = std::max(drawnEnd_, startColumn_ - 1 + static_cast<int>(text_.size()));
  }

  // Blanks columns 1..LastColumn (never column 80), and a whole line as far as it was drawn,
  // then the prompt and the text.
  void Redraw() {
    console_.MoveToColumn(1);
    console_.Write(
        std::string(static_cast<std::size_t>(std::max(screenLastColumn_, drawnEnd_)), ' '));
    console_.MoveToColumn(1);
    console_.Write(prompt_.view());
    console_.Write(text_);
    drawnEnd_ = std::max(drawnEnd_, startColumn_ - 1 + static_cast<int>(text_.size()));
  }

  void RestoreEntryShape() { SetShape(console_, entryShape_.start, entryShape_.end); }

  std::size_t Position() const { return static_cast<std::size_t>(cursor_ - startColumn_); }

  Session& session_;
  platform::Console& console_;
  const CountedString& prompt_;
  std::string recall_;
  const bool wholeLine_;
  const int startColumn_;
  const int screenLastColumn_;       // the caller's last column
  const std::size_t fieldCapacity_;  // what the field holds on the screen
  const int lastColumn_;             // for a whole line, as far as its kept text reaches
  const std::size_t capacity_;
  std::size_t dropped_ = 0;  // characters of a whole line beyond what is kept
  int drawnEnd_ = 0;         // the last column a whole line's text was drawn to
  std::string text_;
  std::string lastEdit_;
  int cursor_ = 1;
  bool insertMode_ = true;
  platform::CursorShape entryShape_{};
};

}  // namespace

void Beep(Session& session) { session.console.Bell(); }

EditedLine EDREADLN(Session& session, CountedString prompt, CountedString recall,
                    std::int16_t lastColumn) {
  // Column 80 is never written: writing there would move the cursor to the next row.
  const int last = std::min<int>(lastColumn, platform::kScreenColumns - 1);
  Editor editor(session, prompt, recall, last);
  if (!editor.PromptFits()) {
    session.console.Write("Out of range error during EDREADLN, Prompt too long");
    session.console.WriteLineEnd();
    Beep(session);
    EndProgram(platform::ExitStatus::kInternalError);
  }
  return editor.Run();
}

}  // namespace toolkit
