// The start of either program on the real host: the memory reserve, the console, the clock and
// the printer built around the program's run, and the exit code of every way that run ends.
#pragma once

#include <string>
#include <vector>

#include "platform/exit_status.h"
#include "platform/host.h"

namespace toolkit {

struct ProgramStart {
  const char* name;  // names an unexpected failure on standard error
  // Returns the run's status where the run ends as the program takes it (EndOfRun); every
  // other way out ends by EndProgram (ProgramExit).
  platform::ExitStatus (*run)(platform::Host& host, const std::vector<std::string>& args);
};

// Runs the program with the command line's arguments and gives its exit code, with the
// terminal given back on every way out.
int RunOnSystemHost(const ProgramStart& program, int argc, char** argv);

}  // namespace toolkit
