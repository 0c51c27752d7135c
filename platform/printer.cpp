#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/exit_status.h"
#include "platform/signals.h"
#include "platform/text_output_fd.h"

extern char** environ;

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kPollTickMs = 50;
constexpr std::size_t kMaxChildOutput = 64 * 1024;
// CUPS's text filter fits 80 columns on a page at its 10 characters an inch; a page holds
// 8 inches of text.
constexpr std::size_t kColumnsAtTenCpi = 80;
constexpr std::size_t kInchesOfText = 8;
constexpr std::size_t kSmallestCondensedCpi = 12;
constexpr std::size_t kLargestCpi = 20;

void SleepMilliseconds(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int MillisecondsSince(SteadyClock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());
}

enum class ChildStatus { kExited, kNotRun, kTimedOut, kGivenUp };

struct ChildOutcome {
  ChildStatus status = ChildStatus::kNotRun;
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// The environment of a child: the program's own, with messages in the C locale.
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) env.emplace_back(*e);
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child's side after fork: standard input from inputFd (or /dev/null), output and errors
// into outFd, default signals, its own process group (so that all of it can be stopped), no
// other descriptor of the program, then the program. An exec failure is reported as errno through
// errorFd.
[[noreturn]] void BecomeChild(char* const* argv, char* const* envp, int inputFd, int outFd,
                              int errorFd) {
  ::setpgid(0, 0);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGQUIT, SIG_DFL);
  int nullFd = ::open("/dev/null", O_RDWR);
  ::dup2(inputFd >= 0 ? inputFd : nullFd, 0);
  ::dup2(outFd, 1);
  ::dup2(outFd, 2);
  // The program's other descriptors (the terminal, its files) are not the child's business.
  ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execvpe(argv[0], argv, envp);
  int error = errno;
  ssize_t ignored = ::write(errorFd, &error, sizeof error);
  (void)ignored;
  ::_exit(kChildNotRunExitCode);
}

