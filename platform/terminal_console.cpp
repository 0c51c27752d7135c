#include "platform/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/code_page.h"
#include "platform/signals.h"

namespace platform {
namespace {

constexpr const char* kEsc = "\x1b";

// The glyphs of the codes 0..31 and 127, so that a control code written as text shows as a
// character (as on the console's screen) instead of acting on the terminal.
constexpr const char* kControlGlyphs[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
constexpr const char* kDelGlyph = "⌂";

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

std::string Number(int value) { return std::to_string(value); }


bool IsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "linux";
}

}  // namespace

TerminalConsole::TerminalConsole(int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      linuxConsole_(IsLinuxConsole()),
      decoder_(KeyDecoder::CrLf::kTwoEnters) {
  if (tcgetattr(inputFd_, &found_) == 0) {
    haveFound_ = true;
    ArmTerminalRestore(inputFd_, outputFd_, found_, linuxConsole_ ? kLinuxNormalCursor : kNormalCursor);
  }
}

TerminalConsole::~TerminalConsole() {
  Send();
  RestoreTerminal();
}

// --- Input modes ---

void TerminalConsole::SetInputMode(InputMode mode) {
  if (!haveFound_ || mode == inputMode_) return;
  termios t = found_;
  if (mode == InputMode::kRaw) {
    // Every key as its bytes: no echo, no line editing, no signal or flow-control keys, CR as CR.
    t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL | ISIG | IEXTEN));
    t.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT));
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
  }
  tcsetattr(inputFd_, TCSANOW, &t);
  inputMode_ = mode;
}

// --- Output ---

void TerminalConsole::Emit(std::string_view bytes) { pending_.append(bytes); }

void TerminalConsole::Send() {
  NoteCursor();  // first: a signal during the write must find the account already up to date
  const char* bytes = pending_.data();
  std::size_t size = pending_.size();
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
  pending_.clear();
}

void TerminalConsole::NoteCursor() const { NoteTerminalScreen(screenMode_, row_, column_); }

void TerminalConsole::MoveCursor() {
  Emit(std::string(kEsc) + "[" + Number(row_) + ";" + Number(column_) + "H");
}

void TerminalConsole::ApplyColors() {
  const int foreground = color_ & 15;
  std::string sgr = std::string(kEsc) + "[0;";
  if (foreground < 8) {
    sgr += Number(30 + kAnsiColor[foreground]);
  } else if (linuxConsole_) {
    sgr += "1;" + Number(30 + kAnsiColor[foreground - 8]);
  } else {
    sgr += Number(90 + kAnsiColor[foreground - 8]);
  }
  sgr += ";" + Number(40 + kAnsiColor[background_ & 7]);
  if ((color_ & 128) != 0) sgr += ";5";
  sgr += "m";
  Emit(sgr);
}

void TerminalConsole::Write(std::string_view cp437) {
  if (cp437.empty()) return;
  if (screenMode_) ApplyColors();
  for (const char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32) {
      Emit(kControlGlyphs[code]);
    } else if (code == 127) {
      Emit(kDelGlyph);
    } else {
      Emit(Cp437ToUtf8(std::string_view(&c, 1)));
    }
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

// Column 1 of the next row; at the bottom row of the window the window scrolls up by one.
void TerminalConsole::NextRow() {
  if (row_ <= windowBottom_) {
    // Within (or above) the scroll region, a line feed moves down and scrolls at its bottom.
    Emit("\r\n");
    if (row_ < windowBottom_) ++row_;
  } else {
    // Below the window nothing scrolls and the rows beyond 25 are not ours.
    row_ = std::min(row_ + 1, kScreenRows);
    MoveCursor();
  }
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
  }
  row_ = windowTop_;
  column_ = 1;
  MoveCursor();
  Send();
}

void TerminalConsole::SetWindow(int top, int bottom) {
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, top, kScreenRows);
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
  // A cursor starting at scan line 3 or above covers most of the cell: a block. Anything else
  // is the normal cursor (the shape found at start).
  const bool block = (shape.start & 0xDF) <= 3;
  if (linuxConsole_) {
    Emit(block ? kLinuxBlockCursor : kLinuxNormalCursor);
  } else {
    Emit(block ? kBlockCursor : kUnderlineCursor);
  }
  Send();
}

bool TerminalConsole::EnterScreenMode() {
  if (screenMode_) return true;
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) == 0 && size.ws_row != 0 && size.ws_col != 0 &&
      (size.ws_row < kScreenRows || size.ws_col < kScreenColumns)) {
    Emit("Terminal too small (" + Number(size.ws_col) + "x" + Number(size.ws_row) +
         "): at least 80 columns and 25 rows are needed.\r\n");
    Send();
    return false;
  }
  SetInputMode(InputMode::kRaw);
  screenMode_ = true;
  row_ = 1;
  column_ = 1;
  // The program's screen is the top-left 80x25 of the terminal; the scroll region keeps
  // everything below row 25 out of it.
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
  if (atEnd_) return false;
  pollfd p{inputFd_, POLLIN, 0};
  for (;;) {
    const int ready = poll(&p, 1, waitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready == 0;  // nothing within the wait is not the end
    break;
  }
  char bytes[256];
  for (;;) {
    const ssize_t got = read(inputFd_, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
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
  const auto capacity = static_cast<std::size_t>(
      std::max(0, std::min(maxChars, kScreenColumns - startColumn)));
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

// The interrupt key at a plain line read ends the program as the terminal's own interrupt
// does: by SIGINT, whose handler gives the terminal back first.
void TerminalConsole::Interrupt() {
  Send();
  raise(SIGINT);
}

}  // namespace platform
