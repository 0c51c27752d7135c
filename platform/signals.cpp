#include "platform/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The signals that end the program from outside (or by abort, after an uncaught error)...
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT};
// ...and the crashes, caught only when nobody else (a sanitizer) watches them.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Everything the handlers need, as plain values (no allocation, no locks).
struct RestoreRecord {
  termios found{};
  int inputFd = -1;
  int outputFd = -1;
  const char* cursorReset = "";
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t screenMode = 0;
  volatile sig_atomic_t row = 1;
  volatile sig_atomic_t column = 1;
  bool handlersInstalled = false;
  bool atexitRegistered = false;
};

RestoreRecord& Record() {
  static RestoreRecord record;
  return record;
}

// The temporaries to remove on a way out: an output file is written through at most one or two
// at a time. The owner is the process that noted them: a child between fork and exec has a copy
// of the table, and its end must not take the parent's files.
struct PendingFiles {
  static constexpr int kSlots = 4;
  char paths[kSlots][PATH_MAX]{};
  volatile sig_atomic_t used[kSlots]{};
  pid_t owner = 0;
};

PendingFiles& Pending() {
  static PendingFiles pending;
  return pending;
}

// Async-signal-safe.
void RemovePendingFiles() {
  PendingFiles& pending = Pending();
  if (pending.owner != getpid()) return;
  for (int i = 0; i < PendingFiles::kSlots; ++i) {
    if (pending.used[i] != 0) {
      unlink(pending.paths[i]);
      pending.used[i] = 0;
    }
  }
}

