// Text files and devices: reading a text file line by line, writing a text file or device.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Host errors of a failed open or write: the system's error number (errno).
struct IoError {
  int number = 0;
  std::string Text() const;  // the system's text for it
};

// An input text file, decoded as a whole when opened: UTF-8 when it is valid UTF-8, code page
// 437 bytes otherwise. Lines end with LF or CR LF; Ctrl-Z (26) ends the text wherever it stands.
class TextInput {
 public:
  // Opens a host path; the empty optional on failure, with the error.
  static std::optional<TextInput> Open(const std::string& hostPath, IoError& error);
  static TextInput FromBytes(std::string_view bytes);  // for tests

  bool AtEnd() const;
  // The next line in code page 437 without its line end; only its first maxChars characters
  // are returned, the rest of the line is skipped.
  std::string ReadLine(std::size_t maxChars);

 private:
  std::string text_;  // code page 437
  std::size_t pos_ = 0;
};

// An output text file or device. Text is code page 437; files are written in UTF-8 with LF line
// ends. Writes are buffered (2048 bytes); Failed() first delivers what is buffered and then says
// whether any write so far has failed.
class TextOutput {
 public:
  virtual ~TextOutput() = default;
  virtual void Write(std::string_view cp437) = 0;
  virtual void WriteLineEnd() = 0;
  virtual bool Failed() = 0;
  virtual IoError LastError() const = 0;
  // Delivers the rest and closes; false when that failed.
  virtual bool Close() = 0;
};

// Creates (or replaces) a host file for writing; nullptr on failure, with the error.
std::unique_ptr<TextOutput> CreateTextFile(const std::string& hostPath, IoError& error);

// Creates an output file so that no reader ever sees it half written. A regular file, or a name
// not taken yet, is written to a new temporary file in its directory (the mode of a new file, or
// the permission bits of the file it replaces) and renamed over the name at a Close without
// error; any failure removes the temporary and leaves an existing file untouched. Without
// mayReplace nothing that is there (now, or at the Close) is replaced: EEXIST. A device, FIFO or
// terminal is written directly.
std::unique_ptr<TextOutput> CreateOutputFile(const std::string& hostPath, bool mayReplace,
                                             IoError& error);

}  // namespace platform
