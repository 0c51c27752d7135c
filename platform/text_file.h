// Text files and devices: reading a text file line by line, writing a text file or device.
#pragma once

#include <array>
#include <cstddef>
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

struct OpenedInput;

// An input text file, read line by line through a buffer of 2048 bytes: any length of file or
// line takes the same memory. Each line is decoded by itself: as UTF-8 when the part of it that
// is kept is valid UTF-8, otherwise as code page 437 bytes. Lines end with LF or CR LF; Ctrl-Z
// (26) ends the text wherever it stands; a byte-order mark at the start is not text.
class TextInput {
 public:
  static constexpr std::size_t kBufferSize = 2048;

  // Opens a host path; no file on failure, with the error.
  static OpenedInput Open(const std::string& hostPath);
  static TextInput FromBytes(std::string_view bytes);  // a text held in memory (NUL, tests)

  TextInput(TextInput&& other) noexcept;
  TextInput& operator=(TextInput&& other) noexcept;
  ~TextInput();

  // No text is left (the end, a Ctrl-Z, or a failed read: see Failed).
  bool AtEnd();
  // The next line in code page 437 without its line end; only its first maxChars characters
  // are returned, the rest of the line is skipped (when the next line is asked for: a caller
  // that stops here never waits for the end of an endless line).
  std::string ReadLine(std::size_t maxChars);
  // The same line as a view, valid until the next call on this input: a line that stands whole
  // in the buffer is not copied.
  std::string_view ReadLineView(std::size_t maxChars);
  // Whether the line ReadLineView gave last is known to hold only printable ASCII (codes 32 to
  // 126): a line taken whole from the buffer is, when it is (a line with a CR or a tab, or one
  // decoded, is not known to be).
  bool LastLinePrintable() const { return printable_; }
  // Whether a read of the file has failed, and why; the text then ends there.
  bool Failed() const { return failed_; }
  IoError LastError() const { return error_; }

 private:
  TextInput() = default;
  // The next byte of the text, or -1 at its end; Peek leaves it to be taken.
  int Peek();
  void Take() { ++start_; }
  bool Refill();
  void SkipRestOfLine();
  // The next line when it stands whole in the buffer, is ASCII and holds at most maxChars
  // characters (the usual line): taken as it stands, line end and all.
  std::optional<std::string_view> TakeWholeAsciiLine(std::size_t maxChars);
  // The next line read through as many refills as it needs, decoded and cut to maxChars.
  std::string ReadLineInParts(std::size_t maxChars);

  int fd_ = -1;         // the open file, or -1 for a text in memory
  std::string memory_;  // the text in memory (FromBytes)
  std::size_t memoryPos_ = 0;
  std::array<char, kBufferSize> buffer_{};
  std::size_t start_ = 0, end_ = 0;  // the unread bytes of buffer_
  bool ended_ = false;               // the source has given its last byte (or a Ctrl-Z was met)
  bool atStart_ = true;              // the byte-order mark is still to be looked for
  bool midLine_ = false;             // the rest of a cut line is still to be skipped
  bool failed_ = false;
  bool printable_ = false;  // see LastLinePrintable
  IoError error_;
  std::string line_;  // the last line that could not be a view into buffer_
};

// An input opened, or the error that kept it closed: file is empty exactly on failure.
struct [[nodiscard]] OpenedInput {
  std::optional<TextInput> file;
  IoError error;  // meaningful without a file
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
  // The same question where the answer need not cover the buffer: an output that takes its name
  // only at a Close without error (the temporary of CreateOutputFile), whose text nobody sees
  // before, answers from what it has delivered, with no system call, and keeps the point of the
  // question. Every other output delivers first, as Failed does.
  virtual bool FailedWithoutDelivery() { return Failed(); }
  // Whether a failure found since lies in text taken before such an undelivered question, so
  // that the question would have found it had it delivered.
  virtual bool FailedBeforeUndeliveredQuestion() const { return false; }
  virtual IoError LastError() const = 0;
  // Delivers the rest and closes; false when that failed.
  virtual bool Close() = 0;
};

// An output opened, or the error that kept it closed: file is null exactly on failure.
struct [[nodiscard]] OpenedOutput {
  std::unique_ptr<TextOutput> file;
  IoError error;  // meaningful without a file
};

// Creates (or replaces) a host file for writing; no file on failure, with the error.
OpenedOutput CreateTextFile(const std::string& hostPath);

// Creates an output file so that no reader ever sees it half written and nothing is lost that
// a shell's ">" would keep (the definition lives in output_file.cpp). The report goes to a
// temporary without a name (O_TMPFILE; a named one only where the file system lacks it, removed
// on any way out) and takes the name at a Close without error; until then, and after any
// failure, the name keeps what it had. A new name gets the file linked in; a regular file of the
// user's with one link is replaced by a rename, keeping its permissions (and owner and group
// where the user may give them). A symbolic link is followed to its target, which gets the
// report; a dangling link is replaced itself. A file with other links, of another owner or group,
// or in a folder that forbids the rename (read-only, append-only, sticky) is written in place
// from the finished temporary, keeping its inode, owner, group and mode. A file the user may not
// write is refused (EACCES). Without mayReplace nothing that is there (now, or at the Close) is
// replaced: EEXIST. A device, FIFO, terminal or a name that leads by a link into /proc or /dev is
// opened and written as named, never created or replaced.
OpenedOutput CreateOutputFile(const std::string& hostPath, bool mayReplace);

}  // namespace platform
