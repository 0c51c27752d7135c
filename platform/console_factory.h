// The console the program runs on: terminal mode when standard input and standard output are
// both terminals and TERM names a terminal that understands control sequences (set, not empty,
// not "dumb"); stream mode otherwise. Either speaks the character set of the user's locale.
#pragma once

#include <memory>

#include "platform/console.h"

namespace platform {

// A write to a closed pipe (SIGPIPE) or beyond the file size limit (SIGXFSZ) fails with its
// error instead of killing the process, so the run ends with its own exit code. OpenConsole
// does this; a host that builds its console otherwise calls it where the process starts.
void ReportFailedWritesAsErrors();

// The console starts with the interrupt key on: Ctrl-C ends the program at plain line reads
// until the program switches it off (Console::SetInterruptKey); the line editor receives it as
// code 3 either way.
// Called where the process starts: from here on a failed write (a closed pipe, the file size
// limit) is an error of that write, never a signal that ends the process.
std::unique_ptr<Console> OpenConsole();

}  // namespace platform