// The terminal events: flags the handlers raise, and a pipe whose byte wakes a waiting poll.
struct EventRecord {
  std::atomic<bool> resized{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> continued{false};
  int wakeRead = -1;
  int wakeWrite = -1;
  bool installed = false;
};

EventRecord& Events() {
  static EventRecord events;
  return events;
}

// A tiny buffer for building the reset sequence without the library.
struct Buffer {
  char bytes[96];
  int size = 0;
  void Add(const char* text) {
    while (*text != '\0' && size < static_cast<int>(sizeof bytes)) bytes[size++] = *text++;
  }
  void AddNumber(int value) {
    char digits[12];
    int n = 0;
    if (value <= 0) value = 1;
    while (value > 0 && n < 11) {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    while (n > 0 && size < static_cast<int>(sizeof bytes)) bytes[size++] = digits[--n];
  }
};

void WriteAll(int fd, const char* bytes, int size) {
  while (size > 0) {
    const ssize_t done = write(fd, bytes, static_cast<size_t>(size));
    if (done < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += done;
    size -= static_cast<int>(done);
  }
}

void OnSignal(int signalNumber) {
  const int savedErrno = errno;
  RestoreTerminal();
  RemovePendingFiles();
  errno = savedErrno;
  // The default action, once this handler returns (the signal is blocked until then).
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void AtExit() {
  RestoreTerminal();
  RemovePendingFiles();
}

// Raised by SIGINT, SIGTERM and SIGHUP while an InterruptNote lives; the number of the last
// SIGTERM or SIGHUP.
volatile sig_atomic_t interruptNoted = 0;
volatile sig_atomic_t endingSignalNoted = 0;
constexpr int kNotedSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnNotedInterrupt(int signalNumber) {
  interruptNoted = 1;
  if (signalNumber != SIGINT) endingSignalNoted = signalNumber;
}

void OnTerminalEvent(int signalNumber) {
  const int savedErrno = errno;
  EventRecord& events = Events();
  if (signalNumber == SIGWINCH) events.resized = true;
  if (signalNumber == SIGTSTP) events.stopRequested = true;
  if (signalNumber == SIGCONT) events.continued = true;
  if (events.wakeWrite >= 0) {
    const char wake = 1;
    [[maybe_unused]] const ssize_t done =
        write(events.wakeWrite, &wake, 1);  // a full pipe already wakes
  }
  errno = savedErrno;
}

// The give-back itself; flushMode says what happens to input not read yet.
void GiveBack(RestoreRecord& record, int flushMode) {
  if (record.screenMode != 0) {
    Buffer reset;
    // Whole-screen scroll region (this homes the cursor), plain colours, the terminal's own
    // cursor shape, a visible cursor; then the cursor below the last row written.
    reset.Add("\x1b[r\x1b[0m");
    reset.Add(record.cursorReset);
    reset.Add("\x1b[?25h\x1b[");
    reset.AddNumber(record.row);
    reset.Add(";1H");
    if (record.column > 1) reset.Add("\r\n");
    WriteAll(record.outputFd, reset.bytes, reset.size);
    record.screenMode = 0;
  }
  tcsetattr(record.inputFd, flushMode, &record.found);
}

void Install(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (const int other : kSignals) sigaddset(&action.sa_mask, other);
  action.sa_flags = 0;
  sigaction(signalNumber, &action, nullptr);
}

void InstallHandlers() {
  for (const int signalNumber : kSignals) {
    struct sigaction old {};
    sigaction(signalNumber, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup stays ignored
    Install(signalNumber);
  }
  for (const int signalNumber : kCrashSignals) {
    struct sigaction old {};
    sigaction(signalNumber, nullptr, &old);
    if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL) Install(signalNumber);
  }
}

// The handlers of the ending signals and the exit hook, once per process.
void EnsureEndingHandlers() {
  RestoreRecord& record = Record();
  if (!record.handlersInstalled) {
    InstallHandlers();
    record.handlersInstalled = true;
  }
  if (!record.atexitRegistered) {
    std::atexit(AtExit);
    record.atexitRegistered = true;
  }
}

}  // namespace

void ArmTerminalRestore(int inputFd, int outputFd, const termios& found, const char* cursorReset) {
  RestoreRecord& record = Record();
  record.armed = 0;
  record.found = found;
  record.inputFd = inputFd;
  record.outputFd = outputFd;
  record.cursorReset = cursorReset;
  record.screenMode = 0;
  record.row = 1;
  record.column = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  record.armed = 1;
  EnsureEndingHandlers();
}

PendingRemoval::PendingRemoval(std::string_view path) {
  PendingFiles& pending = Pending();
  if (path.empty() || path.size() >= PATH_MAX || path.find('\0') != std::string_view::npos) return;
  for (int i = 0; i < PendingFiles::kSlots; ++i) {
    if (pending.used[i] != 0) continue;
    EnsureEndingHandlers();
    pending.owner = getpid();
    std::memcpy(pending.paths[i], path.data(), path.size());
    pending.paths[i][path.size()] = '\0';
    // The path is whole before a handler may see the slot in use.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pending.used[i] = 1;
    slot_ = i;
    return;
  }
}

PendingRemoval& PendingRemoval::operator=(PendingRemoval&& other) noexcept {
  if (this != &other) {
    Forget();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void PendingRemoval::Forget() {
  if (slot_ < 0) return;
  Pending().used[slot_] = 0;
  slot_ = -1;
}

InterruptNote::InterruptNote() {
  interruptNoted = 0;
  endingSignalNoted = 0;
  for (int i = 0; i < kCount; ++i) {
    sigaction(kNotedSignals[i], nullptr, &former_[i]);
    if (former_[i].sa_handler == SIG_IGN) continue;  // e.g. a background job of a script
    struct sigaction action {};
    action.sa_handler = OnNotedInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a wait in a system call wakes up and looks
    installed_[i] = sigaction(kNotedSignals[i], &action, nullptr) == 0;
  }
}

InterruptNote::~InterruptNote() {
  for (int i = 0; i < kCount; ++i) {
    if (installed_[i]) sigaction(kNotedSignals[i], &former_[i], nullptr);
  }
}

bool InterruptNote::Noted() const { return interruptNoted != 0; }

int InterruptNote::EndingSignal() const { return endingSignalNoted; }

void NoteTerminalScreen(bool screenMode, int row, int column) {
  RestoreRecord& record = Record();
  record.row = row;
  record.column = column;
  record.screenMode = screenMode ? 1 : 0;
}

void RestoreTerminal() {
  RestoreRecord& record = Record();
  if (record.armed == 0) return;
  record.armed = 0;
  // TCSAFLUSH: what the program wrote goes out first; keys typed ahead for the program are
  // dropped instead of reaching the shell.
  GiveBack(record, TCSAFLUSH);
}

void ReleaseTerminal() {
  RestoreRecord& record = Record();
  if (record.armed == 0) return;
  GiveBack(record, TCSAFLUSH);
}

void StopProcess() {
  // SIGTSTP's default action is the stop; the console's handler is set aside for it.
  struct sigaction stop {};
  struct sigaction watch {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &watch);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  // The whole process group stops, as on the terminal's own stop key, so that a wrapper that
  // started the program (make, sh -c) stops too and the shell gets the terminal back. Returns
  // after SIGCONT (at once in an orphaned process group).
  kill(0, SIGTSTP);
  sigaction(SIGTSTP, &watch, nullptr);
}

void WatchTerminalEvents() {
  EventRecord& events = Events();
  if (events.installed) return;
  events.installed = true;
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
    events.wakeRead = ends[0];
    events.wakeWrite = ends[1];
  }
  for (const int signalNumber : {SIGWINCH, SIGTSTP, SIGCONT}) {
    struct sigaction old {};
    sigaction(signalNumber, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // a stop ignored by whoever started us stays so
    struct sigaction action {};
    action.sa_handler = OnTerminalEvent;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
  }
}

TerminalEvents TakeTerminalEvents() {
  EventRecord& events = Events();
  if (events.wakeRead >= 0) {
    char bytes[64];
    while (read(events.wakeRead, bytes, sizeof bytes) > 0) {
    }
  }
  TerminalEvents taken;
  taken.resized = events.resized.exchange(false);
  taken.stopRequested = events.stopRequested.exchange(false);
  taken.continued = events.continued.exchange(false);
  return taken;
}

int TerminalEventFd() { return Events().wakeRead; }

}  // namespace platform
