#include "platform/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/signals.h"
#include "platform/terminfo.h"

namespace platform {
namespace {

constexpr const char* kEsc = "\x1b";

// Console colour numbers (blue 1, green 2, cyan 3, red 4, ...) as ANSI colour numbers.
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Cursor shapes (DECSCUSR; the Linux console's cursor sizes): the terminal's own, given back
// on the way out; while the program runs, the console's underline as the normal cursor, so
// that the block of insert mode differs from it whatever the terminal's own shape is.
constexpr const char* kNormalCursor = "\x1b[0 q";
constexpr const char* kUnderlineCursor = "\x1b[3 q";
constexpr const char* kBlockCursor = "\x1b[2 q";
constexpr const char* kLinuxNormalCursor = "\x1b[?0c";
constexpr const char* kLinuxBlockCursor = "\x1b[?6c";

constexpr const char* kNotice = "): enlarge it to at least 80x24.";

std::string Number(int value) { return std::to_string(value); }

bool IsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "linux";
}

// NO_COLOR set and not empty: the user wants no colours.
bool NoColorWanted() {
  const char* noColor = std::getenv("NO_COLOR");
  return noColor != nullptr && noColor[0] != '\0';
}

}  // namespace

TerminalConsole::TerminalConsole(int inputFd, int outputFd, ConsoleCharset charset)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      linuxConsole_(IsLinuxConsole()),
      noColor_(NoColorWanted() || !TerminalHasColors()),
      charset_(charset),
      decoder_(KeyDecoder::CrLf::kTwoEnters, KeyDecoder::MovementKeys::kUnix, charset) {
  if (tcgetattr(inputFd_, &found_) == 0) {
    haveFound_ = true;
    ArmTerminalRestore(inputFd_, outputFd_, found_,
                       linuxConsole_ ? kLinuxNormalCursor : kNormalCursor);
    WatchTerminalEvents();
  }
}

TerminalConsole::~TerminalConsole() {
  Flush();
  RestoreTerminal();
}

// --- Input modes ---

void TerminalConsole::SetInputMode(InputMode mode, bool force) {
  if (!haveFound_ || (mode == inputMode_ && !force)) return;
  termios t = found_;
  if (mode == InputMode::kRaw) {
    // Every key as its bytes: no echo, no line editing, no signal or flow-control keys, CR as CR.
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | ISIG | IEXTEN));
    t.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
  }
  // TCSADRAIN: the output sent so far goes out in the old mode; keys typed ahead are kept.
  tcsetattr(inputFd_, TCSADRAIN, &t);
  inputMode_ = mode;
}

// --- Output ---

void TerminalConsole::Emit(std::string_view bytes) { pending_.append(bytes); }

void TerminalConsole::Send() {
  ServiceEvents();
  Flush();
}

void TerminalConsole::Flush() {
  NoteCursor();  // first: a signal during the write must find the account already up to date
  WriteOut(pending_);
  pending_.clear();
}

void TerminalConsole::WriteOut(std::string_view out) const {
  const char* bytes = out.data();
  std::size_t size = out.size();
  while (size > 0) {
    const ssize_t done = write(outputFd_, bytes, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{outputFd_, POLLOUT, 0};
        if (poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
      }
      break;  // the terminal is gone; nothing sensible is left to do with the output
    }
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
}

void TerminalConsole::NoteCursor() const { NoteTerminalScreen(screenMode_, row_, column_); }

void TerminalConsole::MoveCursor() {
  Emit(std::string(kEsc) + "[" + Number(row_) + ";" + Number(column_) + "H");
}

void TerminalConsole::ApplyColors() {
  Emit(ColorSequence(color_, background_));
  penColor_ = color_;
  penBackground_ = background_;
}

// The SGR of a colour pair; the terminal's own colours for kDefaultColor, and with NO_COLOR.
std::string TerminalConsole::ColorSequence(int color, int background) const {
  if (noColor_ || color == kDefaultColor) return std::string(kEsc) + "[0m";
  const int foreground = color & 15;
  std::string sgr = std::string(kEsc) + "[0;";
  if (foreground < 8) {
    sgr += Number(30 + kAnsiColor[foreground]);
  } else if (linuxConsole_) {
    sgr += "1;" + Number(30 + kAnsiColor[foreground - 8]);
  } else {
    sgr += Number(90 + kAnsiColor[foreground - 8]);
  }
  sgr += ";" + Number(40 + kAnsiColor[background & 7]);
  if ((color & 128) != 0) sgr += ";5";
  sgr += "m";
  return sgr;
}

void TerminalConsole::Write(std::string_view cp437) {
  if (cp437.empty()) return;
  if (screenMode_) ApplyColors();
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    Put(cp437, i);
    if (column_ == kScreenColumns) {
      // Past column 80 the console itself goes on to the next row; the terminal's wrap state
      // (or a wider terminal's column 81) is left behind by the explicit move.
      if (screenMode_) {
        column_ = 1;
        NextRow();
      } else {
        Emit("\r\n");
        column_ = 1;
      }
    } else {
      ++column_;
    }
  }
  Send();
}

