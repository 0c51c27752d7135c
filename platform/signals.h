// Giving the terminal back on every way out of the program: the normal end (the console's
// destructor), exit() without unwinding (atexit), an abort (uncaught error), the signals
// SIGTERM, SIGHUP, SIGINT and SIGQUIT, and a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, unless a
// sanitizer handles those itself).
//
// The handlers run in signal context, so what they need lives in one process-wide record of
// plain values (there is one terminal per process), and the restoration does only
// async-signal-safe work: tcsetattr and write().
#pragma once

#include <termios.h>

namespace platform {

// Remembers the terminal's mode as found and arms the handlers. Once per console; a second
// arming replaces the first. cursorReset: the sequence that gives the terminal its own cursor
// shape back (a string literal: it must live until the end of the program).
void ArmTerminalRestore(int inputFd, int outputFd, const termios& found, const char* cursorReset);
// What the restoration must undo besides the input mode: whether the screen was taken over
// (scroll region, colours, cursor shape) and where the cursor stands (1-based row and column).
void NoteTerminalScreen(bool screenMode, int row, int column);
// Gives the terminal back now (input mode; in screen mode the scroll region, colours, cursor
// shape and visibility, with the cursor below the last row written) and disarms.
// Does nothing when not armed. Async-signal-safe.
void RestoreTerminal();

}  // namespace platform
