// The end of a run that ran out of memory after the free-block test had passed.
#pragma once

#include "platform/console.h"

namespace toolkit {

// The exit code of the stop for too little memory ("OUT OF MEMORY"), used for every such end.
inline constexpr int kOutOfMemoryExitCode = 0;

// Ends the row the console stands on, beeps and writes "OUT OF MEMORY" as a line; returns the
// exit code. The program's storage has been given back by then (unwinding freed it).
int ReportOutOfMemory(platform::Console& console);

}  // namespace toolkit
