// Turns the bytes a keyboard sends (a terminal's or a script's) into the key codes of
// console.h: a code 1..255, or 0 followed by a scan code for an extended key.
//
// A pure state machine: feed it bytes as they arrive, and tell it when no further byte follows
// for now (a terminal's short wait ran out, or a stream ended), which is what tells a lone Esc
// from the start of an escape sequence. Finished key codes queue up and are taken one by one.
//
//   bytes                       key codes
//   printable ASCII, controls   as they are (NUL: 0 + scan::kRefused)
//   DEL (127)                   8, BackSpace
//   CR, LF, CR LF               one 13 (a terminal's decoder may take CR LF as two Enters)
//   UTF-8 character             its code page 437 code, or 0 + scan::kRefused
//   byte 128..255 of another    its code page 437 code, or 0 + scan::kRefused (the console's
//   codeset                     character set says which codeset the bytes are in)
//   ESC alone (then EndOfBytes) 27; ESC followed by another key: 27, then that key
//   ESC [ ..., ESC O ...        0 + the scan code (arrows, Home, End, Insert, Del, PgUp, PgDn,
//                               F1..F12 as xterm, VT220, rxvt, the Linux console and tmux send
//                               them, modifier parameters ignored); unknown or cut off:
//                               0 + scan::kRefused, never stray characters
//   Ctrl-A, Ctrl-E, Ctrl-B, Ctrl-F  with MovementKeys::kUnix (terminal mode): 0 + Home, End,
//                               Left, Right, as in the usual line editors of Unix
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/console_charset.h"

namespace platform {

class KeyDecoder {
 public:
  // Whether an LF right behind a CR is part of the same Enter: yes in a script, where lines end
  // in CR LF; at a terminal, Enter sends CR and a following Ctrl-J is a key of its own.
  enum class CrLf { kOneEnter, kTwoEnters };
  // Whether Ctrl-A, Ctrl-E, Ctrl-B and Ctrl-F are the movement keys of Unix line editors (at a
  // terminal) or plain control codes (in a script).
  enum class MovementKeys { kPlain, kUnix };
  explicit KeyDecoder(CrLf crLf = CrLf::kOneEnter, MovementKeys movement = MovementKeys::kPlain,
                      ConsoleCharset charset = {})
      : crLf_(crLf), movement_(movement), charset_(charset) {}

  // Takes the next input byte(s).
  void Feed(unsigned char byte);
  void Feed(std::string_view bytes);
  // No further byte follows for now: a pending lone Esc becomes 27, a cut-off sequence a
  // refused key. Harmless when nothing is pending.
  void EndOfBytes();

  bool HasKey() const { return !keys_.empty(); }
  // The oldest finished key code; HasKey() must be true.
  int TakeKey();
  // True while an unfinished sequence waits for more bytes (then EndOfBytes decides it).
  bool Pending() const { return state_ != State::kGround; }
  // Forgets the queued keys and any unfinished sequence (typed-ahead input discarded).
  void Clear();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kLinuxFunction, kUtf8 };

  void Ground(unsigned char byte);
  void Escape(unsigned char byte);
  void Csi(unsigned char byte);
  void Ss3(unsigned char byte);
  void LinuxFunction(unsigned char byte);
  void Utf8(unsigned char byte);

  void FinishCsi(unsigned char final);
  void FinishSs3(unsigned char final);
  void Extended(int scanCode);
  void Refused() { Extended(scan::kRefused); }
  void Reset();

  static constexpr std::size_t kMaxParameters = 16;

  CrLf crLf_;
  MovementKeys movement_;
  ConsoleCharset charset_;
  State state_ = State::kGround;
  bool afterCr_ = false;        // an LF right behind a CR belongs to the same Enter
  std::string parameters_;      // parameter bytes of a CSI or SS3 sequence
  bool intermediates_ = false;  // the CSI sequence has intermediate bytes
  bool overlong_ = false;       // more parameter bytes than any key sends
  int utf8Remaining_ = 0;
  char32_t utf8Value_ = 0;
  char32_t utf8Minimum_ = 0;
  std::deque<int> keys_;
};

}  // namespace platform
