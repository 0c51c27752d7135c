// The run state of zolta: the values that live for the whole run, set by the steps of the
// dialogue cycle in their order and shared by the driver, the input and output selection and
// the report. The storage blocks stand apart (ProblemStorage).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/text_file.h"
#include "solver/problem_tables.h"
#include "toolkit/counted_string.h"

namespace solver {

// File names are the host's bytes (UTF-8 of what was typed), shown with DisplayName.
struct RunState {
  // The input step: a file (true, also the first question's default) or the keyboard.
  bool inputFromFile = true;
  toolkit::CountedString inputFileName;          // full path as typed, or a device name as typed
  toolkit::CountedString inputNameRecall;        // the input file name's last answer
  std::optional<platform::TextInput> inputFile;  // open while the problem is read

  // The problem read.
  toolkit::CountedString headerComment;  // the "!!" header of the problem's first row, or empty
  std::int16_t equationCount = 0;        // the equations (and variables) of the problem read

  // The output step: the screen (outputToFile false), or outputFile with its name.
  bool outputToFile = false;
  bool outputToPrinter = false;             // the output is PRN: the margin question, the head
  toolkit::CountedString outputFileName;    // full path as typed, a device name, or "con"
  toolkit::CountedString outputNameRecall;  // the output file name's last answer
  bool outputMayReplace = false;            // the user agreed to replace what has that name
  std::unique_ptr<platform::TextOutput> outputFile;  // open while the report is written

  // The margin step (printer only).
  std::int16_t leftMargin = 0;           // blanks before each report line
  toolkit::CountedString integerRecall;  // the margin question's last answer
};

}  // namespace solver
