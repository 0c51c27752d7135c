#include "platform/key_decoder.h"

#include <optional>

#include "platform/code_page.h"
#include "platform/console.h"

namespace platform {
namespace {

constexpr unsigned char kEsc = 0x1B;

bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool IsParameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }

// The first number of a parameter string ("1;5" gives 1); nullopt when it has none.
std::optional<int> FirstNumber(const std::string& parameters) {
  int value = 0;
  bool any = false;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    any = true;
    if (value > 1000) return std::nullopt;
  }
  if (!any) return std::nullopt;
  return value;
}

// Keys sent as a final letter after CSI or SS3 (arrows, Home, End, F1..F4); 0 for none.
int LetterKey(unsigned char final) {
  switch (final) {
    case 'A':
      return scan::kUp;
    case 'B':
      return scan::kDown;
    case 'C':
      return scan::kRight;
    case 'D':
      return scan::kLeft;
    // rxvt's Shift (CSI) and Ctrl (SS3) arrows
    case 'a':
      return scan::kUp;
    case 'b':
      return scan::kDown;
    case 'c':
      return scan::kRight;
    case 'd':
      return scan::kLeft;
    case 'H':
      return scan::kHome;
    case 'F':
      return scan::kEnd;
    case 'P':
      return scan::kF1;
    case 'Q':
      return scan::kF2;
    case 'R':
      return scan::kF3;
    case 'S':
      return scan::kF4;
    default:
      return 0;
  }
}

// Keys sent as CSI number ~ (VT220, xterm, rxvt, the Linux console); 0 for none.
int TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return scan::kHome;
    case 2:
      return scan::kInsert;
    case 3:
      return scan::kDel;
    case 4:
    case 8:
      return scan::kEnd;
    case 5:
      return scan::kPgUp;
    case 6:
      return scan::kPgDn;
    case 11:
      return scan::kF1;
    case 12:
      return scan::kF2;
    case 13:
      return scan::kF3;
    case 14:
      return scan::kF4;
    case 15:
      return scan::kF5;
    case 17:
      return scan::kF6;
    case 18:
      return scan::kF7;
    case 19:
      return scan::kF8;
    case 20:
      return scan::kF9;
    case 21:
      return scan::kF10;
    case 23:
      return scan::kF11;
    case 24:
      return scan::kF12;
    default:
      return 0;
  }
}

