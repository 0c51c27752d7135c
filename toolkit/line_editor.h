// The line editor EDREADLN and Beep.
#pragma once

#include <cstdint>

#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

// Writes the bell character to the console.
void Beep(Session& session);

// Edits one line after the prompt on the current row (see the key table of the editor).
// On Enter: ends the screen line, sets answer, aborted = false. On Ctrl-C: aborted = true,
// answer unchanged, no line end. A prompt that leaves no column ends the program.
// At the end of the input (stream mode) the run ends as after a confirmed abort.
void EDREADLN(Session& session, CountedString prompt, CountedString recall,
              std::int16_t lastColumn, CountedString& answer, bool& aborted);

}  // namespace toolkit
