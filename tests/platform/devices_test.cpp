#include "platform/devices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/file_printer.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_model.h"

namespace {

using platform::DeviceKind;

// Runs a test body with the current directory set to dir, and puts the old one back.
class InDirectory {
 public:
  // The old directory is stored before the body changes it; read any later, it would be the new
  // one. The current directory belongs to the whole process, so a test that left it changed would
  // affect the tests after it.
  explicit InDirectory(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  // Runs also when a failed ASSERT leaves the test early. In the tests the guard is declared after
  // the TempDir, so it is destroyed first and the process has left the directory by the time the
  // TempDir goes.
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(DevicesTest, DeviceNamesMapToHostDevices) {
  const struct {
    const char* name;
    DeviceKind kind;
    const char* hostPath;
    // Rows that leave this out expect an empty destination, so a non-printer must not carry one
    // either.
    const char* destination = "";  // of the spooler, for a printer
  } cases[] = {
      {"CON", DeviceKind::kConsole, ""},          {"con", DeviceKind::kConsole, ""},
      {"PRN", DeviceKind::kPrinter, ""},          {"Lpt1", DeviceKind::kPrinter, ""},
      {"NUL", DeviceKind::kNull, "/dev/null"},    {"lpt2", DeviceKind::kPrinter, "", "LPT2"},
      {"LPT3", DeviceKind::kPrinter, "", "LPT3"}, {"COM1", DeviceKind::kPort, "/dev/ttyS0"},
      {"com2", DeviceKind::kPort, "/dev/ttyS1"},  {"COM3", DeviceKind::kPort, "/dev/ttyS2"},
      {"COM4", DeviceKind::kPort, "/dev/ttyS3"},  {"aux", DeviceKind::kPort, "/dev/ttyS0"},
      {"Clock$", DeviceKind::kClock, ""},
  };
  for (const auto& c : cases) {
    auto device = platform::FindDevice(c.name);
    // A missing device must stop the test here, because the lines below dereference the optional.
    ASSERT_TRUE(device.has_value()) << c.name;
    EXPECT_EQ(device->kind, c.kind) << c.name;
    EXPECT_EQ(device->hostPath, c.hostPath) << c.name;
    EXPECT_EQ(device->destination, c.destination) << c.name;
  }
  // Near misses, which must stay ordinary file names. A device name has to match as a whole: a
  // colon, an extension, a drive in front, or a number past LPT3 or COM4 already rules it out.
  for (const char* notDevice : {"CON:", "PRN.TXT", "LPT4", "COM5", "COM", "", "C:\\CON", "NULL"}) {
    EXPECT_FALSE(platform::FindDevice(notDevice).has_value()) << notDevice;
  }
}

TEST(DevicesTest, FullPathResolvesFromTheCurrentDirectory) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Sub" / "deeper");
  InDirectory in(dir.path() / "Sub");
  // The expected paths are built from the directory the system reports, which can be spelled
  // differently from dir.path() when the temporary path runs through a symbolic link.
  const std::string cwd = std::filesystem::current_path().string();
  const std::string parent = std::filesystem::path(cwd).parent_path().string();
  const struct {
    const char* name;
    std::string expected;
  } cases[] = {
      {"Data.Txt", cwd + "/Data.Txt"},  // case kept
      {"./x.dat", cwd + "/x.dat"},
      {".\\x.dat", cwd + "/x.dat"},
      {"..\\x.dat", parent + "/x.dat"},
      {"deeper\\..\\.\\x.dat", cwd + "/x.dat"},
      {"deeper/../../Sub/x.dat", cwd + "/x.dat"},
      {"C:x.dat", cwd + "/x.dat"},
      {"c:\\tmp\\x.dat", "/tmp/x.dat"},
      {"\\a\\\\b\\x", "/a/b/x"},
      {"/a/b/../c", "/a/c"},
      {"\\..\\..\\x", "/x"},  // nothing above the root
      {"C:\\", "/"},
      {"C:", cwd},
      {".", cwd},
      {"", cwd},
      {"deeper\\", cwd + "/deeper/"},  // a trailing separator is kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::HostFullPath(c.name), c.expected) << c.name;
  }
}

// With the current directory removed there is nothing to put in front of a relative name. It is
// still tidied: in a\..\y.dat the .. cancels the a, which leaves y.dat.
TEST(DevicesTest, FullPathWithoutACurrentDirectoryStaysRelative) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "gone");
  InDirectory in(dir.path() / "gone");
  std::filesystem::remove(dir.path() / "gone");
  EXPECT_EQ(platform::HostFullPath("a\\..\\y.dat"), "y.dat");
  EXPECT_EQ(platform::HostFullPath("C:\\x\\y.dat"), "/x/y.dat");  // absolute names still are
  // The .. finds no component to cancel, and the result is a dot rather than an empty name.
  EXPECT_EQ(platform::HostFullPath(".."), ".");
}

// Unlike HostFullPath, this conversion does not add the current directory, so sub\x stays
// relative.
TEST(DevicesTest, HostPathOfTurnsBackslashesAndDropsTheDrive) {
  EXPECT_EQ(platform::HostPathOf("C:\\DATA\\In.txt"), "/DATA/In.txt");
  EXPECT_EQ(platform::HostPathOf("sub\\x"), "sub/x");
  // The bytes stay as given, whatever they encode.
  EXPECT_EQ(platform::HostPathOf("\xC3\xA4.txt"), "\xC3\xA4.txt");
  EXPECT_EQ(platform::HostPathOf("caf\xE9.txt"), "caf\xE9.txt");
  // The explicit length of 7 keeps the NUL and the text behind it in the string. Such a name gives
  // an empty path instead of being cut to "in", which could be another file.
  EXPECT_EQ(platform::HostPathOf(std::string("in\0.txt", 7)), "");
}

