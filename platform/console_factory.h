// The console the program runs on: terminal mode when standard input and standard output are
// both terminals, stream mode otherwise.
#pragma once

#include <memory>

#include "platform/console.h"

namespace platform {

// interruptKeyEnabled: whether Ctrl-C ends the program at plain line reads (see
// Console::SetInterruptKey); the line editor receives it as code 3 either way.
std::unique_ptr<Console> OpenConsole(bool interruptKeyEnabled);

}  // namespace platform
