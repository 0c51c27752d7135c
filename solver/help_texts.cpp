#include "solver/help_texts.h"

#include "toolkit/line_editor.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace solver {

namespace {

// Code page 437 line characters of the pointers in the equation help.
constexpr char kVertical = '\xB3';
constexpr char kBottomLeft = '\xC0';

// The help texts are the program's own, kept character for character ("availabe", "righ-hand",
// "preceeding" among them) because users and scripts match them.

using toolkit::kLineEditingHint;

// The example of acceptable input, as the information screen and the input-source help show it.
std::vector<std::string> ExampleInputLines() {
  return {
      "An example of acceptable input to ZOLTA:",
      "  !Exclamation marks can be used for comments",
      "   X + 2Y +  Z = 13     !The first equation",
      "             Z =  5",
      "  -X +  Y +  Z =  8",
      "  END                   !To denote the end",
  };
}

std::vector<std::string> InputSourceHelpLines() {
  std::vector<std::string> lines = {
      "Input can be given from the keyboard, or can be read from a file.",
      "If you answer N(o), input is taken from the keyboard, else you will be asked",
      "for the name of the input file. (If you want to give the data from a file you",
      "must, of course, first prepare the file e.g. using some editor.)",
  };
  for (const std::string& line : ExampleInputLines()) lines.push_back(line);
  lines.push_back("A first-line comment preceded by double exclamation marks !! will be used as a");
  lines.push_back("header for each page, if output is directed to a file.");
  lines.push_back("If you just press enter at a No/Yes question (n,Y), the upper-case option will");
  lines.push_back("be selected.");
  lines.push_back(kLineEditingHint);
  return lines;
}

std::vector<std::string> InputFileNameHelpLines() {
  return {
      "Give the name of the file where you have your simultaneous linear equations.",
      kLineEditingHint,
  };
}

// AskOutputFileName carries out what is promised here: an empty answer becomes "con", and PRN is
// recognised in either letter case.
std::vector<std::string> OutputHelpLines() {
  return {
      "Output can be directed to the screen or to a file.",
      "To direct the output to a file, write the name of the file.",
      "To direct the output to the screen, just press enter, or use CON as the output",
      "file name.",
      "You can also direct the output directly to a printer by giving PRN as the file",
      "name, but then your printer must have been configured correctly. For details",
      "see your MS-DOS and Printer manuals.",
      kLineEditingHint,
  };
}

std::vector<std::string> EquationHelpLines() {
  const std::string pad(11, ' ');
  std::string pointers = pad;  // under the coefficient 2, the name Z and the 8
  pointers += kVertical;
  pointers += kVertical;
  pointers += "   ";
  pointers += kBottomLeft;
  pointers += " righ-hand side";
  std::string name = pad;
  name += kVertical;
  name += kBottomLeft;
  name += " variable name";
  std::vector<std::string> lines = {
      "Give one equation. E.g.",
      "  -X + Y + 2Z = 8",
      pointers,
      name,
      pad + "coefficient",
      "It is possible to continue a line by ending it with ampersand &, e.g.",
      " -X + Y &",
      " + 2Z = 8",
  };
  for (const std::string& line : toolkit::BoxLines(" After the last equation write END ")) {
    lines.push_back(line);
  }
  lines.push_back(kLineEditingHint);
  return lines;
}

std::vector<std::string> MarginHelpLines() {
  return {
      "You have chosen to direct the output to the printer, and you now have the",
      "choice of the left margin, i.e. the number of blanks preceeding each line of",
      "output. The range is from 0 to 20 blanks. If you just press enter, the default",
      "zero, that is no margin, will be selected.",
      kLineEditingHint,
  };
}

}  // namespace

std::vector<std::string> UsageLines() { return {"", "Usage: ZOLTA", "   or: ZOLTA ?"}; }

std::vector<std::string> InformationLines() {
  // The 30 * 30 is plain text and has to follow kMaxEquations and kMaxVariables if they change.
  std::vector<std::string> lines = {
      "",
      "Solves simultaneous equations.",
      "",
      "The maximum capacity of the program is 30 * 30.",
      "",
      "You give your problem as equations from file or keyboard. The program",
      "will ask for your choices of the options availabe.",
      "",
  };
  for (const std::string& line : ExampleInputLines()) lines.push_back(line);
  lines.push_back("");
  lines.push_back("The program has a built-in help system, which can be invoked by ? at each");
  lines.push_back("interactive question.");
  return lines;
}

void InputSourceHelp(toolkit::Session& session) {
  toolkit::WriteHelpLines(session, InputSourceHelpLines());
}
void InputFileNameHelp(toolkit::Session& session) {
  toolkit::WriteHelpLines(session, InputFileNameHelpLines());
}
void OutputHelp(toolkit::Session& session) { toolkit::WriteHelpLines(session, OutputHelpLines()); }
void EquationHelp(toolkit::Session& session) {
  toolkit::WriteHelpLines(session, EquationHelpLines());
}
void MarginHelp(toolkit::Session& session) { toolkit::WriteHelpLines(session, MarginHelpLines()); }
void ShowHelpBox(toolkit::Session& session) {
  toolkit::WriteHelpLines(session,
                          toolkit::BoxLines(" Enter ? for information on any item below "));
}

}  // namespace solver
