// The program-wide values that the toolkit routines share with the program that runs them,
// and the one way to end the program from inside any routine.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/exit_status.h"
#include "platform/printer.h"
#include "toolkit/real6.h"

namespace toolkit {

// Thrown to end the program, on every way a run ends; only main catches it, after every
// destructor on the way has run (the console's own destructor gives the terminal back), and
// returns its code.
struct ProgramExit {
  int exitCode = 0;
};

// Ends the program with the given status. The program's driver, which owns the storage,
// releases it on the way out, after the last line is written.
[[noreturn]] inline void EndProgram(platform::ExitStatus status) {
  throw ProgramExit{platform::ExitCode(status)};
}
// Ends the program as ended by signal n (kSignalExitBase + n), once the signal's own business
// (a report kept) is done.
[[noreturn]] inline void EndProgramBySignal(int signalNumber) {
  throw ProgramExit{platform::kSignalExitBase + signalNumber};
}

struct Session {
  platform::Console& console;
  const platform::Clock& clock;
  platform::Printer& printer;
  Real6 startTime;  // StartTime: seconds since midnight at the start
  // The status of the run when the input ends where a key or a line is awaited: not done,
  // except at zolta's again-questions, where the status of the run so far stands.
  platform::ExitStatus inputEndStatus = platform::ExitStatus::kNotDone;
};

}  // namespace toolkit
