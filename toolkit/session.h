// The program-wide values that the toolkit routines share with the program that runs them,
// and the one way to end the program from inside any routine.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/printer.h"
#include "toolkit/real6.h"

namespace toolkit {

// Thrown to end the program; only main catches it, after every destructor on the way has run
// (the console's own destructor gives the terminal back), and returns its code.
struct ProgramExit {
  int exitCode = 0;
};

// Ends the program with the given exit code. The program's driver, which owns the storage,
// releases it on the way out, after the last line is written.
[[noreturn]] inline void EndProgram(int exitCode) { throw ProgramExit{exitCode}; }

struct Session {
  platform::Console& console;
  const platform::Clock& clock;
  platform::Printer& printer;
  Real6 startTime;  // StartTime: seconds since midnight at the start
};

}  // namespace toolkit
