#include "toolkit/directory_browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/directory.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"

namespace toolkit {
namespace {

namespace fs = std::filesystem;

using testing_support::FixedClock;
using testing_support::NoPrinter;

constexpr char kPrompt[] = "Enter a directory mask, e.g. *.* (Enter 0 to exit directory)";

// The last line end adds no empty element, while empty lines in between are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fields of listing rows: 15 columns each, five to a row.
std::multiset<std::string> Fields(const std::vector<std::string>& rows) {
  // A multiset drops the order but keeps duplicates, so an entry listed twice makes a comparison
  // fail.
  std::multiset<std::string> fields;
  for (const std::string& row : rows) {
    // A row of 33 characters gives fields at 0, 15 and 30. A name wider than one field would be
    // cut into pieces here, so the tests with long names split their rows themselves.
    for (std::size_t at = 0; at < row.size(); at += 15) {
      std::string field = row.substr(at, 15);
      // For a field of blanks the search gives npos, and npos + 1 wraps to 0, so the field becomes
      // empty.
      field.erase(field.find_last_not_of(' ') + 1);
      fields.insert(field);
    }
  }
  return fields;
}

// Runs the browser in a temporary folder that is the current directory meanwhile.
struct BrowserFixture : ::testing::Test {
  // Destroyed after the destructor's body has run, so the folder is no longer the current
  // directory by then.
  testing_support::TempDir temp;
  // Member initialisers run before the constructor's body, so this holds the directory from before
  // the change.
  fs::path previous = fs::current_path();
  FixedClock clock;
  NoPrinter printer;

  BrowserFixture() { fs::current_path(temp.path()); }
  ~BrowserFixture() override { fs::current_path(previous); }

  // Asked anew at each call, so it follows a test that changes the directory again. The path has
  // no closing separator; callers add "/".
  std::string Cwd() const { return platform::HostFullPath(""); }

  // The name is relative to the temporary folder, not to the current directory. Tests create the
  // parent with Folder first.
  void Touch(const std::string& name) const { temp.Write(name, "x"); }
  // Creates missing parents as well: "sub/deeper" also makes "sub".
  void Folder(const std::string& name) const { fs::create_directories(temp.path() / name); }

  // The transcript of a browser run with the given lines typed.
  std::string Browse(const std::string& typed, std::int16_t pause = 80) {
    platform::ScreenModel screen(typed);
    Session session{screen, clock, printer, Real6()};
    BrowseDirectory(session, pause, 14, 0, 0, 2);
    EXPECT_EQ(screen.KeysLeft(), 0u);
    return screen.Transcript();
  }

