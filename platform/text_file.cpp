#include "platform/text_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/code_page.h"
#include "platform/text_output_fd.h"

namespace platform {

std::string IoError::Text() const { return std::strerror(number); }

namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A problem text is small; a larger "file" is most likely a device without an end
// (/dev/zero), which must not take all memory.
constexpr std::size_t kMaxTextBytes = std::size_t{64} << 20;

// Reads the whole of an open descriptor; false with errno on a read failure.
bool ReadAll(int fd, std::string& bytes) {
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
    if (bytes.size() > kMaxTextBytes) {
      errno = EFBIG;
      return false;
    }
  }
}

// Opens without waiting (a pipe without a writer, a port without a carrier), then makes the
// descriptor blocking again for ordinary reads and writes.
int OpenWithoutWaiting(const std::string& hostPath, int flags, mode_t mode = 0) {
  int fd = ::open(hostPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd >= 0) {
    int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

}  // namespace

TextInput TextInput::FromBytes(std::string_view bytes) {
  // Ctrl-Z ends the text; it never occurs inside a UTF-8 sequence, so the cut comes first and
  // the encoding is judged on the text alone.
  std::size_t stop = bytes.find(kCtrlZ);
  if (stop != std::string_view::npos) bytes = bytes.substr(0, stop);
  // A byte-order mark written by some editors is not part of the text.
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
  TextInput input;
  input.text_ = DecodeTextToCp437(bytes);
  return input;
}

std::optional<TextInput> TextInput::Open(const std::string& hostPath, IoError& error) {
  int fd = OpenWithoutWaiting(hostPath, O_RDONLY);
  if (fd < 0) {
    error.number = errno;
    return std::nullopt;
  }
  struct stat st {};
  int refusal = 0;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) refusal = EISDIR;
  // A terminal has no end of text to read up to: the keyboard is not an input file.
  if (::isatty(fd) != 0) refusal = EINVAL;
  if (refusal != 0) {
    ::close(fd);
    error.number = refusal;
    return std::nullopt;
  }
  std::string bytes;
  bool ok = ReadAll(fd, bytes);
  int readErrno = errno;
  ::close(fd);
  if (!ok) {
    error.number = readErrno;
    return std::nullopt;
  }
  return FromBytes(bytes);
}

bool TextInput::AtEnd() const { return pos_ >= text_.size(); }

std::string TextInput::ReadLine(std::size_t maxChars) {
  if (AtEnd()) return {};
  std::size_t lineEnd = text_.find('\n', pos_);
  std::size_t next = lineEnd == std::string::npos ? text_.size() : lineEnd + 1;
  if (lineEnd == std::string::npos) lineEnd = text_.size();
  if (lineEnd > pos_ && text_[lineEnd - 1] == '\r') --lineEnd;  // CR LF
  std::string line = text_.substr(pos_, std::min(lineEnd - pos_, maxChars));
  pos_ = next;
  return line;
}

// ---------------------------------------------------------------------------------------------

