// The exit statuses of both programs: whether the run did its job. Every exit code of the
// system is named here; no other file holds an exit code number.
//
//   0    the run did its job: praxen listed both matrices and the product; zolta's last problem
//        was solved and reported (NO TASK in the dialogue leaves the status of the problem
//        before it, 0 when there was none); "?", --help, --version
//   1    the run ended without doing it: a refused name, input or row, a duplicate, no
//        solution, an overflow, incompatible dimensions, the overwrite question answered no
//        (praxen), wrong arguments, a confirmed abort, the script's answers ending early, a
//        print job not handed over, a terminal too small, too little memory
//   2    an I/O error: the numbered I/O error report, a report write refused, praxen's listing
//        sent to the screen after its output could not be created, a failed write to standard
//        output
//   3    an internal error the program does not expect
//   128 + n  ended by signal n (130 after an interrupt that ends the process)
#pragma once

namespace platform {

enum class ExitStatus : int {
  kDone = 0,
  kNotDone = 1,
  kIoError = 2,
  kInternalError = 3,
};

constexpr int ExitCode(ExitStatus status) { return static_cast<int>(status); }

// The exit code of a child process whose program could not be started (as a shell gives it).
inline constexpr int kChildNotRunExitCode = 127;
// A process ended by signal n counts as exit code kSignalExitBase + n, as a shell counts it.
inline constexpr int kSignalExitBase = 128;

}  // namespace platform