void StopChild(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Runs a program (searched in PATH, no shell) with a deadline. poll is called every tick with
// the milliseconds gone and may give up; the child is then killed, as on the deadline.
ChildOutcome RunBounded(std::vector<std::string> argv, int inputFd, int boundMs,
                        const std::function<bool(int)>& poll) {
  ChildOutcome outcome;
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> args = PointersTo(argv);
  std::vector<char*> envp = PointersTo(env);
  int outPipe[2];
  int errorPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return outcome;
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return outcome;
  }
  const SteadyClock::time_point start = SteadyClock::now();
  const pid_t pid = ::fork();
  if (pid == 0) BecomeChild(args.data(), envp.data(), inputFd, outPipe[1], errorPipe[1]);
  ::close(outPipe[1]);
  ::close(errorPipe[1]);
  if (pid < 0) {
    ::close(outPipe[0]);
    ::close(errorPipe[0]);
    return outcome;
  }
  ::setpgid(pid, pid);  // also here, so that a kill before the child ran reaches it

  int execError = 0;
  ssize_t got;
  while ((got = ::read(errorPipe[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  ::close(errorPipe[0]);
  if (got == static_cast<ssize_t>(sizeof execError)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(outPipe[0]);
    return outcome;  // not run
  }

  bool outputEnded = false;
  for (;;) {
    if (!outputEnded) {
      pollfd p{outPipe[0], POLLIN, 0};
      if (::poll(&p, 1, kPollTickMs) > 0) {
        char chunk[4096];
        ssize_t n = ::read(outPipe[0], chunk, sizeof chunk);
        if (n > 0) {
          if (outcome.output.size() < kMaxChildOutput)
            outcome.output.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          outputEnded = true;
        }
      }
    }
    int status = 0;
    if (outputEnded) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        outcome.status = ChildStatus::kExited;
        outcome.exitCode =
            WIFEXITED(status) ? WEXITSTATUS(status) : kSignalExitBase + WTERMSIG(status);
        break;
      }
      if (done < 0 && errno != EINTR) {  // reaped elsewhere: its status is unknown
        outcome.status = ChildStatus::kExited;
        break;
      }
      SleepMilliseconds(kPollTickMs / 5);
    }
    const int elapsed = MillisecondsSince(start);
    if (elapsed >= boundMs) {
      outcome.status = ChildStatus::kTimedOut;
      StopChild(pid);
      break;
    }
    if (poll && poll(elapsed)) {
      outcome.status = ChildStatus::kGivenUp;
      StopChild(pid);
      break;
    }
  }
  ::close(outPipe[0]);
  return outcome;
}

// A child's output as one line: runs of line ends and blanks become one blank, other control
// characters are dropped.
std::string OneLine(std::string_view text) {
  std::string line;
  bool blank = false;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == ' ' || u == '\t' || u == '\n' || u == '\r') {
      blank = !line.empty();
    } else if (u >= 32 && u != 127) {
      if (blank) line += ' ';
      blank = false;
      line += c;
    }
  }
  return line;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The word behind a marker in a child's output, up to the next blank; empty when absent.
std::string WordAfter(const std::string& text, std::string_view marker) {
  std::size_t at = text.find(marker);
  if (at == std::string::npos) return {};
  std::string rest = text.substr(at + marker.size());
  return rest.substr(0, rest.find_first_of(" \t\r\n"));
}

// The user's default destination as lp chooses it (LPDEST, PRINTER, lpoptions, the
// scheduler's default); an instance ("office/wide") is a view of its printer. Empty when there
// is none, or when its name is not one a destination can have.
std::string DefaultDestination(int boundMs) {
  for (const char* variable : {"LPDEST", "PRINTER"}) {
    const char* named = std::getenv(variable);
    if (named == nullptr || *named == '\0') continue;
    if (!UsableDestinationName(named)) return {};
    break;  // lp takes the first one set
  }
  ChildOutcome run = RunBounded({"lpstat", "-d"}, -1, boundMs, {});
  if (run.status != ChildStatus::kExited || run.exitCode != 0) return {};
  constexpr std::string_view kMarker = "system default destination: ";
  for (const std::string& line : Lines(run.output)) {
    if (!StartsWith(line, kMarker)) continue;
    std::string destination = line.substr(kMarker.size());
    if (!destination.empty() && destination.back() == '\r') destination.pop_back();
    destination = destination.substr(0, destination.find('/'));
    return UsableDestinationName(destination) ? destination : std::string();
  }
  return {};
}

// Whether the destination is enabled and accepts jobs, as lpstat reports it.
bool DestinationReady(const std::string& destination, int boundMs) {
  if (!UsableDestinationName(destination)) return false;
  ChildOutcome run = RunBounded({"lpstat", "-p", destination, "-a", destination}, -1, boundMs, {});
  if (run.status != ChildStatus::kExited || run.exitCode != 0) return false;
  bool enabled = false;
  bool accepting = false;
  for (const std::string& line : Lines(run.output)) {
    if (StartsWith(line, "printer " + destination + " ")) {
      enabled = line.find(" disabled") == std::string::npos;
    } else if (StartsWith(line, destination + " accepting requests")) {
      accepting = true;
    }
  }
  return enabled && accepting;
}

// Creates a file that keeps a report which did not reach the spooler: in the current
// directory, or in $TMPDIR (/tmp) when that cannot be written. The name is returned as a full
// host path, empty with the error when no file could be written.
struct KeptFile {
  std::string path;
  int errorNumber = 0;
};

bool CopyAll(int from, int to) {
  char chunk[8192];
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(from, chunk, sizeof chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    offset += n;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(to, chunk + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

std::string AbsoluteDirectory(const std::string& dir) {
  if (!dir.empty() && dir.front() == '/') return dir;
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return dir;
  return dir == "." ? std::string(cwd) : std::string(cwd) + "/" + dir;
}

KeptFile KeepReport(int reportFd, const std::string& program) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dirs[] = {".", tmp != nullptr && *tmp != '\0' ? tmp : "/tmp"};
  const mode_t mask = ::umask(0);
  ::umask(mask);
  KeptFile kept;
  for (const std::string& dir : dirs) {
    std::string name = (program.empty() ? std::string("report") : program) + "-report-XXXXXX.txt";
    std::string pattern = dir + "/" + name;
    int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd < 0) {
      kept.errorNumber = errno;
      continue;
    }
    ::fchmod(fd, 0666 & ~mask);
    const bool copied = CopyAll(reportFd, fd);
    const int copyError = errno;
    if (::close(fd) == 0 && copied) {
      kept.path = AbsoluteDirectory(dir) + pattern.substr(dir.size());
      kept.errorNumber = 0;
      return kept;
    }
    kept.errorNumber = copied ? errno : copyError;
    ::unlink(pattern.c_str());
  }
  return kept;
}

// A report for the spooler: held in an anonymous memory file while it is written, handed to
// lp as one job, and kept in a file when that fails.
class SpoolJob final : public FdTextOutput {
 public:
  // openSlot names the job that its printer may hand over; the job clears it when it goes.
  SpoolJob(int fd, PrintJobLabel label, const SpoolJob*& openSlot)
      : FdTextOutput(fd), label_(std::move(label)), openSlot_(openSlot) {
    openSlot_ = this;
  }
  ~SpoolJob() override {
    if (openSlot_ == this) openSlot_ = nullptr;
  }
  SpoolJob(const SpoolJob&) = delete;
  SpoolJob& operator=(const SpoolJob&) = delete;

  void Write(std::string_view cp437) override {
    lineLength_ += cp437.size();  // one character per code
    longestLine_ = std::max(longestLine_, lineLength_);
    FdTextOutput::Write(cp437);
  }
  void WriteLineEnd() override {
    lineLength_ = 0;
    FdTextOutput::WriteLineEnd();
  }

  HandOverResult HandOver(HandOverWatch* watch) {
    if (handedOver_) return result_;
    handedOver_ = true;
    // An interrupt, SIGTERM or SIGHUP from here on gives up the wait (lp's process group is
    // stopped) instead of ending the run at once: the report is kept first, and the caller
    // ends the run by the ending signal.
    const InterruptNote interrupt;
    if (Failed()) {
      // What was written before the failure is kept; a part of a report is not printed.
      result_.status = HandOverStatus::kWriteFailed;
      result_.errorNumber = LastError().number;
    } else {
      RunLp(watch, interrupt);
    }
    if (result_.status != HandOverStatus::kQueued) {
      KeptFile kept = KeepReport(fd(), label_.program);
      result_.keptFile = kept.path;
      if (result_.errorNumber == 0) result_.errorNumber = kept.errorNumber;
    }
    result_.endingSignal = interrupt.EndingSignal();
    FdTextOutput::Close();
    return result_;
  }

  // Closing without a watch hands the job over all the same.
  bool Close() override { return HandOver(nullptr).status == HandOverStatus::kQueued; }

 private:
  std::vector<std::string> LpArguments() const {
    std::vector<std::string> argv{"lp"};
    if (!label_.destination.empty()) argv.insert(argv.end(), {"-d", label_.destination});
    std::string title = label_.program;
    if (!label_.input.empty()) title += (title.empty() ? "" : " ") + label_.input;
    if (!title.empty()) argv.insert(argv.end(), {"-t", title});
    const std::string cpi = CharactersPerInchOption(longestLine_);
    if (!cpi.empty()) argv.insert(argv.end(), {"-o", cpi});
    return argv;
  }

  void RunLp(HandOverWatch* watch, const InterruptNote& interrupt) {
    if (::lseek(fd(), 0, SEEK_SET) != 0) {
      result_.status = HandOverStatus::kWriteFailed;
      result_.errorNumber = errno;
      return;
    }
    bool noticeGiven = false;
    auto poll = [&](int elapsed) {
      if (interrupt.Noted()) return true;
      if (watch == nullptr || elapsed < kHandOverNoticeMs) return false;
      if (!noticeGiven) {
        noticeGiven = true;
        watch->StillWaiting();
      }
      return watch->GiveUp();
    };
    ChildOutcome run = RunBounded(LpArguments(), fd(), kHandOverBoundMs, poll);
    result_.message = OneLine(run.output);
    // lp read from the memory file itself: its read position says how much of it lp took.
    const bool readWhole = ReadWhole();
    switch (run.status) {
      case ChildStatus::kExited:
        if (run.exitCode != 0) {
          result_.status = HandOverStatus::kRefused;
        } else if (!readWhole) {
          result_.status = HandOverStatus::kPartlyRead;
        } else {
          result_.status = HandOverStatus::kQueued;
          result_.jobId = WordAfter(run.output, "request id is ");
        }
        break;
      case ChildStatus::kNotRun:
        result_.status = HandOverStatus::kNoSpooler;
        break;
      case ChildStatus::kTimedOut:
        result_.status = HandOverStatus::kTimedOut;
        result_.mayStillPrint = readWhole;
        break;
      case ChildStatus::kGivenUp:
        result_.status = HandOverStatus::kGivenUp;
        result_.mayStillPrint = readWhole;
        break;
    }
  }

  // Whether the read position of the report stands at its end.
  bool ReadWhole() const {
    struct stat st {};
    const off_t position = ::lseek(fd(), 0, SEEK_CUR);
    return position >= 0 && ::fstat(fd(), &st) == 0 && position >= st.st_size;
  }

  PrintJobLabel label_;
  const SpoolJob*& openSlot_;
  std::size_t lineLength_ = 0;
  std::size_t longestLine_ = 0;
  bool handedOver_ = false;
  HandOverResult result_;
};

class SpoolerPrinter final : public Printer {
 public:
  int StatusByte() override {
    const SteadyClock::time_point start = SteadyClock::now();
    const std::string destination = DefaultDestination(kStatusBoundMs);
    if (destination.empty()) return kPrinterNotReady;
    const int left = kStatusBoundMs - MillisecondsSince(start);
    if (left <= 0 || !DestinationReady(destination, left)) return kPrinterNotReady;
    return kPrinterReady;
  }

  OpenedOutput Open() override { return OpenJob({}); }

  OpenedOutput OpenJob(const PrintJobLabel& label) override {
    int fd = ::memfd_create("print-job", MFD_CLOEXEC);
    if (fd < 0) return {nullptr, {errno}};
    return {std::make_unique<SpoolJob>(fd, label, openJob_), {}};
  }

  HandOverResult HandOver(TextOutput& job, HandOverWatch& watch) override {
    if (&job != openJob_) return Printer::HandOver(job, watch);
    return static_cast<SpoolJob&>(job).HandOver(&watch);
  }

  void Wait(int milliseconds) override { SleepMilliseconds(milliseconds); }

 private:
  const SpoolJob* openJob_ = nullptr;  // the last job opened, while it lives
};

}  // namespace

OpenedOutput Printer::OpenJob(const PrintJobLabel&) { return Open(); }

HandOverResult Printer::HandOver(TextOutput& job, HandOverWatch&) {
  HandOverResult result;
  if (!job.Close()) {
    result.status = HandOverStatus::kWriteFailed;
    result.errorNumber = job.LastError().number;
  }
  return result;
}

bool UsableDestinationName(std::string_view destination) {
  if (destination.empty() || destination.front() == '-') return false;
  for (const char c : destination) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 127) return false;
  }
  return true;
}

bool SpoolerHasDestination(std::string_view destination) {
  if (!UsableDestinationName(destination)) return false;
  ChildOutcome run = RunBounded({"lpstat", "-p", std::string(destination)}, -1, kStatusBoundMs, {});
  return run.status == ChildStatus::kExited && run.exitCode == 0;
}

std::unique_ptr<Printer> MakeSystemPrinter() { return std::make_unique<SpoolerPrinter>(); }

std::string CharactersPerInchOption(std::size_t longestLine) {
  if (longestLine <= kColumnsAtTenCpi) return {};
  const std::size_t needed = (longestLine + kInchesOfText - 1) / kInchesOfText;
  const std::size_t cpi = std::clamp(needed, kSmallestCondensedCpi, kLargestCpi);
  return "cpi=" + std::to_string(cpi);
}

}  // namespace platform
