#include "platform/stream_console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/exit_status.h"

namespace platform {

namespace {

// How long an unfinished escape sequence waits for its next byte, as in terminal mode.
constexpr int kSequenceWaitMs = 50;

// Waits until fd is ready for the events or the time runs out (-1: no limit); false on timeout.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  return ready != 0;  // an error counts as ready: the read or write that follows reports it
}

// Whether a code goes out as it stands: printable ASCII, and the tab.
bool IsPlain(unsigned char code) { return (code >= 32 && code < 127) || code == '\t'; }

// The number of leading cells that go out as they stand. Eight at a time while all eight are
// printable ASCII (the usual row), then one at a time.
std::size_t PlainRunLength(std::string_view cp437) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighBits = kOnes * 0x80;
  std::size_t run = 0;
  for (; run + 8 <= cp437.size(); run += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, cp437.data() + run, sizeof word);
    // In the low seven bits of each byte: at least 32, and not 127; and no high bit.
    const std::uint64_t low = word & ~kHighBits;
    const std::uint64_t atLeast32 = (low + kOnes * (0x80 - 32)) & kHighBits;
    const std::uint64_t is127 = (low + kOnes) & kHighBits;
    if (atLeast32 != kHighBits || ((word & kHighBits) | is127) != 0) break;
  }
  while (run < cp437.size() && IsPlain(static_cast<unsigned char>(cp437[run]))) ++run;
  return run;
}

// The high bit of each byte of the word (eight cells) that is printable ASCII: in the low seven
// bits at least 32 and not 127, and no high bit (exact in every byte: nothing carries).
std::uint64_t PrintableBytes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighBits = kOnes * 0x80;
  const std::uint64_t low = word & ~kHighBits;
  return (low + kOnes * (0x80 - 32)) & ~(low + kOnes) & ~word & kHighBits;
}

// Whether every cell of the text goes out as it stands. Eight at a time with no stop on the
// way, the last eight read where the text ends (some cells looked at twice); a text with a tab
// or a code to be converted is settled cell by cell.
bool IsPlainText(std::string_view cp437) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const auto wordAt = [cp437](std::size_t i) {
    std::uint64_t word = 0;
    std::memcpy(&word, cp437.data() + i, sizeof word);
    return word;
  };
  if (cp437.size() < 8) return PlainRunLength(cp437) == cp437.size();
  std::uint64_t printable = PrintableBytes(wordAt(cp437.size() - 8));
  for (std::size_t i = 0; i + 8 < cp437.size(); i += 8) printable &= PrintableBytes(wordAt(i));
  return printable == kHighBits || PlainRunLength(cp437) == cp437.size();
}

// Appends the cells in the console's character set, the control codes as their glyphs (a tab
// stays a tab: it is plain text to whatever reads the transcript and acts on nothing). Runs of
// printable ASCII (the usual row) are copied whole, and so are the runs of other codes
// converted (a line of a box).
void AppendCells(const ConsoleCharset& charset, std::string_view cp437, std::string& out) {
  std::size_t done = 0;
  while (done < cp437.size()) {
    const std::size_t run = PlainRunLength(cp437.substr(done));
    out.append(cp437.substr(done, run));
    done += run;
    std::size_t end = done;
    while (end < cp437.size() && !IsPlain(static_cast<unsigned char>(cp437[end]))) ++end;
    if (end > done) charset.AppendCellRange(cp437, done, end, out);
    done = end;
  }
}

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Writes all the bytes; the error number when the output failed (a closed pipe, a full disk,
// the file size limit), else 0.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && WouldBlock()) {  // an output left in non-blocking mode by whoever opened it
      WaitFor(fd, POLLOUT, -1);
      continue;
    }
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// The one line on standard error that says why the run ends.
std::string OutputLostReason(int errorNumber) {
  return std::string(program_invocation_short_name) +
         ": cannot write to standard output: " + std::strerror(errorNumber);
}

void WriteToStandardError(const std::string& line) {
  const std::string text = line + "\n";
  (void)WriteAll(STDERR_FILENO, text);
}

}  // namespace

StreamConsole::StreamConsole(int inFd, int outFd, ConsoleCharset charset)
    : inFd_(inFd),
      outFd_(outFd),
      charset_(charset),
      decoder_(KeyDecoder::CrLf::kOneEnter, KeyDecoder::MovementKeys::kPlain, charset),
      row_([this](std::string_view cells, std::string_view control) { Emit(cells, control); },
           StreamRow::Width::kWhole),
      echoing_(::isatty(inFd) == 1 && ::isatty(outFd) == 1) {}

StreamConsole::~StreamConsole() {
  ending_ = true;
  if (!row_.Text().empty()) row_.LineEnd();
  if (const int error = WritePending()) {
    // Everything of the program is gone by now; only the exit code is left to say it.
    WriteToStandardError(OutputLostReason(error));
    std::_Exit(ExitCode(ExitStatus::kIoError));
  }
}

// Finished rows are gathered and written together before the program waits for input (or
// when much has gathered), so that a report is not one write a row; a bell goes out at once.
void StreamConsole::Emit(std::string_view cells, std::string_view control) {
  if (outputLost_) return;
  if (control == "\n" && (shown_ > 0 || rowEchoed_)) {
    // Part of the row is on the terminal already; after an echoed line the whole row is.
    const bool echoed = rowEchoed_;
    cells.remove_prefix(std::min(shown_, cells.size()));
    shown_ = 0;
    rowEchoed_ = false;
    if (echoed) return;
  }
  AppendCells(charset_, cells, pending_);
  pending_ += control;
  if (!ending_ && (control == "\a" || pending_.size() >= kOutputBatch)) FlushOutput();
}