TEST(DevicesTest, WhatCanBeOpenedForReading) {
  testing_support::TempDir dir;
  auto file = dir.Write("in.txt", "X=1\n");
  EXPECT_TRUE(platform::CanOpenForReading(file.string()));
  EXPECT_FALSE(platform::CanOpenForReading((dir.path() / "missing.txt").string()));
  EXPECT_FALSE(platform::CanOpenForReading(dir.path().string()));  // a directory
  EXPECT_FALSE(platform::CanOpenForReading(""));
  // Cut at the NUL the name would be the existing file.
  EXPECT_FALSE(platform::CanOpenForReading(file.string() + std::string(1, '\0') + "x"));
  EXPECT_TRUE(platform::CanOpenForReading("NUL"));
  EXPECT_TRUE(platform::CanOpenForReading("con"));
  EXPECT_FALSE(platform::CanOpenForReading("CLOCK$"));
  // A file that may be read but not written exists.
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(platform::CanOpenForReading(file.string()));
  if (::geteuid() != 0) {  // root reads everything
    ::chmod(file.c_str(), 0000);
    EXPECT_FALSE(platform::CanOpenForReading(file.string()));
  }
}

TEST(DevicesTest, OpeningNamesForReadingAndWriting) {
  testing_support::TempDir dir;
  platform::ScreenModel console;
  platform::FilePrinter printer(0x90, (dir.path() / "printed.txt").string());
  auto nul = platform::OpenForReading("nul").file;
  ASSERT_TRUE(nul.has_value());
  EXPECT_TRUE(nul->AtEnd());
  const platform::OpenedInput con = platform::OpenForReading("CON");
  EXPECT_FALSE(con.file.has_value());
  EXPECT_EQ(con.error.number, EINVAL);
  const platform::OpenedInput clock = platform::OpenForReading("CLOCK$");
  EXPECT_FALSE(clock.file.has_value());
  EXPECT_EQ(clock.error.number, ENODEV);

  auto screen = platform::OpenForWriting("con", console, printer, false).file;
  ASSERT_NE(screen, nullptr);
  screen->Write("ON SCREEN");
  screen->WriteLineEnd();
  EXPECT_FALSE(screen->Failed());
  EXPECT_TRUE(screen->Close());
  EXPECT_EQ(console.Transcript(), "ON SCREEN\n");

  auto prn = platform::OpenForWriting("PRN", console, printer, false).file;
  ASSERT_NE(prn, nullptr);
  prn->Write("REPORT");
  prn->WriteLineEnd();
  EXPECT_TRUE(prn->Close());
  EXPECT_EQ(dir.Read("printed.txt"), "REPORT\n");

  auto bin = platform::OpenForWriting("NUL", console, printer, false).file;
  ASSERT_NE(bin, nullptr);
  bin->Write("gone");
  EXPECT_FALSE(bin->Failed());
  EXPECT_TRUE(bin->Close());

  const platform::OpenedOutput clockOut =
      platform::OpenForWriting("clock$", console, printer, false);
  EXPECT_EQ(clockOut.file, nullptr);
  EXPECT_EQ(clockOut.error.number, ENODEV);

  const std::string name = (dir.path() / "out.txt").string();
  auto out = platform::OpenForWriting(name, console, printer, false).file;
  ASSERT_NE(out, nullptr);
  out->Write("X");
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(dir.Read("out.txt"), "X");
  auto in = platform::OpenForReading(name).file;
  ASSERT_TRUE(in.has_value());
  EXPECT_EQ(in->ReadLine(255), "X");
}

TEST(DevicesTest, APortThatIsMissingIsNeverCreated) {
  // COM4 is /dev/ttyS3, which a test machine does not have: opening it fails and creates nothing.
  if (::access("/dev/ttyS3", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/ttyS3";
  platform::ScreenModel console;
  platform::FilePrinter printer(0x90, "/dev/null");
  const platform::OpenedOutput port = platform::OpenForWriting("COM4", console, printer, false);
  EXPECT_EQ(port.file, nullptr);
  EXPECT_NE(port.error.number, 0);
  EXPECT_NE(::access("/dev/ttyS3", F_OK), 0);
}

TEST(DevicesTest, EveryPrinterNameIsAJobForTheSpoolerNeverAPort) {
  testing_support::TempDir dir;
  platform::ScreenModel console;
  platform::FilePrinter printer(0x90, (dir.path() / "printed.txt").string());
  const struct {
    const char* name;
    const char* destination;
  } cases[] = {{"prn", ""}, {"LPT1", ""}, {"lpt2", "LPT2"}, {"Lpt3", "LPT3"}};
  for (const auto& c : cases) {
    auto job =
        platform::OpenForWriting(c.name, console, printer, false, {"", "praxen", "in.txt"}).file;
    ASSERT_NE(job, nullptr) << c.name;
    EXPECT_TRUE(job->Close());
    EXPECT_EQ(printer.LastLabel().destination, c.destination) << c.name;
    EXPECT_EQ(printer.LastLabel().program, "praxen") << c.name;
    EXPECT_EQ(printer.LastLabel().input, "in.txt") << c.name;
  }
}

}  // namespace
