// The choice of input and output of zolta: the input-source question, the input and output file
// names with their checks and messages.
#pragma once

#include "solver/run_state.h"
#include "toolkit/session.h"

namespace solver {

// Keyboard or a named file; updates inputFromFile and, for a file, inputFileName. False when
// the named file is not to be read (the reason has been shown).
[[nodiscard]] bool AskInputSource(toolkit::Session& session, RunState& state);

// Reads, checks and settles inputFileName (the full path as typed, or "nul" as typed). False
// when the file does not exist (after the "DIRECTORY" question).
[[nodiscard]] bool AskInputFileName(toolkit::Session& session, RunState& state);

// Sets outputToFile, outputToPrinter and, when it asks, outputFileName. Asks only when ask is
// true (the problem came from a file); otherwise the output is the screen. False when the
// named output is refused.
[[nodiscard]] bool AskOutputTarget(toolkit::Session& session, RunState& state, bool ask);

// Reads, checks and settles outputFileName. False for the input file's own name and for a
// declined overwrite.
[[nodiscard]] bool AskOutputFileName(toolkit::Session& session, RunState& state);

}  // namespace solver