void StreamConsole::FlushOutput() {
  if (const int error = WritePending()) {
    const std::string reason = OutputLostReason(error);
    WriteToStandardError(reason);
    throw ConsoleOutputLost(reason);
  }
}

int StreamConsole::WritePending() {
  if (outputLost_) return 0;
  const int error = WriteAll(outFd_, pending_);
  pending_.clear();
  outputLost_ = error != 0;
  return error;
}

// A line is written whole: a script's reader gets it as one line, not cut at column 80.
void StreamConsole::Write(std::string_view cp437) { row_.Write(cp437); }

void StreamConsole::WriteLineEnd() {
  row_.LineEnd();
  rows_.NextRow();
}

std::size_t StreamConsole::OnePieceLength(std::string_view text, bool plain) const {
  if (!row_.BlankFromCursor() || shown_ != 0 || rowEchoed_ || !plain) return 0;
  return text.find_last_not_of(' ') + 1;  // 0 for blanks only
}

void StreamConsole::WriteLine(std::string_view cp437) { EndRowWith(cp437, IsPlainText(cp437)); }

// Printable ASCII is plain.
void StreamConsole::WritePrintableLine(std::string_view ascii) { EndRowWith(ascii, true); }

void StreamConsole::EndRowWith(std::string_view text, bool plain) {
  const std::size_t length = OnePieceLength(text, plain);
  if (length == 0) {
    Write(text);
    WriteLineEnd();
    return;
  }
  // The usual echoed line behind its prompt: the cells it would fill end the row as it goes
  // out, so it is appended as it stands (its trailing blanks cut) instead of passing the cells.
  if (!outputLost_) {
    if (const std::string_view before = row_.TextBeforeCursor(); !before.empty()) {
      AppendCells(charset_, before, pending_);
    }
    pending_.append(text.data(), length);
    pending_ += '\n';
    if (!ending_ && pending_.size() >= kOutputBatch) FlushOutput();
  }
  row_.Clear();
  rows_.NextRow();
}

void StreamConsole::Bell() { row_.Bell(); }

void StreamConsole::MoveToColumn(int column) { row_.MoveToColumn(column); }

void StreamConsole::ClearScreen() {
  row_.Clear();
  shown_ = 0;
  rows_.Home();
}

void StreamConsole::ShowRowSoFar() {
  const std::string_view before = row_.TextBeforeCursor();
  if (before.size() <= shown_) return;
  AppendCells(charset_, before.substr(shown_), pending_);
  shown_ = before.size();
  FlushOutput();
}

bool StreamConsole::ReadMore(int timeoutMs) {
  FlushOutput();  // everything written stands before the program waits
  if (inputEnded_) return false;
  if (echoing_ && timeoutMs != 0) ShowRowSoFar();
  if (timeoutMs >= 0 && !WaitFor(inFd_, POLLIN, timeoutMs)) return false;
  char buffer[4096];
  ssize_t n;
  for (;;) {
    n = ::read(inFd_, buffer, sizeof buffer);
    if (n >= 0) break;
    if (errno == EINTR) continue;
    if (!WouldBlock()) break;
    // A non-blocking input: wait for it as a blocking one would.
    if (!WaitFor(inFd_, POLLIN, timeoutMs)) return false;
  }
  if (n <= 0) {
    // The end of the input (or an input that cannot be read): a pending sequence is decided.
    inputEnded_ = true;
    decoder_.EndOfBytes();
    return false;
  }
  const std::string_view bytes(buffer, static_cast<std::size_t>(n));
  if (echoing_ && bytes.find('\n') != std::string_view::npos) rowEchoed_ = true;
  decoder_.Feed(bytes);
  return true;
}

int StreamConsole::ReadKey() {
  for (;;) {
    if (decoder_.HasKey()) return decoder_.TakeKey();
    if (inputEnded_) return kEndOfInput;
    if (decoder_.Pending()) {
      // A lone Esc is told from a sequence by a short wait, as on a terminal.
      if (!ReadMore(kSequenceWaitMs) && !inputEnded_) decoder_.EndOfBytes();
    } else {
      ReadMore(-1);
    }
  }
}

bool StreamConsole::KeyWaiting() {
  while (!decoder_.HasKey() && ReadMore(0)) {
  }
  return decoder_.HasKey();
}

void StreamConsole::Interrupt() {
  if (!row_.Text().empty()) row_.LineEnd();  // the run ends on a fresh line
  FlushOutput();
  ::raise(SIGINT);
}

std::optional<std::string> StreamConsole::ReadPlainLine(int maxChars) {
  const std::size_t limit = static_cast<std::size_t>(std::max(maxChars, 0));
  std::string line;
  bool anyKey = false;
  for (;;) {
    const int key = ReadKey();
    if (key == kEndOfInput) {
      if (!anyKey) return std::nullopt;
      break;
    }
    anyKey = true;
    if (key == 13) break;
    if (key == 3 && interruptKey_) {
      Write(line);  // what was typed so far stands behind the prompt, as the echo showed it
      Interrupt();
    } else if (key == 0) {
      if (KeyWaiting()) ReadKey();  // the scan code of an extended key
    } else if (key == 8) {
      if (!line.empty()) line.pop_back();
    } else if (key >= 32 && line.size() < limit) {
      line.push_back(static_cast<char>(key));
    }
  }
  Write(line);
  WriteLineEnd();
  return line;
}

}  // namespace platform
