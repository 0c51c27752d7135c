#include "platform/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_output_fd.h"

namespace platform {

namespace {

constexpr const char* kParallelPort = "/dev/lp0";
constexpr int kReady = 0x90;     // not busy, selected
constexpr int kNotReady = 0x08;  // I/O error

void SleepMilliseconds(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Runs a program (searched in PATH, no shell) with the C locale, its standard input from
// inputFd (or /dev/null when -1) and its standard error discarded. Its standard output is
// returned in output when wanted, otherwise discarded. Returns the exit status, -1 when the
// program could not be run.
int RunProgram(const std::vector<std::string>& argv, int inputFd, std::string* output) {
  int pipeFds[2] = {-1, -1};
  if (output != nullptr && ::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  pid_t pid = ::fork();
  if (pid < 0) {
    if (output != nullptr) {
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
    }
    return -1;
  }
  if (pid == 0) {
    int nullFd = ::open("/dev/null", O_RDWR);
    ::dup2(inputFd >= 0 ? inputFd : nullFd, 0);
    ::dup2(output != nullptr ? pipeFds[1] : nullFd, 1);
    ::dup2(nullFd, 2);
    ::setenv("LC_ALL", "C", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  if (output != nullptr) {
    ::close(pipeFds[1]);
    char chunk[4096];
    for (;;) {
      ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
      if (n > 0) {
        output->append(chunk, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    ::close(pipeFds[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status)) return -1;
  int code = WEXITSTATUS(status);
  return code == 127 ? -1 : code;
}

bool Contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// The first parallel port as a device file.
class ParallelPrinter final : public Printer {
 public:
  int StatusByte() override {
    int fd = ::open(kParallelPort, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fd = ::open(kParallelPort, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kNotReady;
    int raw = 0;
    int rc = ::ioctl(fd, LPGETSTATUS, &raw);
    ::close(fd);
    if (rc != 0) return kNotReady;
    return BiosStatusFromPort(raw);
  }

  std::unique_ptr<TextOutput> Open(IoError& error) override {
    int fd = ::open(kParallelPort, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      error.number = errno;
      return nullptr;
    }
    return std::make_unique<FdTextOutput>(fd);
  }

  void Wait(int milliseconds) override { SleepMilliseconds(milliseconds); }
};

// A report for the spooler: buffered in an unnamed temporary file and handed to lp as one
// job when it is closed.
class SpoolJob final : public FdTextOutput {
 public:
  explicit SpoolJob(int fd) : FdTextOutput(fd) {}

  bool Close() override {
    if (fd() >= 0 && !Failed()) {
      if (::lseek(fd(), 0, SEEK_SET) != 0) {
        SetFailed(errno);
      } else if (int status = RunProgram({"lp"}, fd(), nullptr); status != 0) {
        // No spooler to run at all, or one that refused the job.
        SetFailed(status < 0 ? ENOENT : EIO);
      }
    }
    return FdTextOutput::Close();
  }
};

int OpenTemporaryFile(IoError& error) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/printXXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error.number = errno;
    return -1;
  }
  ::unlink(name.data());  // gone with the last descriptor, whatever happens to the program
  return fd;
}

class SpoolerPrinter final : public Printer {
 public:
  int StatusByte() override {
    std::string out;
    if (RunProgram({"lpstat", "-d"}, -1, &out) != 0) return kNotReady;
    const std::string_view marker = "system default destination: ";
    std::size_t at = out.find(marker);
    if (at == std::string::npos) return kNotReady;
    std::string destination = out.substr(at + marker.size());
    destination = destination.substr(0, destination.find_first_of(" \t\r\n"));
    if (destination.empty()) return kNotReady;

    std::string printerState;
    if (RunProgram({"lpstat", "-p", destination}, -1, &printerState) != 0 ||
        Contains(printerState, "disabled")) {
      return kNotReady;
    }
    std::string accepting;
    if (RunProgram({"lpstat", "-a", destination}, -1, &accepting) != 0 ||
        Contains(accepting, "not accepting") || !Contains(accepting, "accepting")) {
      return kNotReady;
    }
    return kReady;
  }

  std::unique_ptr<TextOutput> Open(IoError& error) override {
    int fd = OpenTemporaryFile(error);
    if (fd < 0) return nullptr;
    return std::make_unique<SpoolJob>(fd);
  }

  void Wait(int milliseconds) override { SleepMilliseconds(milliseconds); }
};

}  // namespace

int BiosStatusFromPort(int portStatus) {
  // The register has nError (bit 3) and nAck (bit 6) active low; the BIOS service reports
  // both inverted, so that bit 3 set means an I/O error. Bits 0 to 2 are no status lines.
  return (portStatus & 0xF8) ^ 0x48;
}

std::unique_ptr<Printer> MakeSystemPrinter() {
  struct stat st {};
  if (::stat(kParallelPort, &st) == 0 && S_ISCHR(st.st_mode)) {
    return std::make_unique<ParallelPrinter>();
  }
  return std::make_unique<SpoolerPrinter>();
}

}  // namespace platform
