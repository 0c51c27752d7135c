// The console the program runs on: terminal mode when standard input and standard output are
// both terminals and TERM names a terminal that understands control sequences (set, not empty,
// not "dumb"); stream mode otherwise.
#pragma once

#include <memory>

#include "platform/console.h"

namespace platform {

// interruptKeyEnabled: whether Ctrl-C ends the program at plain line reads (see
// Console::SetInterruptKey); the line editor receives it as code 3 either way.
// Called where the process starts: from here on a failed write (a closed pipe, the file size
// limit) is an error of that write, never a signal that ends the process.
std::unique_ptr<Console> OpenConsole(bool interruptKeyEnabled);

}  // namespace platform
