// The printer: the system's print spooler (lp and lpstat, run without a shell), its readiness
// as a status byte, and reports handed over to it as one job each.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/text_file.h"

namespace platform {

// Status bytes as the printer service gives them: ready (not busy, selected) and not ready
// (I/O error).
inline constexpr int kPrinterReady = 0x90;
inline constexpr int kPrinterNotReady = 0x08;

// The bounds of the talks with the scheduler.
inline constexpr int kStatusBoundMs = 2000;     // the readiness question
inline constexpr int kHandOverBoundMs = 10000;  // handing over one job
inline constexpr int kHandOverNoticeMs = 1000;  // when the screen says that it waits

// What a job is and where it goes.
struct PrintJobLabel {
  std::string destination;  // the spooler's destination; empty for the user's default
  std::string program;      // the program's name: the job title's first word, the kept file's
  std::string input;        // the input's name (UTF-8): the rest of the job title
};

// How handing over a job ended.
enum class HandOverStatus {
  kQueued,      // the spooler took the job
  kRefused,     // lp ended with an error (its message says why)
  kPartlyRead,  // lp ended without reading the whole report
  kTimedOut,    // no answer within the bound
  kGivenUp,     // the user (or an ending signal) gave up waiting
  kNoSpooler,   // lp could not be run
  kWriteFailed  // the report could not be spooled (errorNumber)
};

struct HandOverResult {
  HandOverStatus status = HandOverStatus::kQueued;
  std::string jobId;           // the spooler's id of a queued job ("office-12")
  std::string message;         // lp's own output on one line (UTF-8), when it said anything
  std::string keptFile;        // the file that keeps a report that was not queued (host path)
  int errorNumber = 0;         // errno of a failed write, or of a failure to keep the report
  bool mayStillPrint = false;  // lp had read the whole report when it was stopped
  int endingSignal = 0;        // SIGTERM or SIGHUP came during the wait: the run is to end by it
};

// Told while a job is being handed over: once when the wait has lasted a second, and then,
// polled, whether the user gives up.
class HandOverWatch {
 public:
  virtual ~HandOverWatch() = default;
  virtual void StillWaiting() = 0;
  virtual bool GiveUp() = 0;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // The status byte of the default destination (kPrinterReady or kPrinterNotReady). The caller
  // makes the one-second wait.
  virtual int StatusByte() = 0;
  // Opens a report for the default destination, untitled; no file on failure, with the error.
  virtual OpenedOutput Open() = 0;
  // Waits the given milliseconds (the readiness test's wait; instant in test doubles).
  virtual void Wait(int milliseconds) = 0;
  // Opens a report as a job of the given label. By default the untitled Open.
  virtual OpenedOutput OpenJob(const PrintJobLabel& label);
  // Hands a report opened here over and closes it. By default its Close, queued when that
  // succeeds.
  virtual HandOverResult HandOver(TextOutput& job, HandOverWatch& watch);
};

// The system's print spooler.
std::unique_ptr<Printer> MakeSystemPrinter();

// Whether a destination name is one the spooler can have and that can never be read as an
// option: not empty, no leading '-', no blanks or control characters.
bool UsableDestinationName(std::string_view destination);

// Whether the spooler has a destination of that name (asked with the readiness bound).
bool SpoolerHasDestination(std::string_view destination);

// The lp option that fits lines of the given length on a page ("cpi=12"); empty when they fit
// at the spooler's 10 characters an inch.
std::string CharactersPerInchOption(std::size_t longestLine);

}  // namespace platform