void TerminalConsole::WriteLineEnd() {
  column_ = 1;
  if (screenMode_) {
    NextRow();
  } else {
    Emit("\r\n");
  }
  Send();
}

void TerminalConsole::Put(std::string_view cp437, std::size_t index) {
  charset_.AppendCell(cp437, index, pending_);
  if (screenMode_) {
    const auto code = static_cast<unsigned char>(cp437[index]);
    cells_[static_cast<std::size_t>(row_ - 1)].Put(column_, Cell{code, color_, background_});
  }
}

// Column 1 of the next row; at the bottom row of the window the window scrolls up by one.
void TerminalConsole::NextRow() {
  if (row_ <= windowBottom_) {
    // Within (or above) the scroll region, a line feed moves down and scrolls at its bottom.
    Emit("\r\n");
    if (row_ < windowBottom_) {
      ++row_;
    } else {
      ScrollWindow();
    }
  } else {
    // Below the window nothing scrolls and the rows beyond 24 are not ours.
    row_ = std::min(row_ + 1, kRows);
    MoveCursor();
  }
}

// The terminal scrolls the region and blanks its bottom row in the colours it writes with.
void TerminalConsole::ScrollWindow() {
  for (int r = windowTop_; r < windowBottom_; ++r) {
    cells_[static_cast<std::size_t>(r - 1)] = cells_[static_cast<std::size_t>(r)];
  }
  cells_[static_cast<std::size_t>(windowBottom_ - 1)].Fill(Cell{' ', penColor_, penBackground_});
}

void TerminalConsole::Bell() {
  Emit("\a");
  Send();
}

void TerminalConsole::MoveToColumn(int column) {
  column_ = std::clamp(column, 1, kScreenColumns);
  if (screenMode_) {
    MoveCursor();
  } else {
    Emit(std::string(kEsc) + "[" + Number(column_) + "G");
  }
  Send();
}

void TerminalConsole::ClearScreen() {
  if (!screenMode_) return;  // the screen as found is not the program's to clear
  ApplyColors();
  // Erase 80 cells of each row of the window (in the current background), nothing beyond.
  for (int r = windowTop_; r <= windowBottom_; ++r) {
    Emit(std::string(kEsc) + "[" + Number(r) + ";1H" + kEsc + "[" + Number(kScreenColumns) + "X");
    cells_[static_cast<std::size_t>(r - 1)].Fill(Cell{' ', penColor_, penBackground_});
  }
  row_ = windowTop_;
  column_ = 1;
  MoveCursor();
  Send();
}

void TerminalConsole::SetWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, top, kRows);
  windowTop_ = top;
  windowBottom_ = bottom;
  row_ = top;
  column_ = 1;
  if (!screenMode_) return;
  Emit(std::string(kEsc) + "[" + Number(top) + ";" + Number(bottom) + "r");
  MoveCursor();  // setting the region homes the cursor
  Send();
}

void TerminalConsole::SetTextColor(int color) { color_ = color & (128 | 15); }

void TerminalConsole::SetTextBackground(int color) { background_ = color & 7; }

void TerminalConsole::SetCursorShape(CursorShape shape) {
  shape_ = shape;
  if (!screenMode_) return;
  Emit(CursorShapeSequence());
  Send();
}

std::string TerminalConsole::CursorShapeSequence() const {
  // A cursor starting at scan line 3 or above covers most of the cell: a block. Anything else
  // is the normal cursor (the shape found at start).
  const bool block = (shape_.start & 0xDF) <= 3;
  if (linuxConsole_) return block ? kLinuxBlockCursor : kLinuxNormalCursor;
  return block ? kBlockCursor : kUnderlineCursor;
}

TerminalConsole::Size TerminalConsole::TerminalSize() const {
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return Size{true, size.ws_col, size.ws_row};
}

