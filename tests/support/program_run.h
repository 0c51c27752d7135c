// Helpers for tests that run the built programs: a temporary folder and a run through pipes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary directory, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file (bytes as given) below the folder and returns its full path.
  std::filesystem::path Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  std::string out;    // everything the program wrote to standard output
  int exitCode = -1;  // -1 when it did not exit normally
};

// Sets the environment of a child about to run a program to the UTF-8 locale, whatever the
// tests run under; a test that wants another one names it in the child's extra settings.
void UseUtf8Locale();

// Runs a program with the given arguments in the folder `cwd`, feeding `input` to its standard
// input through a pipe (stream mode), and collects its standard output. The program runs in
// the UTF-8 locale unless extraEnv names another.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input, const std::filesystem::path& cwd,
                     const std::vector<std::string>& extraEnv = {});

// A copy of a built program that any user may run, for children started as another user: a
// checkout may lie inside a folder only its owner can enter (a CI clone under a mode-700
// temporary folder). One copy per program and test process, removed at its end.
std::string RunnableByAnyUser(const std::string& program);

// The text with each date and time stamp ("Sat-2-January-2027 04:09:35") replaced by one fixed
// mark, so that outputs of runs made at different moments (also either side of midnight, where
// the date's width may change) compare equal.
std::string MaskStamps(const std::string& text);

}  // namespace testing_support
