// The run state of zolta: the values that live for the whole run, shared by the driver, the
// input and output selection and the report.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/text_file.h"
#include "solver/problem_tables.h"
#include "toolkit/counted_string.h"
#include "toolkit/real6.h"

namespace solver {

struct RunState {
  toolkit::Real6 startTime;
  bool inputFromFile = true;
  // File names are the host's bytes (UTF-8 of what was typed), shown with DisplayName.
  toolkit::CountedString inputFileName;  // full path as typed, or a device name as typed
  bool outputToFile = false;
  bool outputToPrinter = false;
  toolkit::CountedString outputFileName;  // full path as typed, a device name, or "con"
  bool outputMayReplace = false;          // the user agreed to replace what has that name
  std::int16_t leftMargin = 0;
  toolkit::CountedString headerComment;
  std::int16_t equationCount = 0;
  std::optional<platform::TextInput> inputFile;
  std::unique_ptr<platform::TextOutput> outputFile;

  // The recall texts of the line editor that belong to the program.
  toolkit::CountedString integerRecall;
  toolkit::CountedString inputNameRecall;
  toolkit::CountedString outputNameRecall;
};

}  // namespace solver
