#include "toolkit/file_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "tests/support/file_printer.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_model.h"

namespace {

using toolkit::CountedString;

struct Fixture {
  platform::ScreenModel console;
  platform::SystemClock clock;
  platform::FilePrinter printer{0x90, "/dev/null"};
  toolkit::Session session{console, clock, printer, {}};
};

TEST(CheckFileNameTest, RulesInOrder) {
  // Only the part behind the last separator or drive is checked for presence and length, so
  // "C:\DATA\" has no file name and a long directory does no harm. Length counts UTF-8 bytes: 127
  // characters of two bytes make 254 and pass, 128 make 256 and fail. The illegal names match only
  // when they are all that was typed: "CLOCK$" is refused, "C:\CLOCK$" accepted.
  const struct {
    std::string name;
    std::string message;  // empty: accepted, nothing written
  } cases[] = {
      {"", "NO FILENAME"},
      {"C:", "NO FILENAME"},
      {"C:\\DATA\\", "NO FILENAME"},
      {"data/", "NO FILENAME"},
      {"MY FILE", "CHARACTER   NOT ALLOWED IN FILENAME MY FILE"},
      {"A*.DAT", "CHARACTER * NOT ALLOWED IN FILENAME A*.DAT"},
      {"X?.DAT", "CHARACTER ? NOT ALLOWED IN FILENAME X?.DAT"},
      {"DATA+1", "CHARACTER + NOT ALLOWED IN FILENAME DATA+1"},
      {"A\"B", "CHARACTER \" NOT ALLOWED IN FILENAME A\"B"},
      {"A,B", "CHARACTER , NOT ALLOWED IN FILENAME A,B"},
      {"A;B", "CHARACTER ; NOT ALLOWED IN FILENAME A;B"},
      {"A<B", "CHARACTER < NOT ALLOWED IN FILENAME A<B"},
      {"A=B", "CHARACTER = NOT ALLOWED IN FILENAME A=B"},
      {"A>B", "CHARACTER > NOT ALLOWED IN FILENAME A>B"},
      {"A[B", "CHARACTER [ NOT ALLOWED IN FILENAME A[B"},
      {"A]B", "CHARACTER ] NOT ALLOWED IN FILENAME A]B"},
      {"A^B", "CHARACTER ^ NOT ALLOWED IN FILENAME A^B"},
      {"A|B", "CHARACTER | NOT ALLOWED IN FILENAME A|B"},
      {"A\x7F"
       "B",
       "CHARACTER \x7F NOT ALLOWED IN FILENAME A\x7F"
       "B"},
      {"A\xFF"
       "B",
       "CHARACTER \xFF NOT ALLOWED IN FILENAME A\xFF"
       "B"},
      {"AB*+", "CHARACTER * NOT ALLOWED IN FILENAME AB*+"},  // the first one counts
      {"TOOLONGNAME*.DATA", "CHARACTER * NOT ALLOWED IN FILENAME TOOLONGNAME*.DATA"},
      // A component holds up to 255 bytes as the host spells it (UTF-8), with any extension.
      {"DATA.TEXT", ""},
      {".PROFILE", ""},
      {"longfilename.txt", ""},
      {"C:\\DIR\\NINECHARS", ""},
      {std::string(255, 'a'), ""},
      {"x/" + std::string(127, '\x84'), ""},  // 254 bytes
      {"x/" + std::string(128, '\x84'), "FILENAME x/" + std::string(128, '\x84') + " TOO LONG"},
      {std::string(100, '\xC4') + "/" + std::string(80, 'b'), ""},  // only the last one counts
      {".", "FILENAME . ILLEGAL"},
      {"..", "FILENAME .. ILLEGAL"},
      {"Clock$", "FILENAME Clock$ ILLEGAL"},
      {"CLOCK$", "FILENAME CLOCK$ ILLEGAL"},
      {"LONGNAME.DAT", ""},
      {"EIGHTCHR", ""},
      {"A.B.C", ""},
      {"NAME.", ""},
      {"C:\\VERYLONGDIRECTORY\\X.DAT", ""},
      {"C:\\CLOCK$", ""},
      {"sub/VERYLONGDIRECTORY/x.dat", ""},  // "/" separates directories too
      {"../data/x.dat", ""},
      {"dir.longext\\x", ""},  // a "." before the last separator is no extension
      {"!#$%&'()-@_`{}~.x", ""},
      {"!#$%&'(", ""},
      {")-@_`{}~", ""},
      {"\x80\x84\x94\xFE", ""},
      {"A:B", ""},
      {"con", ""},
  };
  for (const auto& c : cases) {
    Fixture f;
    const bool ok = toolkit::CheckFileName(f.session, CountedString(c.name));
    EXPECT_EQ(ok, c.message.empty()) << c.name;
    // A message longer than a screen row is wrapped there; its text is what counts.
    std::string shown = f.console.Transcript();
    // Has to be read before the line ends are erased below, since they include the final one.
    const bool endsLine = !shown.empty() && shown.back() == '\n';
    std::erase(shown, '\n');
    EXPECT_EQ(shown, c.message) << c.name;
    // A refused name's message ends its line; an accepted name writes nothing at all.
    EXPECT_EQ(endsLine, !c.message.empty()) << c.name;
    EXPECT_EQ(f.console.BellCount(), 0) << c.name;  // the callers beep
  }
}

TEST(DeviceNameTest, WholeNamesInAnyCase) {
  for (const char* yes : {"con", "CON", "Prn", "nul", "LPT1", "Lpt2", "lpt3", "COM1", "com2",
                          "COM3", "Com4", "aux", "clock$", "CLOCK$"}) {
    EXPECT_TRUE(toolkit::IsDeviceName(CountedString(yes))) << yes;
  }
  // The numbers stop at LPT3 and COM4, and a colon, extension, drive or separator makes the name
  // an ordinary one.
  for (const char* no :
       {"LPT4", "COM5", "CON:", "PRN.TXT", "LPT1:", "", "C:CON", "\\CON", "CONX", "COM"}) {
    EXPECT_FALSE(toolkit::IsDeviceName(CountedString(no))) << no;
  }
  for (const char* yes : {"CON", "Con", "con", "cON"}) {
    EXPECT_TRUE(toolkit::IsConsole(CountedString(yes))) << yes;
  }
  // The whole name has to match, so a shorter or longer one such as "co" or "cons" fails.
  for (const char* no : {"CON:", "PRN", "co", "cons", ""}) {
    EXPECT_FALSE(toolkit::IsConsole(CountedString(no))) << no;
  }
}

TEST(FileExistsTest, OpenableFilesAndDevices) {
  testing_support::TempDir dir;
  auto file = dir.Write("in.txt", "X=1\n");
  std::filesystem::create_directory(dir.path() / "folder");
  EXPECT_TRUE(toolkit::FileExists(CountedString(file.string())));
  EXPECT_FALSE(toolkit::FileExists(CountedString((dir.path() / "missing.txt").string())));
  // A directory does not count as an existing file.
  EXPECT_FALSE(toolkit::FileExists(CountedString((dir.path() / "folder").string())));
  // A path that leads through an ordinary file cannot be opened, and gives false like a missing
  // one.
  EXPECT_FALSE(toolkit::FileExists(CountedString((dir.path() / "in.txt/x").string())));
  EXPECT_FALSE(toolkit::FileExists(CountedString("")));
  ::chmod(file.c_str(), 0444);  // may not be written: still exists
  EXPECT_TRUE(toolkit::FileExists(CountedString(file.string())));
  // Root may read a file whatever its mode, so the unreadable case can be tested only as another
  // user.
  if (::geteuid() != 0) {
    ::chmod(file.c_str(), 0000);
    EXPECT_FALSE(toolkit::FileExists(CountedString(file.string())));
  }
  EXPECT_TRUE(toolkit::FileExists(CountedString("CON")));
  EXPECT_TRUE(toolkit::FileExists(CountedString("nul")));
  // IsDeviceName accepts this name, yet it does not count as an existing file as "CON" and "nul"
  // do.
  EXPECT_FALSE(toolkit::FileExists(CountedString("CLOCK$")));
  // Names with "\" and a drive name the same file.
  std::string dosName = "C:" + file.string();
  // Turns "C:/tmp/in.txt" into "C:\tmp\in.txt".
  for (char& c : dosName) {
    if (c == '/') c = '\\';
  }
  ::chmod(file.c_str(), 0644);
  // The mode has been set back to 0644 by now; after the 0000 above an ordinary user could not
  // open the file.
  EXPECT_TRUE(toolkit::FileExists(CountedString(dosName)));
}

TEST(PrinterNotReadyTest, StatusBitsAfterAOneSecondWait) {
  // The result is true when 0x80 is clear and 0x10 or 0x08 is set. 0x30 has 0x10 without 0x80, so
  // it is true; 0x98 has both bits but also 0x80, so it is false; 0x07 has none of the three.
  const struct {
    int status;
    bool notReady;
  } cases[] = {
      {0x10, true},  {0x08, true},  {0x18, true},  {0x90, false}, {0x88, false},
      {0x00, false}, {0x80, false}, {0x98, false}, {0x07, false}, {0x30, true},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.printer.SetStatusByte(c.status);
    EXPECT_EQ(toolkit::PrinterNotReady(f.session), c.notReady) << std::hex << c.status;
    EXPECT_EQ(f.printer.WaitedMilliseconds(), 1000);
    // The status is read once, not polled during the wait.
    EXPECT_EQ(f.printer.StatusReads(), 1);
    EXPECT_EQ(f.console.Transcript(), "");  // the test only informs
  }
}

TEST(FullPathTest, DotsBackslashesAndTheDrive) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "Work");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.path() / "Work");
  // Read back after the change, so the expected paths have the form the system reports, even if
  // the temporary path leads through a symbolic link.
  const std::string cwd = std::filesystem::current_path().string();
  const std::string parent = std::filesystem::path(cwd).parent_path().string();
  EXPECT_EQ(toolkit::FullPath("Eq.Dat").str(), cwd + "/Eq.Dat");
  EXPECT_EQ(toolkit::FullPath(".\\Eq.Dat").str(), cwd + "/Eq.Dat");
  EXPECT_EQ(toolkit::FullPath("..\\Eq.Dat").str(), parent + "/Eq.Dat");
  // A drive without a root leaves the path relative to the current directory.
  EXPECT_EQ(toolkit::FullPath("C:Eq.Dat").str(), cwd + "/Eq.Dat");
  // "." and "SUB\.." are removed and the drive is dropped; the test creates none of these folders.
  EXPECT_EQ(toolkit::FullPath("C:\\DATA\\.\\SUB\\..\\Eq.Dat").str(), "/DATA/Eq.Dat");
  EXPECT_EQ(toolkit::FullPath("d:/data/eq.dat").str(), "/data/eq.dat");
  // A full path longer than 255 characters: the name as typed stands for it.
  const std::string deep = std::string(120, 'a') + "\\" + std::string(120, 'b') + "\\x.dat";
  // The typed name has 247 characters and fits, but the current directory in front takes it past
  // 255. It comes back unchanged, backslashes included.
  EXPECT_EQ(toolkit::FullPath(CountedString(deep)).str(), deep);
  // Goes back before dir is destroyed at the end of the test, and so that later tests start in the
  // old directory.
  std::filesystem::current_path(old);
}

}  // namespace
