// The exit code of a run that ends, as every run does, by toolkit::ProgramExit.
#pragma once

#include "toolkit/session.h"

namespace testing_support {

// Runs the program's run in this process and gives the code its end carried.
template <typename Run>
int ExitCodeOf(Run&& run) {
  try {
    run();
  } catch (const toolkit::ProgramExit& exit) {
    return exit.exitCode;
  }
  return -1;  // a run that returned instead of ending
}

}  // namespace testing_support
