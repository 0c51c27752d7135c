#include "tests/support/vterm_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/support/program_run.h"

namespace testing_support {

namespace {

// The lead byte carries the highest bits and each byte after it six more: U+2550 becomes E2 95 90.
void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A palette index for a libvterm colour; -1 for the default colour.
int PaletteIndex(const VTermState* state, const VTermColor& color, bool background) {
  // The default flags are kept beside the colour's type, so a default colour is also an indexed or
  // an RGB one and has to be recognised first.
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&color) : VTERM_COLOR_IS_DEFAULT_FG(&color)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&color)) return color.indexed.idx;
  // An RGB colour is looked up by its components. The lowest matching index wins, so the 16 ANSI
  // colours come before equal entries higher up; a colour outside the palette gives -1 as well.
  for (int i = 0; i < 256; ++i) {
    VTermColor entry;
    vterm_state_get_palette_color(state, i, &entry);
    if (entry.rgb.red == color.rgb.red && entry.rgb.green == color.rgb.green &&
        entry.rgb.blue == color.rgb.blue) {
      return i;
    }
  }
  return -1;
}

// Palette index 0..15 (ANSI order: red 1, blue 4) as a console colour number (blue 1, red 4).
int ConsoleColor(int paletteIndex) {
  // The two numberings swap the red and blue bits, and bit 3 (bright) stays as it is: index 11 is
  // 3 + 8, 3 maps to 6, and the result is 14.
  constexpr int kConsole[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (paletteIndex < 0 || paletteIndex > 15) return -1;
  return kConsole[paletteIndex & 7] + (paletteIndex & 8);
}

}  // namespace

// Static functions, because libvterm takes plain function pointers; `user` is the VtermTerminal
// that Start registered. Being a friend of that class lets them change its private fields.
struct VtermCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VtermTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self->cursorVisible_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORBLINK:
        self->cursorBlink_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        self->cursorShape_ = value->number;
        break;
      default:
        break;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<VtermTerminal*>(user)->bells_;
    return 1;
  }
  // The terminal's answers to queries go back to the child as input.
  static void Output(const char* bytes, size_t size, void* user) {
    auto* self = static_cast<VtermTerminal*>(user);
    // There is no master before forkpty has succeeded, so an answer given during set-up is
    // dropped.
    if (self->master_ >= 0) {
      [[maybe_unused]] const ssize_t done = write(self->master_, bytes, size);
    }
  }
};

namespace {
// The entries are positional. Damage and cursor moves need no tracking, because cells and the
// cursor's place are asked from libvterm at the moment a test reads them.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                      // damage
    nullptr,                      // moverect
    nullptr,                      // movecursor
    VtermCallbacks::SetTermProp,  // settermprop
    VtermCallbacks::Bell,         // bell
    nullptr,                      // resize
    nullptr,                      // sb_pushline
    nullptr,                      // sb_popline
};
}  // namespace

