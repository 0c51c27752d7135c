// A terminal for tests: runs a program (or a function in a forked child) under a pseudo-terminal
// and feeds everything it writes to libvterm, the terminal emulator, so a test can read the
// screen cells, colours and cursor, send keys, and check the terminal mode left behind.
//
//   testing_support::VtermTerminal term(ZOLTA_BIN, {}, dir.path());
//   ASSERT_TRUE(term.WaitForText("INPUT FROM"));
//   term.Send("\x1b[A");                       // bytes as a terminal's keyboard sends them
//   EXPECT_EQ(term.RowText(4), "...");
//   EXPECT_EQ(term.CellAt(4, 1).consoleColor, 14);    // yellow, as the console numbers it
//   ASSERT_TRUE(term.WaitForExit());
//   EXPECT_EQ(term.ExitCode(), 0);
//   EXPECT_TRUE(term.Termios().c_lflag & ICANON);
//
// Rows and columns count from 1. Every wait has a timeout (5 s by default): on time-out it
// reports a test failure with the screen's contents and returns false, so a test never hangs.
// The child is killed when the object goes away.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace testing_support {

// The size of the terminal, default 24 rows of 80 columns.
struct TerminalSize {
  int rows = 24;
  int columns = 80;
};

class VtermTerminal {
 public:
  using Milliseconds = std::chrono::milliseconds;
  static constexpr Milliseconds kDefaultTimeout{5000};

  using Size = TerminalSize;

  // Runs `program` with `args` in the folder `cwd` (the current one when empty) on a terminal
  // of the given size, with TERM=xterm-256color, the UTF-8 locale and the extra NAME=value
  // settings.
  VtermTerminal(const std::string& program, const std::vector<std::string>& args,
                const std::filesystem::path& cwd = {}, Size size = {},
                const std::vector<std::string>& extraEnv = {});
  // Runs `child` in a forked child whose standard input, output and error are the terminal;
  // its return value is the child's exit code (an exception escaping it ends the child by
  // std::terminate, as an uncaught error ends a program).
  explicit VtermTerminal(const std::function<int()>& child, Size size = {});
  ~VtermTerminal();
  VtermTerminal(const VtermTerminal&) = delete;
  VtermTerminal& operator=(const VtermTerminal&) = delete;

  // --- Driving ---
  // Sends bytes to the child as typed keys.
  void Send(std::string_view bytes);
  // Reads the child's output for a while (or until it stops writing), updating the screen.
  void Pump(Milliseconds duration = Milliseconds(100));
  // Waits until `text` (UTF-8) appears anywhere on the screen (within one row).
  bool WaitForText(std::string_view text, Milliseconds timeout = kDefaultTimeout);
  // Waits until row `row` reads exactly `text` (trailing blanks removed).
  bool WaitForRow(int row, std::string_view text, Milliseconds timeout = kDefaultTimeout);
  // Waits until `condition` (checked against the screen as it stands) holds; `what` names it
  // in the failure report.
  bool WaitFor(const std::function<bool()>& condition, const std::string& what,
               Milliseconds timeout = kDefaultTimeout);
  // Waits until the row under the cursor begins with `text` and the child sleeps, waiting for a
  // key: a prompt freshly written, so that keys sent now are not discarded by the keyboard
  // flush that comes before it (an older copy of the prompt higher up does not count).
  bool WaitForPrompt(std::string_view text, Milliseconds timeout = kDefaultTimeout);
  // Waits until the child sleeps, waiting for a key (after a WaitForText of what it wrote last).
  // The child here and above is the terminal's foreground process (a shell's job, if any).
  bool WaitForKeyWait(Milliseconds timeout = kDefaultTimeout);
  // Waits until the child has ended (its remaining output read).
  bool WaitForExit(Milliseconds timeout = kDefaultTimeout);
  // Sends a signal to the child.
  void Signal(int signalNumber);
  // Sends a signal to the terminal's foreground process group, as the terminal's own signal
  // keys do (the child itself, or a job that a shell in the child runs).
  void SignalForeground(int signalNumber);
  // Resizes the terminal, as a user dragging the window: the emulator takes the new size and
  // the terminal sends SIGWINCH to the child's foreground process group.
  void Resize(Size size);

  // --- Reading the screen ---
  struct Cell {
    std::string text;        // UTF-8, "" for an empty cell
    char32_t codePoint = 0;  // first code point, 0 for an empty cell
    int foreground = -1;     // palette index 0..255, -1 for the terminal's default colour
    int background = -1;
    // The same as console colour numbers (0..15: blue 1, green 2, cyan 3, red 4, ..., yellow
    // 14, white 15; -1 for the default colour or a colour outside the 16).
    int consoleColor = -1;
    int consoleBackground = -1;
    bool blink = false;
    bool bold = false;
  };
  Cell CellAt(int row, int column) const;
  std::string RowText(int row) const;  // UTF-8, trailing blanks removed
  std::string ScreenText() const;      // all rows, each followed by '\n'
  // The top-left rows x columns cells, one line a row: every cell's text, colours and blink,
  // then the cursor's place; two dumps are equal when those screens are equal cell for cell.
  std::string CellDump(int rows, int columns) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }
  // The cursor shape as last set: 1 block, 2 underline, 3 bar (libvterm's numbers), and blinking.
  int CursorShape() const { return cursorShape_; }
  bool CursorBlink() const { return cursorBlink_; }
  int BellCount() const { return bells_; }
  Size ScreenSize() const { return size_; }

  // --- The child and the terminal mode ---
  bool Exited() const { return exited_; }
  // The exit code after WaitForExit; -1 when the child did not exit normally.
  int ExitCode() const;
  // The signal that ended the child, 0 when it exited normally or still runs.
  int TermSignal() const;
  // The terminal's current mode, as the child left or set it.
  termios Termios() const;
  // Sets the terminal's mode, as another program on the terminal (a shell) would.
  void SetTermios(const termios& mode);
  // True while the child is stopped (by SIGSTOP, SIGTSTP, ...).
  bool ChildStopped() const;
  pid_t ChildPid() const { return pid_; }
  // Everything the child wrote so far, as raw bytes.
  const std::string& Output() const { return output_; }

 private:
  void Start(const std::function<void()>& inChild);
  bool ReadOnce(int waitMs);  // false when nothing came or the terminal closed
  void CheckChild();
  bool WaitUntil(const std::function<bool()>& done, Milliseconds timeout);
  void ReportTimeout(const std::string& what) const;
  bool KeysUnread() const;  // keys sent that the child has not read yet
  pid_t ForegroundPid() const;
  bool Idle();  // the foreground process waits for a key, its output all read

  friend struct VtermCallbacks;

  Size size_;
  int master_ = -1;
  int slave_ = -1;  // kept open here, so the terminal's mode can be read after the child ends
  pid_t pid_ = -1;
  bool exited_ = false;
  bool closed_ = false;  // the pty's other end is closed: no more output
  int status_ = 0;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  bool cursorVisible_ = true;
  int cursorShape_ = 1;
  bool cursorBlink_ = true;
  int bells_ = 0;
};

}  // namespace testing_support