bool TerminalConsole::EnterScreenMode() {
  if (screenMode_) return true;
  const Size size = TerminalSize();
  if (!size.Fits()) {
    // A notice, not the program's output: standard error, which a redirection of the output
    // leaves on the terminal.
    const std::string notice = "Terminal too small (" + Number(size.columns) + "x" +
                               Number(size.rows) + "): at least 80x24 is needed.\n";
    (void)!::write(STDERR_FILENO, notice.data(), notice.size());
    return false;
  }
  SetInputMode(InputMode::kRaw);
  screenMode_ = true;
  row_ = 1;
  column_ = 1;
  // The whole terminal is cleared, so nothing of what stood there before shows beside the
  // program's screen, its top-left 80x24; the scroll region keeps the rows below out of it.
  Emit(std::string(kEsc) + "[0m" + kEsc + "[H" + kEsc + "[2J");
  for (RowCells& cells : cells_) cells.Fill(Cell{' ', kDefaultColor, kDefaultColor});
  Emit(std::string(kEsc) + "[" + Number(windowTop_) + ";" + Number(windowBottom_) + "r");
  Emit(std::string(kEsc) + "[?25h");
  if (!linuxConsole_) Emit(kUnderlineCursor);
  MoveCursor();
  ApplyColors();
  Send();
  return true;
}

// --- Input ---

bool TerminalConsole::ReadBytes(int waitMs) {
  for (;;) {
    if (atEnd_) return false;
    pollfd p[2] = {{inputFd_, POLLIN, 0}, {TerminalEventFd(), POLLIN, 0}};
    const int ready = poll(p, p[1].fd >= 0 ? 2 : 1, waitMs);
    if (ready < 0 && errno != EINTR) return false;
    if (ready < 0 || (p[1].fd >= 0 && p[1].revents != 0)) {
      // A resize or a stop while waiting: answered at once, then the wait goes on, unless keys
      // came in meanwhile (typed during a notice or before a stop).
      ServiceEvents();
      Flush();
      if (decoder_.HasKey()) return true;
      continue;
    }
    if (ready == 0) return true;  // nothing within the wait is not the end
    return ReadAvailable();
  }
}

bool TerminalConsole::ReadAvailable() {
  char bytes[256];
  for (;;) {
    const ssize_t got = read(inputFd_, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (got <= 0) {
      atEnd_ = true;  // hang-up or a broken terminal
      return false;
    }
    decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)));
    return true;
  }
}

int TerminalConsole::ReadKey() {
  Send();
  SetInputMode(InputMode::kRaw);
  for (;;) {
    const int key = NextKeyCode();
    const bool scanCode = scanCodeNext_;
    scanCodeNext_ = key == 0 && !scanCode;
    // Ctrl-Z stops the program, as the terminal's suspend key does (raw mode turns that off).
    if (key == 26 && !scanCode) {
      Suspend();
      continue;
    }
    return key;
  }
}

int TerminalConsole::NextKeyCode() {
  while (!decoder_.HasKey()) {
    if (decoder_.Pending()) {
      pollfd p{inputFd_, POLLIN, 0};
      int ready = 0;
      do {
        ready = poll(&p, 1, kEscapeWaitMs);
      } while (ready < 0 && errno == EINTR);
      if (ready <= 0 || !ReadBytes(0)) decoder_.EndOfBytes();  // no more bytes: a lone Esc
    } else if (!ReadBytes(-1)) {
      return kEndOfInput;
    }
  }
  return decoder_.TakeKey();
}

bool TerminalConsole::KeyWaiting() {
  Send();
  SetInputMode(InputMode::kRaw);
  if (!decoder_.HasKey()) ReadBytes(0);
  // An unfinished sequence becomes a key within the short wait at the latest.
  return decoder_.HasKey() || decoder_.Pending();
}

void TerminalConsole::FlushKeyboard() {
  tcflush(inputFd_, TCIFLUSH);
  decoder_.Clear();
}

// A plain line, read in raw mode with the console's own echo, so the cursor account stays
// exact and keys typed ahead of the read are part of the line (a switch to the terminal's line
// mode would take such bytes unechoed). BackSpace, Enter and the interrupt key work as in the
// terminal's line mode; extended keys and other control codes are ignored.
std::optional<std::string> TerminalConsole::ReadPlainLine(int maxChars) {
  const int startColumn = column_;
  // The line stays on the current row: at most up to column 80.
  const auto capacity =
      static_cast<std::size_t>(std::max(0, std::min(maxChars, kScreenColumns - startColumn)));
  std::string line;
  for (;;) {
    const int key = ReadKey();
    if (key == kEndOfInput || (key == 4 && line.empty())) return std::nullopt;
    if (key == 0) {
      ReadKey();  // the scan code of an extended key: not part of a plain line
    } else if (key == 13) {
      break;
    } else if (key == 3) {
      if (interruptKey_) Interrupt();
    } else if (key == 8) {
      if (!line.empty()) {
        line.pop_back();
        MoveToColumn(column_ - 1);
        Write(" ");
        MoveToColumn(column_ - 1);
      }
    } else if (key >= 32) {
      if (line.size() < capacity) {
        line.push_back(static_cast<char>(key));
        Write(std::string(1, static_cast<char>(key)));
      } else {
        Bell();  // the line is full
      }
    }
  }
  WriteLineEnd();
  return line;
}

