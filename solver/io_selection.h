// The choice of input and output of zolta: the input-source question, the input and output file
// names with their checks and messages.
#pragma once

#include "solver/run_state.h"
#include "toolkit/session.h"

namespace solver {

// Keyboard or a named file; updates inputFromFile and, for a file, inputFileName. Not ok when
// no file is to be read (the reason has been shown).
void AskInputSource(toolkit::Session& session, RunState& state, bool& ok);

// Reads, checks and settles inputFileName (the full path as typed, or "nul" as typed). Not ok
// when the file does not exist (after the "DIRECTORY" question).
void AskInputFileName(toolkit::Session& session, RunState& state, bool& ok);

// Sets outputToFile, outputToPrinter and, when it asks, outputFileName. Asks only when ask is
// true (the problem came from a file); otherwise the output is the screen.
void AskOutputTarget(toolkit::Session& session, RunState& state, bool ask, bool& ok);

// Reads, checks and settles outputFileName. Not ok for the input file's own name and for a
// declined overwrite.
void AskOutputFileName(toolkit::Session& session, RunState& state, bool& ok);

}  // namespace solver
