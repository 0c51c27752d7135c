// The end of a run that ran out of memory after the free-block test had passed.
#pragma once

#include "platform/console.h"
#include "platform/exit_status.h"

namespace toolkit {

// Ends the row the console stands on, beeps and writes "OUT OF MEMORY" as a line; returns the
// exit code (the run did not do its job). The program's storage has been given back by then
// (unwinding freed it).
int ReportOutOfMemory(platform::Console& console);

}  // namespace toolkit