  // The totals line expected for a directory path, with the free space (which other processes
  // change meanwhile) as "<free>"; compare it with WithoutFreeBytes of the line written.
  static std::string Totals(int files, int directories, const std::string& directory) {
    const platform::DiskSpace space = platform::SpaceOf(directory);
    // The file count is right-aligned in four columns: 3 blanks before 5, 2 before 10, 1 before
    // 161.
    std::string line = std::string(files < 10    ? 3
                                   : files < 100 ? 2
                                                 : 1,
                                   ' ') +
                       std::to_string(files) + " files, " + std::to_string(directories) +
                       " directories";
    // A free figure of -1 means the space is unknown; the line then ends after the directories.
    if (space.freeBytes != -1) {
      line += ", <free> bytes free of " + std::to_string(space.totalBytes) + " on " +
              space.mountPoint + ":";
    }
    return line;
  }
};

// The totals line with its free-space figure, when it is a number, replaced by "<free>".
std::string WithoutFreeBytes(const std::string& line) {
  // Digits only: a written "-1" would not be replaced, so the comparison with Totals would fail.
  static const std::regex kFree(", [0-9]+ bytes free of ");
  return std::regex_replace(line, kFree, ", <free> bytes free of ");
}

// One listing: the lines between "Directory using mask" and the totals line.
struct Listing {
  std::string heading;
  // Pause lines land here too; the test of the pauses separates them from the entries.
  std::vector<std::string> rows;
  std::string totals;
};

// Splits a transcript of one mask followed by "0" into its parts, checking the dialogue lines.
Listing OneListing(const std::string& transcript, const std::string& typedMask) {
  std::vector<std::string> lines = Lines(transcript);
  Listing listing;
  EXPECT_GE(lines.size(), 6u) << transcript;
  // EXPECT_GE does not stop the function, so this return keeps the indexes below inside the
  // vector. Six lines are the least a run gives: prompt, echo, heading, totals, prompt and "? 0".
  if (lines.size() < 6) return listing;
  EXPECT_EQ(lines[0], kPrompt);
  std::string echo = "? " + typedMask;
  // The transcript has no blanks at the end of a line, so an empty mask is echoed as "?" alone.
  echo.erase(echo.find_last_not_of(' ') + 1);
  EXPECT_EQ(lines[1], echo);
  EXPECT_EQ(lines[lines.size() - 2], kPrompt);
  EXPECT_EQ(lines.back(), "? 0");
  listing.heading = lines[2];
  listing.totals = lines[lines.size() - 3];
  // Three lines are cut off at each end. With exactly six lines both iterators meet and rows stays
  // empty.
  listing.rows.assign(lines.begin() + 3, lines.end() - 3);
  return listing;
}

TEST_F(BrowserFixture, EmptyMaskListsTheCurrentDirectory) {
  Touch("a.dat");
  Touch("b.txt");
  Folder("sub");
  const Listing l = OneListing(Browse("\n0\n"), "");
  EXPECT_EQ(l.heading, "Directory using mask " + Cwd() + "/*.*");
  ASSERT_EQ(l.rows.size(), 1u);
  // A directory's name is followed by "d". The entries "." and ".." are listed and counted too,
  // hence three directories for one folder created.
  EXPECT_EQ(Fields(l.rows), (std::multiset<std::string>{".d", "..d", "a.dat", "b.txt", "subd"}));
  EXPECT_EQ(WithoutFreeBytes(l.totals), Totals(2, 3, Cwd() + "/"));
}

TEST_F(BrowserFixture, PromptColoursAndTheEndOnZero) {
  platform::ScreenModel screen("  0  \n");
  Session session{screen, clock, printer, Real6()};
  BrowseDirectory(session, 80, 14, 0, 0, 2);
  EXPECT_EQ(screen.Transcript(), std::string(kPrompt) + "\n?   0\n");
  const std::string row = screen.RowText(1);
  const std::size_t hint = row.find("Enter 0 ");
  ASSERT_NE(hint, std::string::npos);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const auto cell = screen.At(1, static_cast<int>(i) + 1);
    const bool inHint = i >= hint && i < hint + 8;
    EXPECT_EQ(cell.color, inHint ? 0 : 14) << i;
    EXPECT_EQ(cell.background, inHint ? 2 : 0) << i;
  }
  EXPECT_EQ(screen.TextColor(), 14);
  EXPECT_EQ(screen.TextBackground(), 0);
}

TEST_F(BrowserFixture, EndOfInputAtTheMaskEndsTheRun) {
  platform::ScreenModel screen("");
  Session session{screen, clock, printer, Real6()};
  EXPECT_THROW(BrowseDirectory(session, 80, 14, 0, 0, 2), ProgramExit);
}

// Without a closing separator "sub" is a pattern in the current directory. It matches the folder
// itself, whose contents stay unlisted, and the totals name the current directory. The heading
// keeps the typed case while the entry shows the spelling on disk.
TEST_F(BrowserFixture, FolderWithoutClosingSeparatorListsItsOwnEntry) {
  Folder("Sub");
  Touch("Sub/inner.dat");
  const Listing l = OneListing(Browse("sub\n0\n"), "sub");
  EXPECT_EQ(l.heading, "Directory using mask " + Cwd() + "/sub");
  EXPECT_EQ(Fields(l.rows), (std::multiset<std::string>{"Subd"}));
  EXPECT_EQ(WithoutFreeBytes(l.totals), Totals(0, 1, Cwd() + "/"));
}

// A closing separator, here a backslash, makes the mask a directory, and the missing pattern
// becomes "*.*".
TEST_F(BrowserFixture, DotEntriesOfASubdirectoryAreDirectories) {
  Folder("sub/deeper");
  Touch("sub/one.txt");
  const Listing l = OneListing(Browse("sub\\\n0\n"), "sub\\");
  EXPECT_EQ(l.heading, "Directory using mask " + Cwd() + "/sub/*.*");
  EXPECT_EQ(Fields(l.rows), (std::multiset<std::string>{".d", "..d", "deeperd", "one.txt"}));
  EXPECT_EQ(WithoutFreeBytes(l.totals), Totals(1, 3, Cwd() + "/sub/"));
}

TEST_F(BrowserFixture, RowsOfFiveAndNoEmptyLineBeforeTheTotals) {
  // 5 and 10 fill their last row exactly, where an extra line end would give an empty row; 6
  // starts a second row.
  for (int count : {5, 6, 10}) {
    const std::string folder = "n" + std::to_string(count);
    Folder(folder);
    std::multiset<std::string> expected;
    for (int i = 0; i < count; ++i) {
      Touch(folder + "/f" + std::to_string(i) + ".dat");
      expected.insert("f" + std::to_string(i) + ".dat");
    }
    Touch(folder + "/other.txt");  // not matched
    const std::string mask = folder + "/*.dat";
    const Listing l = OneListing(Browse(mask + "\n0\n"), mask);
    // Rounds up: 5 entries give 1 row, 6 and 10 give 2.
    EXPECT_EQ(l.rows.size(), static_cast<std::size_t>((count + 4) / 5)) << count;
    for (const std::string& row : l.rows) EXPECT_FALSE(row.empty()) << count;
    EXPECT_EQ(Fields(l.rows), expected) << count;
    EXPECT_EQ(WithoutFreeBytes(l.totals), Totals(count, 0, Cwd() + "/" + folder + "/"));
  }
}

TEST_F(BrowserFixture, FieldsOfFifteenColumnsFiveToARow) {
  // Names of 12 characters; the hidden directory's field has 14 characters.
  Folder(".hiddenx.dir");
  for (const char* name : {"abcdefgh.dat", "abcdefgh.da1", "abcdefgh.da2", "abcdefgh.da3",
                           "abcdefgh.da4", "abcdefgh.da5"}) {
    Touch(name);
  }
  // The upper-case pattern finds lower-case extensions, and seven entries match: six files and the
  // hidden directory.
  const Listing l = OneListing(Browse("*.D*\n0\n"), "*.D*");
  ASSERT_EQ(l.rows.size(), 2u);
  EXPECT_EQ(Fields({l.rows[0]}).size(), 5u);
  EXPECT_EQ(Fields({l.rows[1]}).size(), 2u);
  for (const std::string& row : l.rows) {
    for (std::size_t at = 0; at < row.size(); at += 15) {
      EXPECT_NE(row[at], ' ') << row;  // every field starts in its column
      if (at > 0) {
        EXPECT_EQ(row[at - 1], ' ') << row;  // and the one before ends in blanks
      }
    }
  }
  // The marks "dh" bring the 12-character directory name to 14, which leaves one blank in its
  // field.
  EXPECT_EQ(Fields(l.rows), (std::multiset<std::string>{
                                "abcdefgh.dat", "abcdefgh.da1", "abcdefgh.da2", "abcdefgh.da3",
                                "abcdefgh.da4", "abcdefgh.da5", ".hiddenx.dirdh"}));
}

TEST_F(BrowserFixture, PausesAfterEvery80EntriesAtTheStartOfARow) {
  // Both counts leave a single entry behind the last pause, so a row of one entry has to follow
  // it.
  for (int count : {81, 161}) {
    const std::string folder = "p" + std::to_string(count);
    Folder(folder);
    for (int i = 0; i < count; ++i) Touch(folder + "/e" + std::to_string(i) + ".x");
    const std::string mask = folder + "/*.X";
    std::string typed = mask + "\n";
    // One answer for each pause: 81 / 80 gives 1 and 161 / 80 gives 2. If a pause did not come,
    // its "go" would be read as the next mask.
    for (int pause = 0; pause < count / 80; ++pause) typed += "go\n";
    const Listing l = OneListing(Browse(typed + "0\n"), mask);
    std::vector<std::string> entryRows;
    std::vector<std::size_t> pauseRows;
    for (std::size_t i = 0; i < l.rows.size(); ++i) {
      if (l.rows[i].rfind("Return", 0) == 0) {
        EXPECT_EQ(l.rows[i], "Return to continue go");
        pauseRows.push_back(i);
      } else {
        entryRows.push_back(l.rows[i]);
      }
    }
    // 80 entries fill rows 0 to 15, so the first pause is row 16. The next 80 fill rows 17 to 32,
    // which puts the second at 33.
    const std::vector<std::size_t> expectedPauses =
        count == 81 ? std::vector<std::size_t>{16} : std::vector<std::size_t>{16, 33};
    EXPECT_EQ(pauseRows, expectedPauses);
    EXPECT_EQ(Fields(entryRows).size(), static_cast<std::size_t>(count));
    // 81 entries take 17 rows and 161 take 33, pause lines not counted.
    EXPECT_EQ(entryRows.size(), static_cast<std::size_t>(count / 5 + 1));
    EXPECT_EQ(Fields({entryRows.back()}).size(), 1u) << entryRows.back();
    EXPECT_EQ(WithoutFreeBytes(l.totals), Totals(count, 0, Cwd() + "/" + folder + "/"));
  }
}

TEST_F(BrowserFixture, HiddenAndReadOnlyMarksAreTheEntriesOwn) {
  Folder("m");
  Touch("m/.profile");
  Folder("m/.cache");
  Touch("m/plain");
  Touch("m/locked");
  Folder("m/shut");
  fs::permissions(temp.path() / "m/locked", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(temp.path() / "m/shut", fs::perms::owner_read | fs::perms::owner_exec);
  // "r" is the owner-write bit of the entry, the same for every viewer; "h" a leading ".".
  const std::multiset<std::string> expected{".d",      "..d",   ".cachedh", ".profileh",
                                            "lockedr", "plain", "shutdr"};
  const Listing l = OneListing(Browse("m\\*.*\n0\n"), "m\\*.*");
  EXPECT_EQ(Fields(l.rows), expected);
  EXPECT_EQ(WithoutFreeBytes(l.totals), Totals(3, 4, Cwd() + "/m/"));
  if (::geteuid() != 0) GTEST_SKIP() << "the listing as another user needs root to change user";

  // The same marks for an ordinary user (a child process as "nobody"), who may write none of
  // these entries.
  const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                    fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(temp.path(), open);
  fs::permissions(temp.path() / "m", open);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 2;
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      platform::ScreenModel screen;
      Session session{screen, clock, printer, Real6()};
      ListDirectory(session, Cwd() + "/m/", "*.*", 80);
      std::vector<std::string> rows = Lines(screen.Transcript());
      rows.pop_back();  // the totals
      code = Fields(rows) == expected ? 0 : 1;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: marks wrong for an ordinary user; 2: setuid failed";
}

TEST_F(BrowserFixture, EntriesAreSortedWithoutRegardToCase) {
  for (const char* name : {"b.txt", "A.txt", "c", "B2", "a1", ".x", "_u", "Zed", "a"}) {
    Touch(name);
  }
  const Listing l = OneListing(Browse("\n0\n"), "");
  // The order is what counts here, so the rows are read into a vector and not through Fields.
  std::vector<std::string> order;
  for (const std::string& row : l.rows) {
    for (std::size_t at = 0; at < row.size(); at += 15) {
      std::string field = row.substr(at, 15);
      order.push_back(field.erase(field.find_last_not_of(' ') + 1));
    }
  }
  // Letters compare as upper case: "_" (95) comes behind "Z" (90), but would come before "z"
  // (122). The "." (46) sorts before "1" (49), so "A.txt" precedes "a1".
  EXPECT_EQ(order, (std::vector<std::string>{".d", "..d", ".xh", "a", "A.txt", "a1", "b.txt", "B2",
                                             "c", "Zed", "_u"}));
}

// A text of up to 15 columns fills one field (15 exactly, touching the next); a longer one takes
// whole fields; one of 76 to 80 columns has a row of its own, and a longer one is cut at column
// 80 with "~" as its last character shown, the marks kept. No row is left empty.
TEST_F(BrowserFixture, FieldsFilledExactlyLongNamesInWholeFieldsCutAtColumn80) {
  const std::string n14 = "a" + std::string(13, '4'), n15 = "b" + std::string(14, '5'),
                    n16 = "d" + std::string(15, '6'), n80 = "f" + std::string(79, '8'),
                    n100 = "h" + std::string(99, '0'), hidden = ".j" + std::string(98, 'h');
  for (const std::string& name : {n14, n15, n16, n80, n100, std::string("c1"), std::string("e1"),
                                  std::string("g1"), std::string("i1")}) {
    Touch(name);
  }
  Folder(std::string(15, 'k'));  // fifteen columns with its mark: two fields
  Folder(hidden);
  const auto field = [](std::string text) {
    text.resize(15, ' ');
    return text;
  };
  const Listing l = OneListing(Browse("\n0\n"), "");
  const std::vector<std::string> expected = {
      field(".d") + "..d",
      hidden.substr(0, 77) + "~dh",
      field(n14) + n15 + field("c1") + n16,
      "e1",
      n80,
      "g1",
      n100.substr(0, 79) + "~",
      field("i1") + std::string(15, 'k') + "d",
  };
  EXPECT_EQ(l.rows, expected);
  for (const std::string& row : l.rows) EXPECT_LE(row.size(), 80u) << row;
}

TEST_F(BrowserFixture, TheDirectoryTypedIsFoundWithItsOwnSpellingFirst) {
  Folder("Data");
  // Two folders that differ only in case need a case-sensitive file system.
  Folder("DATA");
  Touch("Data/lower.txt");
  Touch("DATA/upper.txt");
  const struct {
    std::string mask, heading, entry;
  } cases[] = {
      {"Data/", "/Data/*.*", "lower.txt"},
      {"DATA/", "/DATA/*.*", "upper.txt"},
      // Neither spelling typed: the first in byte order of those that differ only in case.
      {"data/", "/DATA/*.*", "upper.txt"},
      {"dAtA\\*.TXT", "/DATA/*.TXT", "upper.txt"},
  };
  // "DATA" comes before "Data" because "A" (65) is below "a" (97). In the last case the directory
  // takes the spelling on disk, while the pattern "*.TXT" stays as typed.
  for (const auto& c : cases) {
    const Listing l = OneListing(Browse(c.mask + "\n0\n"), c.mask);
    EXPECT_EQ(l.heading, "Directory using mask " + Cwd() + c.heading) << c.mask;
    EXPECT_EQ(Fields(l.rows).count(c.entry), 1u) << c.mask;
  }
}

TEST_F(BrowserFixture, LowerCaseMaskWithBlanksIsCleanedAndMatched) {
  Folder("Work");
  Touch("Work/eq.dat");
  Touch("Work/Other.DAT");
  Touch("Work/x.txt");
  const std::string typed = " work \\ *.dat ";
  const Listing l = OneListing(Browse(typed + "\n0\n"), typed);
  // The directory as found on disk; the pattern as typed (it matches without regard to case).
  EXPECT_EQ(l.heading, "Directory using mask " + Cwd() + "/Work/*.dat");
  EXPECT_EQ(Fields(l.rows), (std::multiset<std::string>{"eq.dat", "Other.DAT"}));
  EXPECT_EQ(WithoutFreeBytes(l.totals), Totals(2, 0, Cwd() + "/Work/"));

  // Blanks go; the letter case stays, since names here are case-sensitive.
  platform::ScreenModel screen("c: \\ work \\ *.dat\n");
  Session session{screen, clock, printer, Real6()};
  EXPECT_EQ(AskMask(session, 14, 0, 0, 2).str(), "c:\\work\\*.dat");
  // A drive with a root: an absolute path, drive dropped.
  const MaskParts absolute = SplitMask("C:\\NOSUCH1\\*.DAT");
  EXPECT_EQ(absolute.directoryPath, "/NOSUCH1/");
  EXPECT_EQ(absolute.pattern, "*.DAT");
  EXPECT_EQ(SplitMask("C:WORK\\*.DAT").directoryPath, Cwd() + "/Work/");  // the spelling found
}

// Paths of this host may be longer than 255 characters: the listing is that of the directory
// named, and a name too long for a row keeps its marks at column 80.
TEST_F(BrowserFixture, LongPathsAndNamesAreNotCut) {
  std::string deep;
  for (int i = 1; i <= 12; ++i) deep += "component_number_" + std::to_string(i) + "/";
  Folder(deep + "Sub/Subsub");
  Touch(deep + "Sub/Subsub/inner.dat");
  const std::string longName(255, 'n');
  Folder(deep + "Sub/Subsub/" + longName);
  fs::current_path(temp.path() / deep);
  ASSERT_GT(Cwd().size() + 12, 255u);
  const std::vector<std::string> lines = Lines(Browse("sub\\subsub\\\n0\n"));
  ASSERT_GE(lines.size(), 5u);
  std::string shown;  // the long heading and the long field run over several rows of the screen
  for (std::size_t i = 2; i + 3 < lines.size(); ++i) shown += lines[i];
  EXPECT_EQ(shown.rfind("Directory using mask " + Cwd() + "/Sub/Subsub/*.*", 0), 0u) << shown;
  EXPECT_NE(shown.find("inner.dat"), std::string::npos) << shown;
  EXPECT_NE(shown.find(longName.substr(0, 78) + "~d"), std::string::npos) << shown;
  EXPECT_EQ(WithoutFreeBytes(lines[lines.size() - 3]), Totals(1, 3, Cwd() + "/Sub/Subsub/"));
}

TEST_F(BrowserFixture, MissingDirectoryGivesOnlyTheTotals) {
  // A missing directory, a missing name and a pattern without a match all end the same way,
  // without an error message.
  for (const std::string mask : {"nosuch\\*.*", "nosuch", "*.none"}) {
    const Listing l = OneListing(Browse(mask + "\n0\n"), mask);
    EXPECT_TRUE(l.rows.empty()) << mask;
    // The disk figures are those of the current directory even where the mask names a directory
    // that does not exist.
    const platform::DiskSpace space = platform::SpaceOf(Cwd());
    EXPECT_NE(space.freeBytes, -1);
    EXPECT_EQ(WithoutFreeBytes(l.totals), "   0 files, 0 directories, <free> bytes free of " +
                                              std::to_string(space.totalBytes) + " on " +
                                              space.mountPoint + ":")
        << mask;
  }
}

TEST_F(BrowserFixture, SeveralMasksInOneRun) {
  Touch("a.dat");
  Folder("s");
  const std::vector<std::string> lines = Lines(Browse("*.dat\ns\n0\n"));
  // Each mask gives five lines (prompt, echo, heading, one row, totals), and the final prompt and
  // "? 0" make twelve.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[2], "Directory using mask " + Cwd() + "/*.dat");
  EXPECT_EQ(lines[3], "a.dat");
  EXPECT_EQ(WithoutFreeBytes(lines[4]), Totals(1, 0, Cwd() + "/"));
  EXPECT_EQ(lines[5], kPrompt);
  EXPECT_EQ(lines[7], "Directory using mask " + Cwd() + "/s");
  EXPECT_EQ(lines[8], "sd");
  EXPECT_EQ(WithoutFreeBytes(lines[9]), Totals(0, 1, Cwd() + "/"));
}

}  // namespace
}  // namespace toolkit
