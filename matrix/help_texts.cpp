#include "matrix/help_texts.h"

#include "toolkit/line_editor.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace matrix {

void ShowMatrixHelp(toolkit::Session& session) {
  // "matrixes", here and in the information screen, is the program's own text, kept character
  // for character because users and scripts match it.
  std::vector<std::string> lines = {
      "This program multiplies two matrixes. To give your matrix, enter it one row at",
      "time. Now enter e.g.",
      "  100 20 4.5",
      "    or",
      "  100,20,4.5",
      "A row can be continued by using an & or a * at the end. E.g.",
      "  100 &",
      "   20 4.5",
  };
  for (const std::string& line : toolkit::BoxLines(" Write END (alone) to end a matrix ")) {
    lines.push_back(line);
  }
  lines.push_back(toolkit::kLineEditingHint);
  lines.push_back("For more help apply PRAXEN ? or see the documentation.");
  toolkit::WriteHelpLines(session, lines);
}

void ShowHelpHint(toolkit::Session& session) {
  toolkit::WriteHelpLines(session, toolkit::BoxLines(" Enter ? for help "));
}

std::vector<std::string> UsageLines() {
  return {
      "",
      "Usage: PRAXEN [optional input file name] [optional output file name]",
      "   or: PRAXEN ?",
  };
}

std::vector<std::string> InformationLines() {
  return {
      "",
      "This program multiplies two matrixes.",
      "",
      "The input can be taken from a file or the keyboard.",
      "An example of the input:",
      "   !Exclamation marks can be used for optional comments",
      "   100  20  !First row of the first matrix",
      "    80  10  !Second row of the first matrix",
      "   END",
      "    40  15  18    !First row of the second matrix",
      "    11  22 102    !Second row of the second matrix",
      "   END",
      "A row can be continued by using an & or a * at the end. E.g.",
      "   100 &",
      "    20  !First row",
      "",
      "",
  };
}

}  // namespace matrix
