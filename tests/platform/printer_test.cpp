#include "platform/printer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/file_printer.h"
#include "tests/support/program_run.h"

namespace {

using platform::HandOverStatus;
using Clock = std::chrono::steady_clock;

// Stand-ins for the spooler's lp and lpstat, first on PATH for the life of the fixture. They
// know one destination, "office" (the default, or LPDEST), and answer by the environment:
// FAKE_SPOOLER (ready, nodest, disabled, rejecting, broken, hang, instance) for lpstat and
// FAKE_LP (queue, refuse, hang, noread: ends well without reading) for lp, which records its
// arguments and its input in the fixture's folder.
class SpoolerTest : public testing::Test {
 protected:
  void SetUp() override {
    oldPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    Script("lpstat",
           "#!/bin/sh\n"
           "case \"$FAKE_SPOOLER\" in\n"
           "  broken) echo 'lpstat: Bad file descriptor' >&2; exit 1 ;;\n"
           "  hang) sleep 30 ;;\n"
           "esac\n"
           "if [ \"$1\" = -d ]; then\n"
           "  if [ \"$FAKE_SPOOLER\" = nodest ]; then echo 'no system default destination';\n"
           "  elif [ \"$FAKE_SPOOLER\" = instance ]; then echo 'system default destination: "
           "office/wide';\n"
           "  else echo \"system default destination: ${LPDEST:-office}\"; fi\n"
           "  exit 0\n"
           "fi\n"
           "[ \"$2\" = office ] || { echo \"lpstat: Invalid destination name in list \\\"$2\\\".\" "
           ">&2; exit 1; }\n"
           "if [ \"$FAKE_SPOOLER\" = disabled ]; then printf 'printer office disabled since Mon "
           "-\\n\\tPaused\\n';\n"
           "else echo 'printer office is idle.  enabled since Mon'; fi\n"
           "if [ \"$3\" = -a ]; then\n"
           "  if [ \"$FAKE_SPOOLER\" = rejecting ]; then echo 'office not accepting requests since "
           "Mon -';\n"
           "  else echo 'office accepting requests since Mon'; fi\n"
           "fi\n");
    Script("lp",
           "#!/bin/sh\n"
           "printf '%s\\n' \"$@\" > \"$FAKE_DIR/lp.args\"\n"
           "[ \"$FAKE_LP\" = noread ] && exit 0\n"
           "cat > \"$FAKE_DIR/lp.stdin\"\n"
           "case \"$FAKE_LP\" in\n"
           "  refuse) echo 'lp: Destination \"office\" is not accepting jobs.' >&2\n"
           "          echo 'second line' >&2; exit 1 ;;\n"
           "  hang) sleep 30 ;;\n"
           "esac\n"
           "echo 'request id is office-7 (1 file(s))'\n");
    ::setenv("PATH", (fakes_.path().string() + ":" + oldPath_).c_str(), 1);
    ::setenv("FAKE_DIR", fakes_.path().c_str(), 1);
    ::unsetenv("LPDEST");
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::create_directory(work_.path() / "cwd");
    std::filesystem::current_path(work_.path() / "cwd");
  }
  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    ::setenv("PATH", oldPath_.c_str(), 1);
    for (const char* name : {"FAKE_SPOOLER", "FAKE_LP", "FAKE_DIR", "LPDEST"}) ::unsetenv(name);
  }
  void Script(const std::string& name, const std::string& text) {
    auto path = fakes_.Write(name, text);
    ::chmod(path.c_str(), 0755);
  }
  std::string Recorded(const std::string& name) const {
    return std::filesystem::exists(fakes_.path() / name) ? fakes_.Read(name) : "<none>";
  }

  // A watch that counts its notices and gives up when told to.
  struct Watch final : platform::HandOverWatch {
    void StillWaiting() override { ++notices; }
    bool GiveUp() override { return giveUp; }
    int notices = 0;
    bool giveUp = false;
  };

  // Opens a job, writes the lines into it and hands it over.
  platform::HandOverResult Print(const std::vector<std::string>& lines, Watch& watch,
                                 platform::PrintJobLabel label = {"", "zolta", "/data/in.txt"}) {
    auto [job, error] = printer_->OpenJob(label);
    EXPECT_NE(job, nullptr);
    for (const std::string& line : lines) {
      job->Write(line);
      job->WriteLineEnd();
    }
    return printer_->HandOver(*job, watch);
  }

