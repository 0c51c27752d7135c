#include "toolkit/printing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"

namespace toolkit {
namespace {

using platform::HandOverResult;
using platform::HandOverStatus;

// A printer whose hand-over waits as told: it gives the notice, asks whether to give up as
// often as told, and then ends with the given result (given up when the watch said so).
class WaitingPrinter final : public platform::Printer {
 public:
  int StatusByte() override { return platform::kPrinterReady; }
  platform::OpenedOutput Open() override { return {nullptr, {5}}; }
  void Wait(int) override {}
  HandOverResult HandOver(platform::TextOutput&, platform::HandOverWatch& watch) override {
    if (polls > 0) watch.StillWaiting();
    for (int i = 0; i < polls; ++i) {
      if (watch.GiveUp()) {
        HandOverResult gaveUp;
        gaveUp.status = HandOverStatus::kGivenUp;
        gaveUp.keptFile = "/home/u/zolta-report-x.txt";
        return gaveUp;
      }
    }
    return result;
  }

  int polls = 0;
  // The tests of a queued job set just jobId and leave the status at its default.
  HandOverResult result;
};

// Any open output; the double printer never writes to it.
class NoOutput final : public platform::TextOutput {
 public:
  void Write(std::string_view) override {}
  void WriteLineEnd() override {}
  bool Failed() override { return false; }
  platform::IoError LastError() const override { return {}; }
  bool Close() override { return true; }
};

struct PrintRun {
  explicit PrintRun(std::string keys) : screen(std::move(keys)) {}
  // Finishes a job; the exit code when it ended the program, -1 otherwise.
  int Finish(const std::string& outputName) {
    NoOutput job;
    try {
      FinishPrintJob(session, CountedString(outputName), job);
    } catch (const ProgramExit& exit) {
      return exit.exitCode;
    }
    return -1;
  }

  platform::ScreenModel screen;
  testing_support::FixedClock clock;
  WaitingPrinter printer;
  Session session{screen, clock, printer, Real6()};
};

TEST(PrintingTest, AQueuedJobIsNamedInOneLine) {
  PrintRun run("");
  run.printer.result.jobId = "office-12";
  EXPECT_EQ(run.Finish("prn"), -1);
  EXPECT_EQ(run.screen.Transcript(), "PRINT JOB office-12 QUEUED\n");
}

TEST(PrintingTest, EscDuringTheWaitGivesUpAndOtherKeysAreDiscarded) {
  PrintRun run(
      std::string("a\0\x48\x1b"
                  "b",
                  5));
  run.printer.polls = 3;
  EXPECT_EQ(run.Finish("PRN"), 1);
  EXPECT_EQ(run.screen.Transcript(),
            "WAITING FOR THE PRINT SPOOLER (ESC GIVES UP)\n"
            "\aPRINTER NOT ACCESSIBLE\n"
            "WAITING FOR THE PRINT SPOOLER GIVEN UP\n"
            "THE REPORT IS KEPT IN /home/u/zolta-report-x.txt\n");
  EXPECT_EQ(run.screen.KeysLeft(), 1u);  // the key behind the Esc stays for the program
}

TEST(PrintingTest, CtrlCGivesUpTooForAProgramThatReceivesItAsAKey) {
  PrintRun run("\x03");
  run.printer.polls = 2;
  EXPECT_EQ(run.Finish("prn"), 1);
  EXPECT_NE(run.screen.Transcript().find("WAITING FOR THE PRINT SPOOLER GIVEN UP\n"),
            std::string::npos);
}

TEST(PrintingTest, WithoutEscTheWaitGoesOnToTheSpoolersAnswer) {
  PrintRun run("xy");
  // More polls than keys: after x and y are discarded, a poll without a key must not count as a
  // give-up.
  run.printer.polls = 4;
  run.printer.result.jobId = "raw-3";
  EXPECT_EQ(run.Finish("prn"), -1);
  EXPECT_EQ(run.screen.Transcript(),
            "WAITING FOR THE PRINT SPOOLER (ESC GIVES UP)\nPRINT JOB raw-3 QUEUED\n");
}

TEST(PrintingTest, OtherPrinterNamesGetTheAccessMessageAndALostFileIsSaid) {
  PrintRun run("");
  run.printer.result.status = HandOverStatus::kRefused;
  run.printer.result.message =
      "lp: Error - The printer or class does not exist. " + std::string(60, 'x');
  run.printer.result.errorNumber = 30;
  EXPECT_EQ(run.Finish("lpt2"), 1);
  const std::string reason = run.printer.result.message.substr(0, 79);
  EXPECT_EQ(run.screen.Transcript(),
            "\aACCESS TO lpt2 DENIED BY MS-DOS\n" + reason +
                "\nTHE REPORT COULD NOT BE KEPT: ERROR 30 (Read-only file system)\n");
}

TEST(PrintingTest, ReasonsWhenTheSpoolerDidNotTakeTheJob) {
  // A refusal shows the spooler's own words if there are any and a fixed sentence otherwise; a
  // queued job has no reason, so its text is empty.
  const struct {
    HandOverStatus status;
    const char* message;
    int errorNumber;
    const char* text;
  } cases[] = {
      {HandOverStatus::kQueued, "", 0, ""},
      {HandOverStatus::kRefused, "lp: Error - No default destination.", 0,
       "lp: Error - No default destination."},
      {HandOverStatus::kRefused, "", 0, "THE PRINT SPOOLER REFUSED THE JOB"},
      {HandOverStatus::kTimedOut, "", 0, "NO ANSWER FROM THE PRINT SPOOLER WITHIN 10 SECONDS"},
      {HandOverStatus::kGivenUp, "", 0, "WAITING FOR THE PRINT SPOOLER GIVEN UP"},
      {HandOverStatus::kNoSpooler, "", 0, "NO PRINT SPOOLER: lp CANNOT BE RUN"},
      {HandOverStatus::kWriteFailed, "", 28,
       "THE REPORT COULD NOT BE SPOOLED: ERROR 28 (No space left on device)"},
  };
  for (const auto& c : cases) {
    HandOverResult result;
    result.status = c.status;
    result.message = c.message;
    result.errorNumber = c.errorNumber;
    EXPECT_EQ(HandOverReasonText(result), c.text) << c.text;
  }
}

TEST(PrintingTest, PrinterDevicesAndJobLabels) {
  for (const char* name : {"PRN", "prn", "LPT1", "lpt2", "Lpt3"}) {
    EXPECT_TRUE(IsPrinterDevice(CountedString(name))) << name;
  }
  // The whole name must match, so an extension or a colon makes it an ordinary name, and the
  // numbers end at LPT3.
  for (const char* name : {"CON", "NUL", "COM1", "LPT4", "prn.txt", "PRN:"}) {
    EXPECT_FALSE(IsPrinterDevice(CountedString(name))) << name;
  }
  // The two escaped bytes are one letter in UTF-8 and must come through unchanged.
  const platform::PrintJobLabel label =
      PrintJobLabelOf("zolta", CountedString("/data/\xC3\xA4.txt"));
  EXPECT_EQ(label.program, "zolta");
  EXPECT_EQ(label.input, "/data/\xC3\xA4.txt");  // the host's spelling
  EXPECT_EQ(label.destination, "");
}

}  // namespace
}  // namespace toolkit
