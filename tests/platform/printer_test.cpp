#include "platform/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "tests/support/file_printer.h"
#include "tests/support/program_run.h"

namespace {

// Puts stand-ins for the spooler's lp and lpstat first on PATH for the life of the fixture.
// They answer from the environment: FAKE_SPOOLER (ready, nodest, disabled, rejecting, broken),
// FAKE_LP_OUT (where lp puts its job) and FAKE_LP_EXIT.
class SpoolerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::access("/dev/lp0", F_OK) == 0) GTEST_SKIP() << "this machine has a parallel port";
    oldPath_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    Script("lpstat",
           "#!/bin/sh\n"
           "[ \"$FAKE_SPOOLER\" = broken ] && exit 1\n"
           "case \"$1\" in\n"
           "  -d) if [ \"$FAKE_SPOOLER\" = nodest ]; then echo 'no system default destination';\n"
           "      else echo 'system default destination: office'; fi ;;\n"
           "  -p) [ \"$2\" = office ] || exit 1\n"
           "      if [ \"$FAKE_SPOOLER\" = disabled ]; then echo 'printer office disabled since Mon';\n"
           "      else echo 'printer office is idle.  enabled since Mon'; fi ;;\n"
           "  -a) [ \"$2\" = office ] || exit 1\n"
           "      if [ \"$FAKE_SPOOLER\" = rejecting ]; then echo 'office not accepting requests since Mon -';\n"
           "      else echo 'office accepting requests since Mon'; fi ;;\n"
           "esac\n");
    Script("lp", "#!/bin/sh\ncat > \"$FAKE_LP_OUT\"\necho 'request id is office-1 (1 file(s))'\n"
                 "exit ${FAKE_LP_EXIT:-0}\n");
    ::setenv("PATH", (dir_.path().string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override {
    if (!oldPath_.empty()) ::setenv("PATH", oldPath_.c_str(), 1);
    ::unsetenv("FAKE_SPOOLER");
    ::unsetenv("FAKE_LP_OUT");
    ::unsetenv("FAKE_LP_EXIT");
  }
  void Script(const std::string& name, const std::string& text) {
    auto path = dir_.Write(name, text);
    ::chmod(path.c_str(), 0755);
  }

  testing_support::TempDir dir_;
  std::string oldPath_;
};

TEST_F(SpoolerTest, StatusByteFromTheDefaultDestination) {
  const struct {
    const char* state;
    int status;
  } cases[] = {
      {"ready", 0x90}, {"nodest", 0x08}, {"disabled", 0x08}, {"rejecting", 0x08}, {"broken", 0x08},
  };
  auto printer = platform::MakeSystemPrinter();
  for (const auto& c : cases) {
    ::setenv("FAKE_SPOOLER", c.state, 1);
    EXPECT_EQ(printer->StatusByte(), c.status) << c.state;
  }
}

TEST_F(SpoolerTest, TheReportIsSpooledAsOneJobWhenClosed) {
  const std::string job = (dir_.path() / "job.txt").string();
  ::setenv("FAKE_LP_OUT", job.c_str(), 1);
  auto printer = platform::MakeSystemPrinter();
  platform::IoError error;
  auto out = printer->Open(error);
  ASSERT_NE(out, nullptr);
  out->Write("  X =  1.0 \x84");
  out->WriteLineEnd();
  out->Write(std::string(3000, '-'));
  out->WriteLineEnd();
  EXPECT_FALSE(out->Failed());
  EXPECT_NE(::access(job.c_str(), F_OK), 0);  // nothing printed before the close
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(dir_.Read("job.txt"), "  X =  1.0 \xC3\xA4\n" + std::string(3000, '-') + "\n");
}

TEST_F(SpoolerTest, ARefusedJobFailsTheClose) {
  ::setenv("FAKE_LP_OUT", (dir_.path() / "job.txt").c_str(), 1);
  ::setenv("FAKE_LP_EXIT", "1", 1);
  auto printer = platform::MakeSystemPrinter();
  platform::IoError error;
  auto out = printer->Open(error);
  ASSERT_NE(out, nullptr);
  out->Write("X");
  EXPECT_FALSE(out->Close());
  EXPECT_EQ(out->LastError().number, EIO);
}

TEST_F(SpoolerTest, NoSpoolerAtAll) {
  ::setenv("PATH", dir_.path().string().c_str(), 1);
  ::unlink((dir_.path() / "lp").c_str());
  ::unlink((dir_.path() / "lpstat").c_str());
  auto printer = platform::MakeSystemPrinter();
  EXPECT_EQ(printer->StatusByte(), 0x08);
  platform::IoError error;
  auto out = printer->Open(error);
  ASSERT_NE(out, nullptr);
  out->Write("X");
  EXPECT_FALSE(out->Close());
  EXPECT_EQ(out->LastError().number, ENOENT);
}

TEST(ParallelPortTest, BiosStatusFromThePortRegister) {
  const struct {
    int port;
    int bios;
  } cases[] = {
      {0xD8, 0x90},  // idle and on line: not busy, selected, no error, no acknowledge pulse
      {0x58, 0x10},  // busy and selected
      {0x50, 0x18},  // busy, selected, error line low
      {0xF8, 0xB0},  // out of paper while not busy
      {0x98, 0xD0},  // acknowledging
      {0x48, 0x00},  // nothing on the lines but the inactive error and acknowledge
      {0x07, 0x48},  // the unused low bits do not show
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::BiosStatusFromPort(c.port), c.bios) << std::hex << c.port;
  }
}

TEST(FilePrinterTest, WritesTheReportToItsFileAndWaitsNoTime) {
  testing_support::TempDir dir;
  platform::FilePrinter printer(0x10, (dir.path() / "p.txt").string());
  EXPECT_EQ(printer.StatusByte(), 0x10);
  printer.Wait(1000);
  printer.Wait(1000);
  EXPECT_EQ(printer.WaitedMilliseconds(), 2000);
  platform::IoError error;
  auto out = printer.Open(error);
  ASSERT_NE(out, nullptr);
  out->Write("LINE");
  out->WriteLineEnd();
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(dir.Read("p.txt"), "LINE\n");
}

}  // namespace
