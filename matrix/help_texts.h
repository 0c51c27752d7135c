// The help texts of praxen: the help at a row prompt, the hint shown before the keyboard input,
// and the fixed texts of its information screen.
#pragma once

#include <string>
#include <vector>

#include "toolkit/session.h"

namespace matrix {

// The help for a row ("?" at a row prompt).
void ShowMatrixHelp(toolkit::Session& session);
// The box shown before the matrices are typed at the keyboard.
void ShowHelpHint(toolkit::Session& session);

// The usage lines, and the information screen below the banner and the usage lines.
std::vector<std::string> UsageLines();
std::vector<std::string> InformationLines();

}  // namespace matrix
