#include "platform/directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/devices.h"
#include "tests/support/program_run.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(DirectoryPatterns, DosWildcardRules) {
  const struct {
    const char* name;
    const char* pattern;
    bool matches;
  } rows[] = {
      {"a.dat", "*.*", true},
      {"readme", "*.*", true},
      {".", "*.*", true},
      {"..", "*.*", true},
      {".bashrc", "*.*", true},
      {"a.tar.gz", "*.*", true},
      {"readme", "*", true},
      {"a.dat", "*", true},  // "*" and "*.*" both match every name, dotted or not
      {".bashrc", "*", true},
      {"a.tar.gz", "*", true},
      {"..", "*", true},
      {"a.dat", "*.", false},
      {"readme", "*.", true},
      {"a.dat", "**", false},
      {"a.tar.gz", "*.GZ", true},
      {"a.tar.gz", "*.TAR", false},
      {"a.tar.gz", "A.TAR.*", true},
      {"abc", "A?C", true},
      {"ac", "A?C", false},
      {"abbc", "A?C", false},
      {"Report.Dat", "REPORT.DAT", true},
      {"report.dat", "r*t.d?t", true},
      {"a.da", "*.DA?", false},
      {"a.dax", "*.DA?", true},
      {"x.dat", "*.DAT", true},
      {"x.data", "*.DAT", false},
      {"dat", "*.DAT", false},
      {"name.", "NAME", true},
      {"", "*.*", true},
      {"abc", "", false},
      {"abc.d", "*B*.*", true},
      {"\x84pfel.txt", "?PFEL.TXT", true},  // one code page 437 character
  };
  for (const auto& row : rows) {
    EXPECT_EQ(MatchesPattern(row.name, row.pattern), row.matches)
        << "'" << row.name << "' against '" << row.pattern << "'";
  }
}

struct InTempDir : ::testing::Test {
  testing_support::TempDir temp;
  // Member initializers run before the constructor body, so this still sees the directory from
  // before the switch.
  fs::path previous = fs::current_path();
  InTempDir() { fs::current_path(temp.path()); }
  ~InTempDir() override { fs::current_path(previous); }
  // The result has no slash at the end, so the tests add one where a directory is expected.
  std::string Cwd() const { return HostFullPath(""); }
};

TEST_F(InTempDir, SplitMaskPath) {
  const struct {
    std::string mask, directory, pattern;
  } rows[] = {
      {"", Cwd() + "/", "*.*"},
      {"C:", Cwd() + "/", "*.*"},
      {"*.DAT", Cwd() + "/", "*.DAT"},
      {"SUB", Cwd() + "/", "SUB"},
      {"SUB\\", Cwd() + "/SUB/", "*.*"},
      {"SUB/X/..\\*.?", Cwd() + "/SUB/", "*.?"},
      {"C:\\WORK\\*.DAT", "/WORK/", "*.DAT"},
      {"\\", "/", "*.*"},
      {".", Cwd().substr(0, Cwd().rfind('/') + 1), Cwd().substr(Cwd().rfind('/') + 1)},
  };
  for (const auto& row : rows) {
    const SplitMaskResult split = SplitMaskPath(row.mask);
    EXPECT_EQ(split.directory, row.directory) << row.mask;
    EXPECT_EQ(split.pattern, row.pattern) << row.mask;
  }
}

// A set, because the order of a directory listing is not fixed. Directories get a slash to tell
// them from files.
std::set<std::string> Names(const std::string& directory, const std::string& pattern) {
  std::set<std::string> names;
  DirectorySearch search(directory, pattern);
  DirectoryEntry entry;
  while (search.Next(entry)) names.insert(entry.name + (entry.directory ? "/" : ""));
  return names;
}

TEST_F(InTempDir, SearchFindsComponentsWithoutRegardToCase) {
  fs::create_directories(temp.path() / "Data/Inner");
  temp.Write("Data/Inner/Result.TXT", "1");
  temp.Write("Data/Inner/other.dat", "1");
  EXPECT_EQ(Names(Cwd() + "/DATA/INNER/", "*.TXT"), (std::set<std::string>{"Result.TXT"}));
  // The dot entries are returned too under *.*, so code that descends into the results has to skip
  // them.
  EXPECT_EQ(Names(Cwd() + "/data/inner/", "*.*"),
            (std::set<std::string>{"./", "../", "Result.TXT", "other.dat"}));
  EXPECT_EQ(Names(Cwd() + "/DATA/", "INNER"), (std::set<std::string>{"Inner/"}));
  EXPECT_TRUE(Names(Cwd() + "/DATA/NONE/", "*.*").empty());
  EXPECT_TRUE(Names(Cwd() + "/DATA/INNER/RESULT.TXT/", "*.*").empty());  // a file, not a folder
}

TEST_F(InTempDir, SpaceOfAMissingDirectoryIsThatOfItsParent) {
  const DiskSpace here = SpaceOf(Cwd() + "/");
  ASSERT_NE(here.freeBytes, -1);
  EXPECT_GT(here.totalBytes, 0);
  EXPECT_LE(here.freeBytes, here.totalBytes);
  EXPECT_EQ(here.mountPoint.front(), '/');
  // Tests that the current directory starts with the mount point. The added slash keeps /mnt/a
  // from passing as the holder of /mnt/ab; the root already ends in one.
  EXPECT_EQ(Cwd().rfind(here.mountPoint == "/" ? "/" : here.mountPoint + "/", 0), 0u)
      << here.mountPoint << " does not hold " << Cwd();
  // Two levels are missing, so going up a single step would not be enough. Total size and mount
  // point are compared, since the free space may change between the calls.
  const DiskSpace missing = SpaceOf(Cwd() + "/NO/SUCH/");
  EXPECT_EQ(missing.totalBytes, here.totalBytes);
  EXPECT_EQ(missing.mountPoint, here.mountPoint);
  EXPECT_EQ(SpaceOf("/").mountPoint, "/");
}

}  // namespace
}  // namespace platform
