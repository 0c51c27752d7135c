// The driver of zolta: the command line, the start-up, the problem storage and the dialogue
// cycle, as a function of the host services it runs on.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/exit_status.h"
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

  // Runs the program with the given arguments (argv without the program name). Every way the
  // run ends goes through toolkit::EndProgram with the run's exit status.
  [[nodiscard]] platform::ExitStatus Run(const std::vector<std::string>& args);

 private:
  enum class CycleEnd { kNextCycle, kNextCycleSameScreen, kEndOfRun };
  enum class ProblemRead { kRead, kRejected, kNoTask };
  // A name of the command line: as the screen shows it, and as the host's bytes.
  struct ArgumentName {
    toolkit::CountedString typed;
    toolkit::CountedString host;
  };
  // zolta INPUT [OUTPUT]: the one problem of the run.
  struct Task {
    ArgumentName input;
    std::optional<ArgumentName> output;  // none: the screen
  };

  std::optional<Task> AnswerCommandLine(const std::vector<std::string>& args);
  std::optional<ArgumentName> NameArgument(const std::string& argument);
  void StartRun(bool dialogue);
  platform::ExitStatus RunDialogue();
  platform::ExitStatus RunTask(const Task& task);
  void ReserveBlocks();
  CycleEnd RunCycle();
  ProblemRead ReadProblem();
  void WriteNoTask();
  bool AskAgain(const toolkit::CountedString& question, char defaultLetter);
  void OpenInput();
  bool ChooseOutput();
  void AskMargin();
  void CreateOutput();
  platform::ExitStatus ReportProblem();
  void ReportOverflow();
  void CloseOutput();

  platform::Host& host_;
  toolkit::Session session_;
  RunState state_;
  ProblemStorage storage_;
  // The exit status of the run so far: that of its last problem (done when there was none).
  platform::ExitStatus runStatus_ = platform::ExitStatus::kDone;
};

// The whole program on a host; it ends by toolkit::EndProgram.
[[nodiscard]] platform::ExitStatus RunZolta(platform::Host& host,
                                            const std::vector<std::string>& args);

}  // namespace solver
