// The run state of praxen: the values that live for the whole run, set by the steps of the
// driver in their order, and the storage blocks apart from them.
#pragma once

#include <memory>
#include <optional>
#include <tuple>

#include "matrix/matrix.h"
#include "matrix/matrix_reader.h"
#include "platform/text_file.h"
#include "toolkit/counted_string.h"
#include "toolkit/row_reader.h"

namespace matrix {

// File names are the host's bytes: a device name as given, or a file's full path (shown with
// DisplayName).
struct RunState {
  // The command line.
  toolkit::CountedString inputFileName{"CON"};   // the first argument, CON without one
  toolkit::CountedString outputFileName{"CON"};  // the second argument, CON without one

  // The input check and the reading of the matrices.
  bool inputFromFile = false;                    // the input is not CON (NUL counts as a file)
  std::optional<platform::TextInput> inputFile;  // open while the matrices are read
  bool readFailed = false;                       // the matrix just read ended at a faulty row

  // The output check and the listings.
  bool outputToFile = false;        // the output is not CON, and could be created
  bool outputToPrinter = false;     // the output is PRN: no overwrite question, its readiness
  bool outputMayReplace = false;    // the user agreed to replace what has the output's name
  bool outputCreateFailed = false;  // the output could not be created: listings on the screen
  std::unique_ptr<platform::TextOutput> outputFile;  // open while the listings are written
};

// The six blocks of praxen's storage, reserved once after the screen is set up: the two
// matrices and their product, the items and values of the row being read, the rows' recall
// texts, in the order of reservation; they are released in the reverse order when the storage
// goes. A block not reserved yet is absent (null).
struct MatrixStorage {
  std::unique_ptr<MatrixBlock> a, b, p;
  std::unique_ptr<ItemTable> itemTable;
  std::unique_ptr<RowValues> rowValues;
  std::unique_ptr<toolkit::RowRecall> rowRecall;

  // The blocks in the order of reservation.
  auto InOrder() { return std::tie(a, b, p, itemTable, rowValues, rowRecall); }
};

}  // namespace matrix
