#include "toolkit/printing.h"

#include "platform/code_page.h"
#include "platform/devices.h"
#include "toolkit/file_names.h"
#include "toolkit/line_editor.h"
#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr int kEsc = 27;
constexpr int kCtrlC = 3;  // zolta receives the interrupt key as a key

std::string ErrorText(int number) {
  return "ERROR " + std::to_string(number) + " (" + platform::IoError{number}.Text() + ")";
}

// The notice after a second of waiting, and Esc (or Ctrl-C, read from the keys typed meanwhile)
// to give up; other keys typed during the wait are discarded.
class SpoolerWaitOnScreen final : public platform::HandOverWatch {
 public:
  explicit SpoolerWaitOnScreen(Session& session) : session_(session) {}

  void StillWaiting() override {
    platform::Console& console = session_.console;
    if (console.Column() != 1) console.WriteLineEnd();
    session_.console.WriteLine("WAITING FOR THE PRINT SPOOLER (ESC GIVES UP)");
  }

  bool GiveUp() override {
    platform::Console& console = session_.console;
    while (console.KeyWaiting()) {
      const int key = console.ReadKey();
      if (key == kEsc || key == kCtrlC) return true;
      if (key == 0 && console.KeyWaiting()) console.ReadKey();  // an extended key's scan code
    }
    return false;
  }

 private:
  Session& session_;
};

// A SIGTERM or SIGHUP during the wait ends the run by it, once the report is kept and said.
void EndOnSignalNoted(const platform::HandOverResult& result) {
  if (result.endingSignal == 0) return;
  EndProgramBySignal(result.endingSignal);
}

}  // namespace

bool IsPrinterDevice(const CountedString& name) {
  auto device = platform::FindDevice(name.view());
  return device && device->kind == platform::DeviceKind::kPrinter;
}

platform::PrintJobLabel PrintJobLabelOf(std::string_view program, const CountedString& input) {
  platform::PrintJobLabel label;
  label.program = std::string(program);
  label.input = input.str();  // a kept name is the host's bytes already
  return label;
}

std::string HandOverReasonText(const platform::HandOverResult& result) {
  using platform::HandOverStatus;
  switch (result.status) {
    case HandOverStatus::kQueued:
      return {};
    case HandOverStatus::kRefused:
      if (!result.message.empty()) return platform::DecodeTextToCp437(result.message);
      return "THE PRINT SPOOLER REFUSED THE JOB";
    case HandOverStatus::kPartlyRead:
      return "THE PRINT SPOOLER DID NOT TAKE THE WHOLE REPORT";
    case HandOverStatus::kTimedOut:
      return "NO ANSWER FROM THE PRINT SPOOLER WITHIN " +
             std::to_string(platform::kHandOverBoundMs / 1000) + " SECONDS";
    case HandOverStatus::kGivenUp:
      return "WAITING FOR THE PRINT SPOOLER GIVEN UP";
    case HandOverStatus::kNoSpooler:
      return "NO PRINT SPOOLER: lp CANNOT BE RUN";
    case HandOverStatus::kWriteFailed:
      return "THE REPORT COULD NOT BE SPOOLED: " + ErrorText(result.errorNumber);
  }
  return {};
}

void FinishPrintJob(Session& session, const CountedString& outputName, platform::TextOutput& job) {
  SpoolerWaitOnScreen watch(session);
  const platform::HandOverResult result = session.printer.HandOver(job, watch);
  if (result.status != platform::HandOverStatus::kQueued) {
    StopOnPrintFailure(session, outputName, result);
  }
  if (session.console.Column() != 1) session.console.WriteLineEnd();
  session.console.WriteLine(
      result.jobId.empty() ? std::string("PRINT JOB QUEUED")
                           : "PRINT JOB " + platform::DecodeTextToCp437(result.jobId) + " QUEUED");
  EndOnSignalNoted(result);
}

void StopOnFailedPrintWrite(Session& session, const CountedString& outputName,
                            platform::TextOutput& job) {
  SpoolerWaitOnScreen watch(session);
  platform::HandOverResult result = session.printer.HandOver(job, watch);
  if (result.status == platform::HandOverStatus::kQueued) {
    // A printer that does not look at the failure: the run ends as for one that does.
    result.status = platform::HandOverStatus::kWriteFailed;
    result.errorNumber = job.LastError().number;
  }
  StopOnPrintFailure(session, outputName, result);
}

void WriteOutputRefusal(Session& session, const CountedString& outputName) {
  if (session.console.Column() != 1) session.console.WriteLineEnd();
  Beep(session);
  if (IsPrinterName(outputName)) {
    session.console.WriteLine("PRINTER NOT ACCESSIBLE");
  } else {
    session.console.WriteLine("ACCESS TO " + DisplayName(outputName).str() + " DENIED BY MS-DOS");
  }
}

void StopOnPrintFailure(Session& session, const CountedString& outputName,
                        const platform::HandOverResult& result) {
  WriteOutputRefusal(session, outputName);
  // lp's message can be long; it is cut so that it stays on one row.
  session.console.WriteLine(HandOverReasonText(result).substr(0, platform::kScreenColumns - 1));
  if (!result.keptFile.empty()) {
    // After a failed write only the report's beginning was there to keep (a short text: the
    // name must fit on the row).
    const std::string kept = result.status == platform::HandOverStatus::kWriteFailed
                                 ? "THE PART WRITTEN IS KEPT IN "
                                 : "THE REPORT IS KEPT IN ";
    session.console.WriteLine(kept + platform::DecodeTextToCp437(result.keptFile));
  } else {
    session.console.WriteLine("THE REPORT COULD NOT BE KEPT: " + ErrorText(result.errorNumber));
  }
  // lp had the whole job when it was stopped: the spooler may have queued it all the same.
  if (result.mayStillPrint) session.console.WriteLine("THE JOB MAY STILL PRINT");
  EndOnSignalNoted(result);
  EndProgram(platform::ExitStatus::kNotDone);
}

}  // namespace toolkit