VtermTerminal::VtermTerminal(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& cwd, Size size,
                             const std::vector<std::string>& extraEnv)
    : size_(size) {
  if (access(program.c_str(), X_OK) != 0) {
    ADD_FAILURE() << "cannot run " << program << ": " << std::strerror(errno);
  }
  Start([&] {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    UseUtf8Locale();
    for (const std::string& setting : extraEnv) {
      const auto eq = setting.find('=');
      if (eq != std::string::npos) {
        setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
      }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  });
}

VtermTerminal::VtermTerminal(const std::function<int()>& child, Size size) : size_(size) {
  Start([&] {
    setenv("TERM", "xterm-256color", 1);
    // An exception escaping the child ends it as an uncaught error does (std::terminate),
    // instead of unwinding into the test runner's copy in the child.
    const int code = [&]() noexcept { return child(); }();
    // _exit does not flush stdio, so what the child printed has to be written out first.
    std::fflush(nullptr);
    _exit(code);
  });
}

// Only the parent comes back from here: the child ends inside inChild or at the _exit behind it.
// inChild runs with the pseudo-terminal as its standard input, output and error.
void VtermTerminal::Start(const std::function<void()>& inChild) {
  vterm_ = vterm_new(size_.rows, size_.columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, VtermCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  // The callbacks are registered before this reset, so the cursor properties it sets already reach
  // the fields.
  vterm_screen_reset(screen_, 1);

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(size_.rows);
  ws.ws_col = static_cast<unsigned short>(size_.columns);
  std::fflush(nullptr);  // nothing of the test's buffered output may be written twice
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) {
    ADD_FAILURE() << "forkpty failed: " << std::strerror(errno);
    // With both flags set, later waits test their condition and return at once instead of running
    // to the time-out.
    exited_ = closed_ = true;
    return;
  }
  if (pid_ == 0) {
    // The child: restore the default dispositions the test runner may have changed.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) signal(s, SIG_DFL);
    inChild();
    _exit(127);
  }
  // As long as this descriptor is open, the master reports no hang-up when the child ends, so the
  // end is found by waitpid in CheckChild. O_NOCTTY keeps the terminal from becoming the test
  // runner's controlling terminal.
  slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  // Without O_NONBLOCK a write to a full input queue would block, and Send could neither read the
  // child's output nor keep its deadline.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

VtermTerminal::~VtermTerminal() {
  // Once exited_ is set the child has been reaped and its pid may belong to another process.
  // Otherwise it is killed and waited for, so no zombie is left.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
  if (vterm_ != nullptr) vterm_free(vterm_);
}

// Reads one chunk of at most 4096 bytes, waiting up to waitMs for it. True means that bytes came,
// so `while (ReadOnce(0))` empties what is there now without waiting.
bool VtermTerminal::ReadOnce(int waitMs) {
  if (master_ < 0) return false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return false;
  char bytes[4096];
  const ssize_t got = read(master_, bytes, sizeof bytes);
  if (got <= 0) {
    // EAGAIN and EINTR mean "nothing now"; end of file or another error means that the terminal is
    // closed.
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) closed_ = true;
    return false;
  }
  // The emulator keeps its parsing state between calls, so an escape sequence cut in two by the
  // chunk size is still understood.
  output_.append(bytes, static_cast<std::size_t>(got));
  vterm_input_write(vterm_, bytes, static_cast<std::size_t>(got));
  return true;
}

// Polls without blocking and reaps the child at most once, keeping its status for ExitCode and
// TermSignal.
void VtermTerminal::CheckChild() {
  if (exited_ || pid_ <= 0) return;
  if (waitpid(pid_, &status_, WNOHANG) == pid_) {
    exited_ = true;
    while (ReadOnce(0)) {
    }  // what it wrote before it ended
  }
}

void VtermTerminal::Send(std::string_view bytes) {
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  while (!bytes.empty()) {
    const ssize_t done = write(master_, bytes.data(), bytes.size());
    // A write may take only part of the bytes; the rest goes out in the next round, under the one
    // deadline for the whole text.
    if (done > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(done));
      continue;
    }
    if (done < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "cannot send keys to the terminal: " << std::strerror(errno);
      return;
    }
    // The child does not read: keep its output flowing while waiting.
    ReadOnce(10);
    if (std::chrono::steady_clock::now() > deadline) {
      ReportTimeout("sending keys");
      return;
    }
  }
}

// Runs for the whole duration, even when the output pauses, unless the child ends first.
void VtermTerminal::Pump(Milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto left =
        std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
    // The cast cuts fractions: with 0.4 ms left the count is 0, and poll would return at once and
    // make the loop spin. Hence at least 1 ms.
    ReadOnce(static_cast<int>(std::max<long long>(1, left.count())));
    CheckChild();
    if (exited_) return;
  }
}

// Output is drained before the condition is tested, so `done` sees the newest screen, and the test
// comes before the time check, so even a zero timeout tests once. After the child's end the last
// output is read and `done` decides.
bool VtermTerminal::WaitUntil(const std::function<bool()>& done, Milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    while (ReadOnce(0)) {
    }
    if (done()) return true;
    CheckChild();
    if (exited_) {
      while (ReadOnce(0)) {
      }
      return done();  // nothing more can come
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Short, because a condition can also become true without output, as when the child falls
    // asleep or ends.
    ReadOnce(20);
  }
}

bool VtermTerminal::WaitForText(std::string_view text, Milliseconds timeout) {
  const std::string wanted(text);
  const bool found =
      WaitUntil([&] { return ScreenText().find(wanted) != std::string::npos; }, timeout);
  if (!found) ReportTimeout("the text \"" + wanted + "\"");
  return found;
}

