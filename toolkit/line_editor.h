// The line editor EDREADLN and Beep.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

// Writes the bell character to the console.
void Beep(Session& session);

// The key table of the editor (key codes as the console delivers them; extended keys are 0 and
// then their scan code). The text starts empty, in insert mode, and holds at most
// lastColumn - prompt length characters; "redraw" blanks columns 1..lastColumn and writes the
// prompt and the text again (column 80 is never written).
//
//   Key          Code     Action
//   printable    32..254  Full text: beep. Else inserted (insert mode) or put over the character
//                         at the cursor (overwrite mode, appended behind the end); cursor right.
//   Enter        13       Ends the line: line end, the text entered, entry cursor shape back.
//   BackSpace    8        Removes the character left of the cursor and redraws; none at the start.
//   Esc          27       Clears the text; after an edit the text cleared becomes the recall text.
//   Ctrl-C       3        Returns at once with an abort request, no line end.
//   Home         0 71     Cursor to the first column of the answer.
//   Up           0 72     Empty recall text: beep. Else the recall text (cut to the capacity)
//                         replaces the text, cursor behind it.
//   Left         0 75     Cursor one left, not before the answer.
//   Right        0 77     Cursor one right, not behind the text nor beyond lastColumn.
//   End          0 79     Cursor behind the text (lastColumn + 1 when the text is full).
//   Insert       0 82     Flips insert and overwrite mode; insert mode shows its own cursor.
//   Del          0 83     Removes the character under the cursor (none behind the end); redraws.
//   a lone 0              Ignored when no second code is waiting.
//   any other             Beep (PgUp 0 73 and the other extended keys, codes 1..31, 255).
// In terminal mode the console delivers Ctrl-A, Ctrl-E, Ctrl-B and Ctrl-F as Home, End, Left
// and Right.
//
// How an edit ended: Enter, or Ctrl-C as a request to abort the program (the caller confirms
// it with ConfirmAbort).
enum class EditStatus { kEntered, kAbortRequested };

struct EditedLine {
  EditStatus status = EditStatus::kEntered;
  CountedString text;  // the text entered (its first 255 characters); empty with kAbortRequested
  // Where a console takes an answer as a whole line (stream mode): the line's length, which
  // may pass the field and the 255 of a text, and whether it fits the field (lastColumn minus
  // the prompt). At the screen the text always fits.
  std::size_t length = 0;
  bool fitsField = true;
};

// The last column of the answers to the questions and of the rows typed at the keyboard: column
// 80 is never written, so that the cursor never leaves the row.
inline constexpr std::int16_t kLastColumn = 79;

// The line of the help texts that names the editing keys: it closes every help that is
// answered at an edited prompt.
inline constexpr const char* kLineEditingHint =
    "Line editing: Keys BackSpace, Del, CrLf, CrRg, PgUp, Home, End, Insert, and Esc";

// Edits one line after the prompt on the current row (see the key table above). Enter ends the
// screen line; Ctrl-C leaves the cursor on it. A prompt that leaves no column ends the program.
// Where the console reads whole lines, the text is not bounded by the field: a full text beeps
// no more, and the caller judges the length (see EditedLine).
// At the end of the input (stream mode) the run ends as after a confirmed abort.
[[nodiscard]] EditedLine EDREADLN(Session& session, CountedString prompt, CountedString recall,
                                  std::int16_t lastColumn);

}  // namespace toolkit