FdTextOutput::FdTextOutput(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

FdTextOutput::~FdTextOutput() {
  if (fd_ >= 0) {
    Flush();
    ::close(fd_);
  }
}

void FdTextOutput::Append(std::string_view bytes) {
  for (char c : bytes) {
    if (buffer_.size() >= kBufferSize) Flush();
    buffer_.push_back(c);
  }
}

void FdTextOutput::Write(std::string_view cp437) { Append(Cp437ToUtf8(cp437)); }

void FdTextOutput::WriteLineEnd() { Append("\n"); }

void FdTextOutput::Flush() {
  if (buffer_.empty() || failed_ || fd_ < 0) {
    buffer_.clear();
    return;
  }
  // A pipe whose reader has gone, or a file at the size limit, must give a failed write (EPIPE,
  // EFBIG), not end the program with SIGPIPE or SIGXFSZ: the signals are held back during the
  // write and a pending one taken away.
  sigset_t pipeSignal, oldMask;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigaddset(&pipeSignal, SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &oldMask);
  std::size_t done = 0;
  while (done < buffer_.size() && !failed_) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_.number = errno;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (failed_ && (error_.number == EPIPE || error_.number == EFBIG)) {
    const timespec noWait{};
    while (sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  // What could not be written is lost, as on the original system; the failure stays reported.
  buffer_.clear();
}

bool FdTextOutput::Failed() {
  Flush();
  return failed_;
}

IoError FdTextOutput::LastError() const { return error_; }

bool FdTextOutput::Close() {
  if (fd_ < 0) return !failed_;
  Flush();
  if (::close(fd_) != 0 && !failed_) {
    failed_ = true;
    error_.number = errno;
  }
  fd_ = -1;
  return !failed_;
}

std::unique_ptr<TextOutput> CreateTextFile(const std::string& hostPath, IoError& error) {
  int fd = OpenWithoutWaiting(hostPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    error.number = errno;
    return nullptr;
  }
  return std::make_unique<FdTextOutput>(fd);
}

namespace {

// An output file written under a temporary name and renamed over its own name when closed.
class ReplacingFileOutput final : public FdTextOutput {
 public:
  ReplacingFileOutput(int fd, std::string tempPath, std::string hostPath, bool mayReplace)
      : FdTextOutput(fd),
        tempPath_(std::move(tempPath)),
        hostPath_(std::move(hostPath)),
        mayReplace_(mayReplace) {}
  ~ReplacingFileOutput() override {
    if (!renamed_) ::unlink(tempPath_.c_str());  // an unfinished report never takes the name
  }

  bool Close() override {
    if (closed_) return renamed_;
    closed_ = true;
    if (FdTextOutput::Close()) {
      if (PutInPlace()) {
        renamed_ = true;
      } else {
        SetFailed(errno);
      }
    }
    if (!renamed_) ::unlink(tempPath_.c_str());
    return renamed_;
  }

 private:
  // The rename; without the user's yes it never replaces an entry that has appeared meanwhile.
  bool PutInPlace() const {
    if (mayReplace_) return ::rename(tempPath_.c_str(), hostPath_.c_str()) == 0;
    if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, hostPath_.c_str(),
                    RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a new link fails as well when the name is taken.
    if (::link(tempPath_.c_str(), hostPath_.c_str()) != 0) return false;
    ::unlink(tempPath_.c_str());
    return true;
  }

  std::string tempPath_;
  std::string hostPath_;
  bool mayReplace_;
  bool closed_ = false;
  bool renamed_ = false;
};

// The directory part of a path, with its last separator ("" for a name in the current one).
std::string DirectoryPart(const std::string& hostPath) {
  std::size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? std::string() : hostPath.substr(0, slash + 1);
}

// A name for the temporary beside the file, different in every try.
std::string TemporaryName(const std::string& hostPath, unsigned attempt) {
  std::string directory = DirectoryPart(hostPath);
  std::string base = hostPath.substr(directory.size());
  if (base.size() > 200) base.clear();  // a component holds 255 bytes
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^
                      (static_cast<std::uint64_t>(::getpid()) << 32) ^ (attempt * 0x9E3779B9u);
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(mix ^ (mix >> 32)));
  return directory + "." + base + "." + tag + ".tmp";
}

struct TemporaryFile {
  int fd = -1;
  std::string path;
};

TemporaryFile CreateTemporary(const std::string& hostPath) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string path = TemporaryName(hostPath, attempt);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return {fd, path};
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

std::unique_ptr<TextOutput> CreateOutputFile(const std::string& hostPath, bool mayReplace,
                                             IoError& error) {
  struct stat entry {};
  const bool taken = ::lstat(hostPath.c_str(), &entry) == 0;
  if (taken && !mayReplace) {
    error.number = EEXIST;
    return nullptr;
  }
  struct stat target {};
  const bool present = ::stat(hostPath.c_str(), &target) == 0;
  if (!present && errno != ENOENT) {
    error.number = errno;
    return nullptr;
  }
  if (present && !S_ISREG(target.st_mode)) {
    // A device, FIFO or terminal takes the text as it comes; a directory is refused here.
    int fd = OpenWithoutWaiting(hostPath, O_WRONLY);
    if (fd < 0) {
      error.number = errno;
      return nullptr;
    }
    return std::make_unique<FdTextOutput>(fd);
  }
  TemporaryFile temp = CreateTemporary(hostPath);
  if (temp.fd < 0) {
    error.number = errno;
    return nullptr;
  }
  // The replacement keeps the permissions of the file it replaces; a new file has those of open.
  if (present) (void)::fchmod(temp.fd, target.st_mode & 0777);
  return std::make_unique<ReplacingFileOutput>(temp.fd, temp.path, hostPath, mayReplace);
}

}  // namespace platform
