// The driver of zolta: the command line, the start-up, the problem storage and the dialogue
// cycle, as a function of the host services it runs on.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"
#include "solver/problem_tables.h"
#include "solver/run_state.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"

namespace solver {

// zolta's settings of the row reader.
toolkit::RowReaderProfile ZoltaRowProfile();

class Driver {
 public:
  explicit Driver(platform::Host& host);
  Driver(const Driver&) = delete;  // one driver for one run, holding its storage
  Driver& operator=(const Driver&) = delete;

  // Runs the program with the given arguments (argv without the program name) and returns the
  // exit code: 0 for every way out of the dialogue, 1 when the terminal is too small, 2 after
  // the I/O error report.
  int Run(const std::vector<std::string>& args);

 private:
  enum class CycleEnd { kNextCycle, kNextCycleSameScreen, kEndOfRun };

  bool AnswerCommandLine(const std::vector<std::string>& args);
  void RunDialogue();
  void ReserveBlocks();
  void ReleaseBlocks();
  CycleEnd RunCycle();
  void OpenInput();
  bool ChooseOutput();
  void AskMargin();
  void CreateOutput();
  void ReportProblem();
  void ReportOverflow();
  void CloseOutput();
  void EndOfRun();

  platform::Host& host_;
  toolkit::Session session_;
  RunState state_;
  ProblemStorage storage_;
};

// The whole program on a host.
int RunZolta(platform::Host& host, const std::vector<std::string>& args);

}  // namespace solver
