// The driver of praxen: the command line, the name checks, the screen and the storage, the two
// matrices, the listings and the product, and the end of the run, as a class whose methods are
// the steps of the run in the order it takes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "matrix/matrix.h"
#include "matrix/run_state.h"
#include "platform/exit_status.h"
#include "platform/host.h"
#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace matrix {

class Driver {
 public:
  explicit Driver(platform::Host& host);
  Driver(const Driver&) = delete;  // one driver for one run, holding its storage
  Driver& operator=(const Driver&) = delete;

  // Runs the program with the command-line arguments as the host gives them (UTF-8), without
  // the program name. Every way the run ends goes through toolkit::EndProgram with the run's
  // exit status.
  [[nodiscard]] platform::ExitStatus Run(const std::vector<std::string>& args);

 private:
  void ReadCommandLine(const std::vector<std::string>& args);
  void ShowUsage();
  [[noreturn]] void ShowInformation();
  void CheckInputFile();
  void CheckOutputFile();
  toolkit::CountedString NameArgument(const std::string& argument, std::string_view use);
  [[noreturn]] void RefuseName(const std::string& message);
  void SetUpScreen();
  void ReserveBlocks();
  void OpenInput();
  void ReadMatrices();
  void CheckMatrixRead(const MatrixBlock& m, std::string_view noMatrix);
  [[noreturn]] void StopAfterFailedRead();
  void WaitForEnter();
  void CreateOutput();
  platform::ExitStatus ListAll();
  void PauseOnScreen();
  void CloseOutput();

  platform::Host& host_;
  toolkit::Session session_;
  RunState state_;
  MatrixStorage storage_;
};

// The whole program on a host; it ends by toolkit::EndProgram.
[[nodiscard]] platform::ExitStatus RunPraxen(platform::Host& host,
                                             const std::vector<std::string>& args);

}  // namespace matrix
