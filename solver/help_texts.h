// The help texts of zolta's dialogue and the fixed texts of its information screen.
#pragma once

#include <string>
#include <vector>

#include "toolkit/session.h"

namespace solver {

// Help for "?" at the input-source question.
void InputSourceHelp(toolkit::Session& session);
// Help for "?" at the input-file-name prompt.
void InputFileNameHelp(toolkit::Session& session);
// Help for "?" at the output-file-name prompt.
void OutputHelp(toolkit::Session& session);
// Help for "?" at a row prompt: the row reader's help routine.
void EquationHelp(toolkit::Session& session);
// Help for "?" at the left-margin question.
void MarginHelp(toolkit::Session& session);
// The box shown once at start-up.
void ShowHelpBox(toolkit::Session& session);

// The information screen below the banner and the usage lines.
std::vector<std::string> InformationLines();
std::vector<std::string> UsageLines();

}  // namespace solver