  testing_support::TempDir fakes_;
  testing_support::TempDir work_;
  std::string oldPath_;
  std::filesystem::path oldCwd_;
  // Made while the fixture is constructed, before SetUp changes PATH. The scripts are therefore
  // found only if the printer looks up its programs at each call and not when it is made.
  std::unique_ptr<platform::Printer> printer_ = platform::MakeSystemPrinter();
};

TEST_F(SpoolerTest, StatusByteOfTheDefaultDestination) {
  // There are just two answers: 0x90 if the destination is enabled and accepts requests, and 0x08
  // for each kind of trouble, including an lpstat that fails outright.
  const struct {
    const char* state;
    int status;
  } cases[] = {
      {"ready", 0x90},  {"instance", 0x90},  // an instance is a view of its printer
      {"nodest", 0x08}, {"disabled", 0x08}, {"rejecting", 0x08}, {"broken", 0x08},
  };
  for (const auto& c : cases) {
    ::setenv("FAKE_SPOOLER", c.state, 1);
    EXPECT_EQ(printer_->StatusByte(), c.status) << c.state;
  }
  ::setenv("FAKE_SPOOLER", "ready", 1);
  ::setenv("LPDEST", "elsewhere", 1);  // lpstat -d names it; it does not exist
  // The -d query answers "elsewhere" from LPDEST, and the query for that name then exits with 1,
  // so a default that is merely named does not count as ready.
  EXPECT_EQ(printer_->StatusByte(), 0x08);
}

TEST_F(SpoolerTest, ASchedulerThatDoesNotAnswerIsNotReadyWithinTheBound) {
  ::setenv("FAKE_SPOOLER", "hang", 1);
  const auto start = Clock::now();
  EXPECT_EQ(printer_->StatusByte(), 0x08);
  // The script sleeps for 30 seconds, so waiting for it to end would go far past the bound; the
  // extra second allows for starting and stopping the process.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(platform::kStatusBoundMs + 1000));
}

TEST_F(SpoolerTest, AQueuedJobIsTitledAndCarriesTheReportAsUtf8) {
  Watch watch;
  const std::string wide(86, '-');
  // The byte 0x84 is one character of the report's own code and must reach lp as the two UTF-8
  // bytes C3 A4.
  auto result = Print({"  X =  1.0 \x84", wide}, watch);
  EXPECT_EQ(result.status, HandOverStatus::kQueued);
  EXPECT_EQ(result.jobId, "office-7");
  EXPECT_EQ(result.keptFile, "");
  // The script answers at once, so the hand-over ends before the first notice is due.
  EXPECT_EQ(watch.notices, 0);
  EXPECT_EQ(Recorded("lp.stdin"), "  X =  1.0 \xC3\xA4\n" + wide + "\n");
  // 86 columns do not fit at 10 characters an inch.
  EXPECT_EQ(Recorded("lp.args"), "-t\nzolta /data/in.txt\n-o\ncpi=12\n");
}

TEST_F(SpoolerTest, ANamedDestinationAndLinesThatFit) {
  Watch watch;
  // A destination in the label adds -d in front of the title. The longest line has exactly 80
  // characters and still fits, so no cpi option follows.
  auto result = Print({std::string(80, '='), "END"}, watch, {"LPT2", "praxen", "CON"});
  EXPECT_EQ(result.status, HandOverStatus::kQueued);
  EXPECT_EQ(Recorded("lp.args"), "-d\nLPT2\n-t\npraxen CON\n");
}

TEST_F(SpoolerTest, ARefusedJobIsKeptInTheCurrentDirectory) {
  ::setenv("FAKE_LP", "refuse", 1);
  Watch watch;
  auto result = Print({"LINE 1", "LINE 2"}, watch);
  EXPECT_EQ(result.status, HandOverStatus::kRefused);
  // lp wrote two lines to its error output; they come back as one message, joined by a space.
  EXPECT_EQ(result.message, "lp: Destination \"office\" is not accepting jobs. second line");
  const std::filesystem::path kept = result.keptFile;
  EXPECT_EQ(kept.parent_path(), work_.path() / "cwd");
  // The first 13 characters are the program name from the label and "-report-". Only this prefix
  // is compared, as the rest of the name is not fixed here.
  EXPECT_EQ(kept.filename().string().substr(0, 13), "zolta-report-");
  EXPECT_EQ(work_.Read("cwd/" + kept.filename().string()), "LINE 1\nLINE 2\n");
}