bool VtermTerminal::WaitForRow(int row, std::string_view text, Milliseconds timeout) {
  // RowText strips trailing blanks, so a `text` that ends in a blank can never match.
  const bool found = WaitUntil([&] { return RowText(row) == text; }, timeout);
  if (!found)
    ReportTimeout("row " + std::to_string(row) + " to read \"" + std::string(text) + "\"");
  return found;
}

namespace {
// True when the process sleeps (in these tests: it waits for a key).
bool Sleeps(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state letter follows the process name, which stands in parentheses and may contain some
  // itself, so the last ')' counts: in "812 (a) b) S 1" it leads to 'S'. A process that is gone
  // gives an empty text and so false.
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}
}  // namespace

bool VtermTerminal::KeysUnread() const {
  int unread = 0;
  // Asked on the slave side, where typed bytes queue; the master would count the child's output
  // instead.
  return slave_ >= 0 && ioctl(slave_, FIONREAD, &unread) == 0 && unread > 0;
}

// The process that reads the keys: the leader of the terminal's foreground process group (the
// child itself, or the job a shell in the child has put in the foreground).
pid_t VtermTerminal::ForegroundPid() const {
  const pid_t group = master_ >= 0 ? tcgetpgrp(master_) : -1;
  return group > 0 ? group : pid_;
}

bool VtermTerminal::Idle() {
  // A child can still be asleep for a moment when a key has just arrived, so sleeping counts only
  // with an empty input queue.
  if (KeysUnread() || !Sleeps(ForegroundPid())) return false;
  // Asleep: everything it wrote before is in the terminal now, and the screen is read up to it.
  while (ReadOnce(0)) {
  }
  return true;
}

bool VtermTerminal::WaitForPrompt(std::string_view text, Milliseconds timeout) {
  // Idle comes first because it reads the outstanding output, which brings the cursor's row up to
  // date. rfind from position 0 accepts the text only at the row's start.
  const bool found =
      WaitUntil([&] { return Idle() && RowText(CursorRow()).rfind(text, 0) == 0; }, timeout);
  if (!found) ReportTimeout("a prompt \"" + std::string(text) + "\" at the cursor");
  return found;
}

bool VtermTerminal::WaitForKeyWait(Milliseconds timeout) {
  // Asleep with every key sent so far taken from the terminal's input queue.
  const bool found = WaitUntil([&] { return Idle(); }, timeout);
  if (!found) ReportTimeout("the child to wait for a key");
  return found;
}

bool VtermTerminal::WaitFor(const std::function<bool()>& condition, const std::string& what,
                            Milliseconds timeout) {
  const bool met = WaitUntil(condition, timeout);
  if (!met) ReportTimeout(what);
  return met;
}

bool VtermTerminal::WaitForExit(Milliseconds timeout) {
  // CheckChild sets exited_ within WaitUntil, which drains the output before it returns.
  const bool ended = WaitUntil([&] { return exited_; }, timeout);
  if (!ended) ReportTimeout("the child to end");
  return ended;
}

void VtermTerminal::Signal(int signalNumber) {
  if (pid_ > 0 && !exited_) kill(pid_, signalNumber);
}

void VtermTerminal::SignalForeground(int signalNumber) {
  const pid_t group = tcgetpgrp(master_);
  if (group > 0) {
    // A negative pid addresses the whole process group.
    kill(-group, signalNumber);
  } else {
    ADD_FAILURE() << "no foreground process group: " << std::strerror(errno);
  }
}

void VtermTerminal::Resize(Size size) {
  while (ReadOnce(0)) {
  }  // what was written at the old size
  size_ = size;
  vterm_set_size(vterm_, size.rows, size.columns);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_col = static_cast<unsigned short>(size.columns);
  // The kernel sends SIGWINCH only when the size differs from the one it holds, so setting the
  // present size again goes unnoticed by the child.
  if (ioctl(master_, TIOCSWINSZ, &ws) != 0) {
    ADD_FAILURE() << "cannot resize the terminal: " << std::strerror(errno);
  }
}

void VtermTerminal::ReportTimeout(const std::string& what) const {
  ADD_FAILURE() << "waited in vain for " << what << (exited_ ? " (the child has ended)" : "")
                << "; the screen:\n"
                << ScreenText();
}