// The movement keys of Unix line editors: Ctrl-A Home, Ctrl-E End, Ctrl-B Left, Ctrl-F Right.
int UnixMovementKey(unsigned char byte) {
  switch (byte) {
    case 1:
      return scan::kHome;
    case 5:
      return scan::kEnd;
    case 2:
      return scan::kLeft;
    case 6:
      return scan::kRight;
    default:
      return 0;
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  for (char c : bytes) Feed(static_cast<unsigned char>(c));
}

void KeyDecoder::Feed(unsigned char byte) {
  const bool wasAfterCr = afterCr_;
  afterCr_ = false;
  switch (state_) {
    case State::kGround:
      if (byte == '\n' && wasAfterCr) return;  // the LF of a CR LF
      Ground(byte);
      break;
    case State::kEscape:
      Escape(byte);
      break;
    case State::kCsi:
      Csi(byte);
      break;
    case State::kSs3:
      Ss3(byte);
      break;
    case State::kLinuxFunction:
      LinuxFunction(byte);
      break;
    case State::kUtf8:
      Utf8(byte);
      break;
  }
}

void KeyDecoder::EndOfBytes() {
  switch (state_) {
    case State::kGround:
      return;
    case State::kEscape:
      keys_.push_back(27);
      break;
    default:
      Refused();
      break;
  }
  Reset();
}

int KeyDecoder::TakeKey() {
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() {
  keys_.clear();
  Reset();
  afterCr_ = false;
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  parameters_.clear();
  intermediates_ = false;
  overlong_ = false;
  utf8Remaining_ = 0;
  utf8Value_ = 0;
  utf8Minimum_ = 0;
}

void KeyDecoder::Extended(int scanCode) {
  keys_.push_back(0);
  keys_.push_back(scanCode);
}

void KeyDecoder::Ground(unsigned char byte) {
  if (byte == kEsc) {
    state_ = State::kEscape;
  } else if (byte == '\r' || byte == '\n') {
    keys_.push_back(13);
    afterCr_ = byte == '\r' && crLf_ == CrLf::kOneEnter;
  } else if (byte == 127) {
    keys_.push_back(8);  // terminals send DEL for the BackSpace key
  } else if (byte == 0) {
    Refused();  // a NUL would read as the start of an extended key
  } else if (const int movement = movement_ == MovementKeys::kUnix ? UnixMovementKey(byte) : 0;
             movement != 0) {
    Extended(movement);
  } else if (byte < 0x80) {
    keys_.push_back(byte);
  } else if (!charset_.IsUtf8()) {
    // One byte of a single-byte codeset is one character.
    if (const auto code = charset_.CodeOfByte(byte)) {
      keys_.push_back(*code);
    } else {
      Refused();
    }
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = State::kUtf8, utf8Remaining_ = 1, utf8Value_ = byte & 0x1Fu, utf8Minimum_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state_ = State::kUtf8, utf8Remaining_ = 2, utf8Value_ = byte & 0x0Fu, utf8Minimum_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state_ = State::kUtf8, utf8Remaining_ = 3, utf8Value_ = byte & 0x07u, utf8Minimum_ = 0x10000;
  } else {
    Refused();  // a byte that starts no UTF-8 character
  }
}

void KeyDecoder::Escape(unsigned char byte) {
  if (byte == '[') {
    state_ = State::kCsi;
  } else if (byte == 'O') {
    state_ = State::kSs3;
  } else {
    // Esc followed at once by another key: the Esc stands alone, the byte starts anew.
    keys_.push_back(27);
    Reset();
    Ground(byte);
  }
}

void KeyDecoder::Csi(unsigned char byte) {
  if (byte == '[' && parameters_.empty() && !intermediates_) {
    state_ = State::kLinuxFunction;  // the Linux console's ESC [ [ A .. E
  } else if (IsParameter(byte) && !intermediates_) {
    if (parameters_.size() < kMaxParameters) {
      parameters_ += static_cast<char>(byte);
    } else {
      overlong_ = true;
    }
  } else if (IsIntermediate(byte)) {
    intermediates_ = true;
  } else if (IsFinal(byte)) {
    FinishCsi(byte);
  } else {
    // A control or non-ASCII byte cuts the sequence off; that byte is a key of its own.
    Refused();
    Reset();
    Ground(byte);
  }
}

void KeyDecoder::FinishCsi(unsigned char final) {
  int key = 0;
  const bool privateMarker = !parameters_.empty() && (parameters_[0] < '0' || parameters_[0] > ';');
  if (!intermediates_ && !overlong_ && !privateMarker) {
    if (final == '~' || final == '^' || final == '$' || final == '@') {
      // rxvt marks Shift, Ctrl and Ctrl-Shift by the final byte; the key is the same.
      if (const auto number = FirstNumber(parameters_)) key = TildeKey(*number);
    } else {
      key = LetterKey(final);
    }
  }
  Extended(key != 0 ? key : scan::kRefused);
  Reset();
}

void KeyDecoder::Ss3(unsigned char byte) {
  if (IsParameter(byte)) {
    // Some terminals put a modifier here (ESC O 5 A); it does not change the key.
    if (parameters_.size() < kMaxParameters) {
      parameters_ += static_cast<char>(byte);
    } else {
      overlong_ = true;
    }
  } else if (IsFinal(byte)) {
    FinishSs3(byte);
  } else {
    Refused();
    Reset();
    Ground(byte);
  }
}

void KeyDecoder::FinishSs3(unsigned char final) {
  const int key = overlong_ ? 0 : LetterKey(final);
  Reset();
  if (key != 0) {
    Extended(key);
  } else if (final == 'M') {
    keys_.push_back(13);  // Enter of the keypad in application mode
  } else if (final >= 'p' && final <= 'y') {
    keys_.push_back('0' + (final - 'p'));  // keypad digits in application mode
  } else if (final >= 'j' && final <= 'o') {
    keys_.push_back("*+,-./"[final - 'j']);
  } else {
    Refused();
  }
}

void KeyDecoder::LinuxFunction(unsigned char byte) {
  if (byte >= 'A' && byte <= 'E') {
    Extended(scan::kF1 + (byte - 'A'));
    Reset();
  } else if (byte >= 0x20 && byte <= 0x7E) {
    Refused();
    Reset();
  } else {
    Refused();
    Reset();
    Ground(byte);
  }
}

void KeyDecoder::Utf8(unsigned char byte) {
  if ((byte & 0xC0) != 0x80) {
    Refused();  // a character cut off by the next one
    Reset();
    Ground(byte);
    return;
  }
  utf8Value_ = (utf8Value_ << 6) | (byte & 0x3Fu);
  if (--utf8Remaining_ > 0) return;
  const char32_t value = utf8Value_;
  const bool wellFormed =
      value >= utf8Minimum_ && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
  Reset();
  const auto code = wellFormed ? UnicodeToCp437(value) : std::nullopt;
  if (code && *code >= 0x80) {
    keys_.push_back(*code);
  } else {
    Refused();
  }
}

}  // namespace platform
