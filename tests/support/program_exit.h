// The exit code of a program's run in this process: the status it returns where it ends as the
// program takes it, or the code a toolkit::ProgramExit carries on every other way out.
#pragma once

#include <type_traits>

#include "platform/exit_status.h"
#include "toolkit/session.h"

namespace testing_support {

// Runs the program's run in this process and gives the code its end carried.
template <typename Run>
int ExitCodeOf(Run&& run) {
  try {
    if constexpr (std::is_same_v<std::invoke_result_t<Run>, platform::ExitStatus>) {
      return platform::ExitCode(run());
    } else {
      run();
    }
  } catch (const toolkit::ProgramExit& exit) {
    return exit.exitCode;
  }
  return -1;  // a run that returned nothing
}

}  // namespace testing_support
