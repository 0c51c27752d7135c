// Giving the terminal back on every way out of the program: the normal end (the console's
// destructor), exit() without unwinding (atexit), an abort (uncaught error), the signals
// SIGTERM, SIGHUP, SIGINT and SIGQUIT, and a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, unless a
// sanitizer handles those itself). Also the terminal's own events, which the console answers
// where it reads keys or writes: a resize (SIGWINCH), a stop request (SIGTSTP) and a continue
// after a stop (SIGCONT). Their handlers only note the event and wake the console's wait.
//
// The handlers run in signal context, so what they need lives in one process-wide record of
// plain values (there is one terminal per process), and the restoration does only
// async-signal-safe work: tcsetattr and write().
//
// The same ways out remove the temporary files noted as pending (an output not yet renamed into
// place), so that no ending leaves one behind; unlink() is async-signal-safe too.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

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
// Gives the terminal back as RestoreTerminal does, but stays armed: for a stop, after which the
// console takes the terminal again. Typed-ahead input not read yet is discarded, so that none of
// it reaches the shell.
void ReleaseTerminal();
// Stops the process as SIGTSTP's default action does; returns once it is continued.
void StopProcess();

// A file to be removed if the program ends by a signal or exit() while it exists: noted at
// construction in a small fixed table the handlers can read (the handlers are armed then, also
// without a terminal, and end the program by the signal as before), forgotten at Forget or
// destruction. A path that does not fit, or a full table, is not noted.
class PendingRemoval {
 public:
  PendingRemoval() = default;
  explicit PendingRemoval(std::string_view path);
  PendingRemoval(PendingRemoval&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  PendingRemoval& operator=(PendingRemoval&& other) noexcept;
  PendingRemoval(const PendingRemoval&) = delete;
  PendingRemoval& operator=(const PendingRemoval&) = delete;
  ~PendingRemoval() { Forget(); }

  // The file is in place or gone: no way out removes it any more.
  void Forget();

 private:
  int slot_ = -1;
};

// While one lives, SIGINT (Ctrl-C where the terminal sends it, or kill -INT), SIGTERM and SIGHUP
// end nothing: they are noted, for a wait that asks and gives up instead, so that what the wait
// holds is not lost; the waiter then ends the run itself. An ignored signal stays ignored; the
// former handling comes back at destruction. One at a time.
class InterruptNote {
 public:
  InterruptNote();
  ~InterruptNote();
  InterruptNote(const InterruptNote&) = delete;
  InterruptNote& operator=(const InterruptNote&) = delete;

  // Whether one of the signals came.
  bool Noted() const;
  // The last ending signal noted (SIGTERM or SIGHUP; SIGINT only gives up the wait), or 0.
  int EndingSignal() const;

 private:
  static constexpr int kCount = 3;
  struct sigaction former_[kCount] {};
  bool installed_[kCount]{};
};

// The terminal events noted since the last call (and forgotten now).
struct TerminalEvents {
  bool resized = false;
  bool stopRequested = false;
  bool continued = false;
  bool Any() const { return resized || stopRequested || continued; }
};
// Installs the handlers of SIGWINCH, SIGTSTP and SIGCONT (once per process).
void WatchTerminalEvents();
TerminalEvents TakeTerminalEvents();
// A descriptor that becomes readable when an event has been noted: a wait for keys polls it
// beside the terminal.
int TerminalEventFd();

}  // namespace platform