TEST_F(SpoolerTest, WithoutAWritableCurrentDirectoryTheReportIsKeptInTmpdir) {
  ::setenv("FAKE_LP", "refuse", 1);
  std::filesystem::create_directory(work_.path() / "tmp");
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
  ::setenv("TMPDIR", (work_.path() / "tmp").c_str(), 1);
  // A process may lose its current directory this way; creating a file by a relative name then
  // fails, which forces the second choice, TMPDIR.
  std::filesystem::remove(work_.path() / "cwd");  // the current directory is gone
  Watch watch;
  auto result = Print({"KEEP ME"}, watch);
  // Put back before the checks, because a failing ASSERT leaves the test at once. A variable that
  // was not set before is removed and not set to an empty text.
  if (oldTmp != nullptr)
    ::setenv("TMPDIR", savedTmp.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  std::filesystem::current_path(oldCwd_);
  EXPECT_EQ(result.status, HandOverStatus::kRefused);
  ASSERT_EQ(std::filesystem::path(result.keptFile).parent_path(), work_.path() / "tmp");
  EXPECT_EQ(work_.Read("tmp/" + std::filesystem::path(result.keptFile).filename().string()),
            "KEEP ME\n");
}

TEST_F(SpoolerTest, GivingUpTheWaitStopsLpAndKeepsTheReport) {
  ::setenv("FAKE_LP", "hang", 1);
  Watch watch;
  // Set from the start, yet the lower bound below expects the full time up to the first notice:
  // the wish to give up does not shorten that first wait.
  watch.giveUp = true;
  const auto start = Clock::now();
  auto result = Print({"WAITED FOR"}, watch);
  const auto waited = Clock::now() - start;
  EXPECT_EQ(result.status, HandOverStatus::kGivenUp);
  EXPECT_EQ(watch.notices, 1);
  EXPECT_GE(waited, std::chrono::milliseconds(platform::kHandOverNoticeMs));
  // Well under the 30 seconds of the script, so lp cannot have been waited for to its end.
  EXPECT_LT(waited, std::chrono::milliseconds(platform::kHandOverNoticeMs + 1500));
  EXPECT_EQ(work_.Read("cwd/" + std::filesystem::path(result.keptFile).filename().string()),
            "WAITED FOR\n");
}

// An interrupt during the hand-over gives up the wait instead of ending the program (the test
// runner would die of it otherwise), and the interrupt's former handling is back afterwards.
TEST_F(SpoolerTest, AnInterruptDuringTheWaitGivesUpAndKeepsTheReport) {
  ::setenv("FAKE_LP", "hang", 1);
  struct InterruptingWatch final : platform::HandOverWatch {
    void StillWaiting() override { ::raise(SIGINT); }
    bool GiveUp() override { return false; }
  } watch;
  auto [job, error] = printer_->OpenJob({"", "praxen", "m.txt"});
  ASSERT_NE(job, nullptr);
  job->Write("INTERRUPTED");
  job->WriteLineEnd();
  const auto start = Clock::now();
  const auto result = printer_->HandOver(*job, watch);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(platform::kHandOverNoticeMs + 1500));
  EXPECT_EQ(result.status, HandOverStatus::kGivenUp);
  EXPECT_EQ(work_.Read("cwd/" + std::filesystem::path(result.keptFile).filename().string()),
            "INTERRUPTED\n");
  struct sigaction now {};
  ::sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// SIGTERM and SIGHUP during the hand-over give up the wait too; the result names the signal, by
// which the caller then ends the run, and the former handling is back.
TEST_F(SpoolerTest, AnEndingSignalDuringTheWaitIsNotedAndTheReportKept) {
  ::setenv("FAKE_LP", "hang", 1);
  for (const int signalNumber : {SIGTERM, SIGHUP}) {
    struct SignallingWatch final : platform::HandOverWatch {
      explicit SignallingWatch(int number) : n(number) {}
      void StillWaiting() override { ::raise(n); }
      bool GiveUp() override { return false; }
      int n;
    } watch(signalNumber);
    auto [job, error] = printer_->OpenJob({"", "praxen", "m.txt"});
    ASSERT_NE(job, nullptr);
    job->Write("ENDED");
    job->WriteLineEnd();
    const auto result = printer_->HandOver(*job, watch);
    EXPECT_EQ(result.status, HandOverStatus::kGivenUp) << signalNumber;
    EXPECT_EQ(result.endingSignal, signalNumber);
    EXPECT_TRUE(result.mayStillPrint);  // the fake lp took its input before it hung
    EXPECT_EQ(work_.Read("cwd/" + std::filesystem::path(result.keptFile).filename().string()),
              "ENDED\n");
    struct sigaction now {};
    ::sigaction(signalNumber, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << signalNumber;
  }
}

TEST_F(SpoolerTest, AJobLpDidNotReadIsNotQueued) {
  ::setenv("FAKE_LP", "noread", 1);
  Watch watch;
  auto result = Print({"NEVER READ"}, watch);
  EXPECT_EQ(result.status, HandOverStatus::kPartlyRead);
  EXPECT_FALSE(result.mayStillPrint);
  EXPECT_EQ(work_.Read("cwd/" + std::filesystem::path(result.keptFile).filename().string()),
            "NEVER READ\n");
}

TEST_F(SpoolerTest, DestinationNamesThatCouldBeOptionsAreNotReady) {
  const struct {
    const char* name;
    bool usable;
  } cases[] = {{"office", true},    {"LPT2", true},      {"", false},
               {"-h", false},       {"-office", false},  {"off ice", false},
               {"office\n", false}, {"off\tice", false}, {"of\x7f", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::UsableDestinationName(c.name), c.usable) << c.name;
    if (!c.usable) {
      EXPECT_FALSE(platform::SpoolerHasDestination(c.name)) << c.name;
    }
  }
  ::setenv("FAKE_SPOOLER", "ready", 1);
  for (const char* lpdest : {"-h evil.example:631", "office\nevil", "office office"}) {
    ::setenv("LPDEST", lpdest, 1);
    EXPECT_EQ(printer_->StatusByte(), 0x08) << lpdest;
  }
}

TEST_F(SpoolerTest, NoSpoolerAtAll) {
  ::setenv("PATH", fakes_.path().c_str(), 1);
  // PATH now holds the scripts' folder alone, so with both scripts gone an lp installed on the
  // host cannot be found either.
  std::filesystem::remove(fakes_.path() / "lp");
  std::filesystem::remove(fakes_.path() / "lpstat");
  EXPECT_EQ(printer_->StatusByte(), 0x08);
  EXPECT_FALSE(platform::SpoolerHasDestination("office"));
  Watch watch;
  auto result = Print({"X"}, watch);
  EXPECT_EQ(result.status, HandOverStatus::kNoSpooler);
  // Even with no lp to start, the report is not lost: a file name comes back.
  EXPECT_NE(result.keptFile, "");
}

TEST_F(SpoolerTest, ClosingAJobHandsItOverToo) {
  auto [job, error] = printer_->Open();
  ASSERT_NE(job, nullptr);
  job->Write("CLOSED");
  EXPECT_TRUE(job->Close());
  EXPECT_EQ(Recorded("lp.stdin"), "CLOSED");
  EXPECT_EQ(Recorded("lp.args"), "\n");  // untitled, to the default
}

TEST_F(SpoolerTest, DestinationsByName) {
  // The answer follows the exit of lpstat: the script knows office and exits with 1 for other
  // names.
  EXPECT_TRUE(platform::SpoolerHasDestination("office"));
  EXPECT_FALSE(platform::SpoolerHasDestination("LPT2"));
}

TEST(PrinterTest, CondensedPrintOnlyForLinesPast80Columns) {
  // 80 columns at 10 an inch make a line of 8 inches. 96 columns still fit at 12 (12 x 8 = 96),
  // while 97 need 13. 81 would fit at 11 but gets 12, the smallest condensed step, and 1000 would
  // need 125 but stops at 20.
  const struct {
    std::size_t longest;
    const char* option;
  } cases[] = {{0, ""},        {80, ""},       {81, "cpi=12"},  {96, "cpi=12"},
               {97, "cpi=13"}, {98, "cpi=13"}, {1000, "cpi=20"}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CharactersPerInchOption(c.longest), c.option) << c.longest;
  }
}

TEST(FilePrinterTest, WritesTheReportToItsFileAndWaitsNoTime) {
  testing_support::TempDir dir;
  platform::FilePrinter printer(0x10, (dir.path() / "p.txt").string());
  EXPECT_EQ(printer.StatusByte(), 0x10);
  printer.Wait(1000);
  printer.Wait(1000);
  EXPECT_EQ(printer.WaitedMilliseconds(), 2000);
  auto [out, error] = printer.OpenJob({"", "zolta", "in.txt"});
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(printer.LastLabel().input, "in.txt");
  out->Write("LINE");
  out->WriteLineEnd();
  struct : platform::HandOverWatch {
    void StillWaiting() override {}
    bool GiveUp() override { return false; }
  } watch;
  EXPECT_EQ(printer.HandOver(*out, watch).status, HandOverStatus::kQueued);
  EXPECT_EQ(dir.Read("p.txt"), "LINE\n");
}

}  // namespace
