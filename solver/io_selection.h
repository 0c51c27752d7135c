// The choice of input and output of zolta: the input-source question, the input and output file
// names with their checks and messages.
#pragma once

#include <optional>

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

// The names of the command line (zolta INPUT [OUTPUT]), taken as the answers to the name
// questions would be, with the same checks and messages but never asked again. typed is the
// name as the screen shows it, hostSpelling the argument's own bytes.

// Whether a name passes CheckFileName (nothing is written).
[[nodiscard]] bool IsAcceptableFileName(const toolkit::CountedString& typed);
// Settles inputFileName; false after the refusal or the NOT FOUND line.
[[nodiscard]] bool TakeInputFileName(toolkit::Session& session, RunState& state,
                                     const toolkit::CountedString& typed,
                                     const toolkit::CountedString& hostSpelling);
// Settles the output as AskOutputTarget does (empty typed: the screen); false when refused,
// for the input's own name and for a declined overwrite.
[[nodiscard]] bool TakeOutputTarget(toolkit::Session& session, RunState& state,
                                    const toolkit::CountedString& typed,
                                    const std::optional<toolkit::CountedString>& hostSpelling);

}  // namespace solver
