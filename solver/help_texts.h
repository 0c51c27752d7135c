// The help texts of zolta's dialogue and the fixed texts of its information screen.
#pragma once

#include <string>
#include <vector>

#include "toolkit/session.h"

namespace solver {

// "Line editing: ..." closes every help text that is answered at an edited prompt.
extern const char* const kLineEditingHint;

// The example of acceptable input, as the information screen and the input-source help show it.
std::vector<std::string> ExampleInputLines();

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

// The lines of each text, for the tests and the manual.
std::vector<std::string> InputSourceHelpLines();
std::vector<std::string> InputFileNameHelpLines();
std::vector<std::string> OutputHelpLines();
std::vector<std::string> EquationHelpLines();
std::vector<std::string> MarginHelpLines();
std::vector<std::string> HelpBoxLines();
// The information screen below the banner and the usage lines.
std::vector<std::string> InformationLines();
std::vector<std::string> UsageLines();

}  // namespace solver
