// The driver of praxen: the command line, the name checks, the screen and the storage, the two
// matrices, the listings and the product, and the end of the run, as a class whose methods are
// the steps of the run in the order it takes them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "matrix/matrix.h"
#include "matrix/matrix_reader.h"
#include "platform/host.h"
#include "platform/text_file.h"
#include "toolkit/counted_string.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"

namespace matrix {

// The six blocks of praxen's storage, reserved once after the screen is set up: the two
// matrices and their product, the items and values of the row being read, the rows' recall
// texts. A block not reserved yet, or released, is absent (null).
struct MatrixStorage {
  std::unique_ptr<MatrixBlock> a, b, p;
  std::unique_ptr<ItemTable> itemTable;
  std::unique_ptr<RowValues> rowValues;
  std::unique_ptr<toolkit::RowRecall> rowRecall;

  // The blocks in the order of reservation.
  auto InOrder() { return std::tie(a, b, p, itemTable, rowValues, rowRecall); }
};

class Driver {
 public:
  explicit Driver(platform::Host& host);
  Driver(const Driver&) = delete;  // one driver for one run, holding its storage
  Driver& operator=(const Driver&) = delete;

  // Runs the program with the command-line arguments as the host gives them (UTF-8), without
  // the program name, and returns the exit code: 0 for every end of a run, 1 when the terminal
  // is too small, 2 after the I/O error report.
  int Run(const std::vector<std::string>& args);

 private:
  // The state of the run.
  struct RunState {
    // The host's bytes: a device name as given, or a file's full path (shown with DisplayName).
    toolkit::CountedString inputFileName{"CON"};   // the first argument, CON without one
    toolkit::CountedString outputFileName{"CON"};  // the second argument, CON without one
    bool inputFromFile = false;                    // the input is not CON (NUL counts as a file)
    bool outputToFile = false;                     // the output is not CON, and could be created
    bool outputToPrinter = false;  // the output is PRN: no overwrite question, its readiness
    bool readFailed = false;       // the matrix just read ended at a faulty row
    bool overwriteAnswer = false;  // also: the output may replace what has its name
    std::optional<platform::TextInput> inputFile;      // open while the matrices are read
    std::unique_ptr<platform::TextOutput> outputFile;  // open while the listings are written
  };

  void ReadCommandLine(const std::vector<std::string>& args);
  void ShowUsage();
  [[noreturn]] void ShowInformation();
  void CheckInputFile();
  void CheckOutputFile();
  toolkit::CountedString NameArgument(const std::string& argument, std::string_view use);
  [[noreturn]] void RefuseName(const std::string& message);
  void SetUpScreen();
  void ReserveBlocks();
  void ReleaseBlocks();
  void OpenInput();
  void ReadMatrices();
  void CheckMatrixRead(const MatrixBlock& m, std::string_view noMatrix);
  [[noreturn]] void StopAfterFailedRead();
  void WaitForEnter();
  void CreateOutput();
  void ListAll();
  void PauseOnScreen();
  void CloseOutput();
  void EndOfRun();

  platform::Host& host_;
  toolkit::Session session_;
  RunState state_;
  MatrixStorage storage_;
};

// The whole program on a host.
int RunPraxen(platform::Host& host, const std::vector<std::string>& args);

}  // namespace matrix