VtermTerminal::Cell VtermTerminal::CellAt(int row, int column) const {
  Cell cell;
  // A place outside the screen reads as an empty cell in default colours.
  if (row < 1 || row > size_.rows || column < 1 || column > size_.columns) return cell;
  VTermScreenCell v{};
  VTermPos pos{row - 1, column - 1};
  if (vterm_screen_get_cell(screen_, pos, &v) == 0) return cell;
  // The first entry is the base character, combining marks follow, and a zero ends a list shorter
  // than the maximum.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && v.chars[i] != 0; ++i) {
    if (v.chars[i] == static_cast<uint32_t>(-1)) break;  // the right half of a wide character
    AppendUtf8(v.chars[i], cell.text);
  }
  // Taken from the text, so that the marker in the right half of a wide character does not pass
  // for a code point.
  cell.codePoint = cell.text.empty() ? 0 : static_cast<char32_t>(v.chars[0]);
  const VTermState* state = vterm_obtain_state(vterm_);
  cell.foreground = PaletteIndex(state, v.fg, false);
  cell.background = PaletteIndex(state, v.bg, true);
  cell.consoleColor = ConsoleColor(cell.foreground);
  cell.consoleBackground = ConsoleColor(cell.background);
  cell.blink = v.attrs.blink != 0;
  cell.bold = v.attrs.bold != 0;
  return cell;
}

std::string VtermTerminal::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= size_.columns; ++column) {
    const Cell cell = CellAt(row, column);
    // An empty cell counts as a blank, which keeps the texts behind it in their columns.
    text += cell.text.empty() ? std::string(" ") : cell.text;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string VtermTerminal::ScreenText() const {
  std::string text;
  for (int row = 1; row <= size_.rows; ++row) text += RowText(row) + "\n";
  return text;
}

// Ten cells in colour 11 followed by 70 default ones give the runs " 11,-1x10 -1,-1x70".
std::string VtermTerminal::CellDump(int rows, int columns) const {
  std::string dump;
  for (int row = 1; row <= rows; ++row) {
    // The row's text, then its attributes as runs: foreground,background[,blink] x count.
    std::string text;
    std::string runs;
    std::string last;
    int count = 0;
    for (int column = 1; column <= columns; ++column) {
      const Cell cell = CellAt(row, column);
      text += cell.text.empty() ? std::string(" ") : cell.text;
      const std::string attributes = std::to_string(cell.foreground) + "," +
                                     std::to_string(cell.background) + (cell.blink ? ",blink" : "");
      // With count at 0 there is no run to close yet, as at a row's first cell. The last run is
      // closed behind the loop.
      if (attributes != last && count > 0) {
        runs += " " + last + "x" + std::to_string(count);
        count = 0;
      }
      last = attributes;
      ++count;
    }
    runs += " " + last + "x" + std::to_string(count);
    dump += std::to_string(row) + ": " + text + " |" + runs + "\n";
  }
  dump += "cursor " + std::to_string(CursorRow()) + "," + std::to_string(CursorColumn()) + "\n";
  return dump;
}

int VtermTerminal::CursorRow() const {
  VTermPos pos{};
  // libvterm counts rows and columns from 0.
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int VtermTerminal::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

int VtermTerminal::ExitCode() const {
  // status_ starts as 0, which would read as a normal exit with code 0, so exited_ is asked first.
  return exited_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

int VtermTerminal::TermSignal() const {
  return exited_ && WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
}

void VtermTerminal::SetTermios(const termios& mode) {
  // TCSANOW applies the mode at once and keeps typed input that is still unread.
  if (tcsetattr(slave_, TCSANOW, &mode) != 0) {
    ADD_FAILURE() << "cannot set the terminal's mode: " << std::strerror(errno);
  }
}

bool VtermTerminal::ChildStopped() const {
  // CheckChild's waitpid does not ask for stopped children, so the state is read from /proc, where
  // 'T' marks a stopped process. This looks at the child itself, not at a shell's foreground job.
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'T';
}

termios VtermTerminal::Termios() const {
  termios t{};
  tcgetattr(slave_ >= 0 ? slave_ : master_, &t);
  return t;
}

}  // namespace testing_support