// --- Terminal events ---

void TerminalConsole::ServiceEvents() {
  if (servicing_) return;
  servicing_ = true;
  for (TerminalEvents events = TakeTerminalEvents(); events.Any(); events = TakeTerminalEvents()) {
    if (events.stopRequested) {
      Suspend();
    } else {
      // After a stop from outside (SIGSTOP) the shell has had the terminal: raw mode again,
      // never skipped as already set.
      if (events.continued) SetInputMode(inputMode_, true);
      Repaint();
    }
  }
  servicing_ = false;
}

void TerminalConsole::Suspend() {
  Flush();
  // Keys typed ahead are the program's: taken in now, kept for when it goes on, so that none
  // of them reaches the shell's line.
  pollfd p{inputFd_, POLLIN, 0};
  while (!atEnd_ && poll(&p, 1, 0) > 0 && ReadAvailable()) {
  }
  ReleaseTerminal();
  StopProcess();
  SetInputMode(inputMode_, true);
  Repaint();
  Flush();
}

void TerminalConsole::Repaint() {
  if (!screenMode_) return;
  for (Size size = TerminalSize(); !size.Fits() && !atEnd_; size = TerminalSize()) {
    WaitForLargerWindow(size);
  }
  // The cells hold everything collected for output so far; only a bell would be lost.
  const bool bell = pending_.find('\a') != std::string::npos;
  pending_.clear();
  Emit(std::string(kEsc) + "[?25l" + kEsc + "[0m" + kEsc + "[r" + kEsc + "[2J");
  int color = kDefaultColor, background = kDefaultColor;
  Emit(ColorSequence(color, background));
  for (int r = 1; r <= kRows; ++r) {
    Emit(std::string(kEsc) + "[" + Number(r) + ";1H");
    const RowCells& row = cells_[static_cast<std::size_t>(r - 1)];
    std::string codes(kScreenColumns, ' ');
    for (int c = 1; c <= kScreenColumns; ++c)
      codes[static_cast<std::size_t>(c - 1)] = static_cast<char>(row.At(c).ch);
    for (int c = 1; c <= kScreenColumns; ++c) {
      const Cell& cell = row.At(c);
      if (cell.color != color || cell.background != background) {
        color = cell.color;
        background = cell.background;
        Emit(ColorSequence(color, background));
      }
      charset_.AppendCell(codes, static_cast<std::size_t>(c - 1), pending_);
    }
  }
  Emit(std::string(kEsc) + "[" + Number(windowTop_) + ";" + Number(windowBottom_) + "r");
  Emit(CursorShapeSequence());
  Emit(std::string(kEsc) + "[?25h");
  MoveCursor();
  Emit(ColorSequence(penColor_, penBackground_));
  if (bell) Emit("\a");
}

// Below 80x24 the screen cannot be shown: a one-line notice until the window is larger. Keys
// typed meanwhile are kept; a stop request is answered.
void TerminalConsole::WaitForLargerWindow(Size size) {
  WriteOut(std::string(kEsc) + "[0m" + kEsc + "[r" + kEsc + "[H" + kEsc + "[2J" +
           "Terminal too small (" + Number(size.columns) + "x" + Number(size.rows) + kNotice);
  for (;;) {
    pollfd p[2] = {{inputFd_, POLLIN, 0}, {TerminalEventFd(), POLLIN, 0}};
    const int ready = poll(p, p[1].fd >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return;
    if (p[0].revents != 0 && !ReadAvailable()) return;  // the terminal is gone
    if (ready < 0 || (p[1].fd >= 0 && p[1].revents != 0)) {
      const TerminalEvents events = TakeTerminalEvents();
      if (events.stopRequested) {
        ReleaseTerminal();
        StopProcess();
        SetInputMode(inputMode_, true);
      } else if (events.continued) {
        SetInputMode(inputMode_, true);
      }
      return;  // the size is looked at again
    }
  }
}

// The interrupt key at a plain line read ends the program as the terminal's own interrupt
// does: by SIGINT, whose handler gives the terminal back first.
void TerminalConsole::Interrupt() {
  Send();
  raise(SIGINT);
}

}  // namespace platform
