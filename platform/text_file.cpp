#include "platform/text_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/byte_order.h"
#include "platform/code_page.h"
#include "platform/text_output_fd.h"

namespace platform {

std::string IoError::Text() const { return std::strerror(number); }

namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t kMaxUtf8Bytes = 4;  // the longest UTF-8 sequence of one character

// A UTF-8 check taken one byte at a time, by the rule of the decoding (DecodeTextToCp437): no
// overlong forms, no surrogates, nothing above U+10FFFF.
class Utf8Check {
 public:
  void Add(unsigned char byte) {
    if (!valid_) return;
    if (pending_ == 0) {
      Start(byte);
      return;
    }
    if ((byte & 0xC0u) != 0x80u) {
      valid_ = false;
      return;
    }
    value_ = (value_ << 6) | (byte & 0x3Fu);
    if (--pending_ == 0) Finish();
  }
  // count ASCII bytes between characters.
  void AddAscii(std::size_t count) { characters_ += count; }
  bool Valid() const { return valid_; }
  // Valid, and not inside a character.
  bool Complete() const { return valid_ && pending_ == 0; }
  std::size_t Characters() const { return characters_; }

 private:
  void Start(unsigned char lead) {
    if (lead < 0x80u) {
      ++characters_;
    } else if (lead >= 0xC2u && lead <= 0xDFu) {
      pending_ = 1, value_ = lead & 0x1Fu, minimum_ = 0x80;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
      pending_ = 2, value_ = lead & 0x0Fu, minimum_ = 0x800;
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
      pending_ = 3, value_ = lead & 0x07u, minimum_ = 0x10000;
    } else {
      valid_ = false;
    }
  }
  void Finish() {
    if (value_ < minimum_ || value_ > 0x10FFFF || (value_ >= 0xD800 && value_ <= 0xDFFF)) {
      valid_ = false;
    } else {
      ++characters_;
    }
  }

  bool valid_ = true;
  int pending_ = 0;  // continuation bytes still to come
  char32_t value_ = 0, minimum_ = 0;
  std::size_t characters_ = 0;
};

// The first LF or Ctrl-Z in [from, to), or to.
const char* LineEndOrCtrlZ(const char* from, const char* to) {
  const auto size = static_cast<std::size_t>(to - from);
  const void* lf = std::memchr(from, '\n', size);
  const char* stop = lf != nullptr ? static_cast<const char*>(lf) : to;
  const void* ctrlZ = std::memchr(from, kCtrlZ, static_cast<std::size_t>(stop - from));
  return ctrlZ != nullptr ? static_cast<const char*>(ctrlZ) : stop;
}

// The high bit of each byte of the word that is not printable ASCII: below 32, 127 or from 128
// on (the line end, Ctrl-Z, the other control codes and the bytes that are not ASCII). In the
// low seven bits at least 32 and not 127, and no high bit: exact in every byte, nothing carries.
std::uint64_t UnprintableBytes(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighBits = kOnes * 0x80;
  const std::uint64_t low = word & ~kHighBits;
  return ~((low + kOnes * (0x80 - 32)) & ~(low + kOnes) & ~word) & kHighBits;
}

// What the first of some bytes other than printable ASCII, marked in odd for the eight at
// bytes, does to a line: nothing (tab, CR, DEL and the other control codes are text), or it is
// the line's LF, or the line must be decoded (not ASCII) or the text ends (Ctrl-Z) before it;
// and whether it is the first of them (no code that is text passed on the way).
enum class LineByte { kText, kLineEnd, kNotPlain };
struct FoundByte {
  LineByte kind = LineByte::kText;
  std::size_t at = 0;
  bool first = true;
};

FoundByte FirstLineByte(const char* bytes, std::uint64_t odd) {
  for (bool first = true; odd != 0; odd &= odd - 1, first = false) {
    const auto k = static_cast<std::size_t>(std::countr_zero(odd)) / 8;
    const auto c = static_cast<unsigned char>(bytes[k]);
    if (c == '\n') return {LineByte::kLineEnd, k, first};
    if (c == kCtrlZ || c >= 0x80) return {LineByte::kNotPlain, k, first};
  }
  return {};
}

// An ASCII line: where its LF stands, and whether every byte before it is printable.
struct AsciiLine {
  std::size_t length = 0;
  bool printable = false;
};

// The line ending at the LF among the first size bytes, when every byte before it is ASCII and
// none is a Ctrl-Z; nothing otherwise (no LF there, or a byte that the line must be decoded
// for, or that ends the text). Read eight bytes at a time, of the readable ones (at least size):
// the usual byte is printable ASCII, and only the others are looked at one by one.
std::optional<AsciiLine> AsciiLineEnd(const char* bytes, std::size_t size, std::size_t readable) {
  std::size_t i = 0;
  FoundByte found;
  bool printable = true;
  for (; i + 8 <= size; i += 8) {
    const std::uint64_t odd = UnprintableBytes(LittleEndianWord(bytes + i));
    if (odd == 0) continue;
    found = FirstLineByte(bytes + i, odd);
    if (found.kind != LineByte::kText) {
      i += 8;
      break;
    }
    printable = false;
  }
  if (found.kind == LineByte::kText && i < size) {
    if (i + 8 <= readable) {
      // The bytes behind the size are read but not looked at.
      const std::uint64_t inSize = (std::uint64_t{1} << (8 * (size - i))) - 1;
      found = FirstLineByte(bytes + i, UnprintableBytes(LittleEndianWord(bytes + i)) & inSize);
    } else {
      std::uint64_t odd = 0;  // the same marks, made byte by byte
      for (std::size_t k = i; k < size; ++k) {
        const auto c = static_cast<unsigned char>(bytes[k]);
        if (c < 32 || c >= 0x7F) odd |= std::uint64_t{0x80} << (8 * (k - i));
      }
      found = FirstLineByte(bytes + i, odd);
    }
    i += 8;
  }
  if (found.kind != LineByte::kLineEnd) return std::nullopt;
  return AsciiLine{i - 8 + found.at, printable && found.first};
}

void MakeBlocking(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
}

}  // namespace

int OpenWithoutWaiting(const std::string& hostPath, int flags, unsigned mode) {
  int fd = ::open(hostPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  if (fd >= 0) MakeBlocking(fd);
  return fd;
}

TextInput TextInput::FromBytes(std::string_view bytes) {
  TextInput input;
  input.memory_.assign(bytes);
  return input;
}

OpenedInput TextInput::Open(const std::string& hostPath) {
  int fd = ::open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return {std::nullopt, {errno}};
  }
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  int refusal = 0;
  if (known && S_ISDIR(st.st_mode)) refusal = EISDIR;
  // A regular file reads alike with or without waiting; anything else is made blocking again.
  // A terminal has no end of text to read up to: the keyboard is not an input file.
  if (!(known && S_ISREG(st.st_mode))) {
    MakeBlocking(fd);
    if (::isatty(fd) != 0) refusal = EINVAL;
  }
  if (refusal != 0) {
    ::close(fd);
    return {std::nullopt, {refusal}};
  }
  TextInput input;
  input.fd_ = fd;
  return {std::move(input), {}};
}

TextInput::TextInput(TextInput&& other) noexcept { *this = std::move(other); }

TextInput& TextInput::operator=(TextInput&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    memory_ = std::move(other.memory_);
    memoryPos_ = other.memoryPos_;
    buffer_ = other.buffer_;
    start_ = other.start_;
    end_ = other.end_;
    ended_ = other.ended_;
    atStart_ = other.atStart_;
    midLine_ = other.midLine_;
    failed_ = other.failed_;
    printable_ = other.printable_;
    error_ = other.error_;
    line_ = std::move(other.line_);
  }
  return *this;
}

TextInput::~TextInput() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextInput::Refill() {
  if (ended_) return start_ < end_;
  // The unread bytes move to the front, so that a look ahead may span two reads.
  std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
  end_ -= start_;
  start_ = 0;
  const std::size_t room = buffer_.size() - end_;
  if (room == 0) return true;
  std::size_t n = 0;
  if (fd_ < 0) {
    n = std::min(room, memory_.size() - memoryPos_);
    std::memcpy(buffer_.data() + end_, memory_.data() + memoryPos_, n);
    memoryPos_ += n;
  } else {
    ssize_t got = 0;
    do {
      got = ::read(fd_, buffer_.data() + end_, room);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      failed_ = true;
      error_.number = errno;
    }
    n = got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  if (n == 0) ended_ = true;
  end_ += n;
  return start_ < end_;
}

int TextInput::Peek() {
  if (atStart_) {
    atStart_ = false;
    // A byte-order mark written by some editors is not part of the text.
    while (end_ - start_ < kUtf8Bom.size() && !ended_) Refill();
    if (std::string_view(buffer_.data() + start_, end_ - start_).substr(0, kUtf8Bom.size()) ==
        kUtf8Bom) {
      start_ += kUtf8Bom.size();
    }
  }
  if (start_ == end_ && !Refill()) return -1;
  const char c = buffer_[start_];
  if (c == kCtrlZ) {
    // The text ends here; nothing behind it is read.
    ended_ = true;
    end_ = start_;
    return -1;
  }
  return static_cast<unsigned char>(c);
}

void TextInput::SkipRestOfLine() {
  midLine_ = false;
  while (Peek() >= 0) {
    const char* from = buffer_.data() + start_;
    const char* to = buffer_.data() + end_;
    const char* stop = LineEndOrCtrlZ(from, to);
    start_ += static_cast<std::size_t>(stop - from);
    if (stop == to) continue;
    if (*stop == '\n') Take();
    return;  // at a Ctrl-Z, Peek ends the text
  }
}

bool TextInput::AtEnd() {
  if (midLine_) SkipRestOfLine();
  return Peek() < 0;
}

std::string TextInput::ReadLine(std::size_t maxChars) {
  return std::string(ReadLineView(maxChars));
}

std::string_view TextInput::ReadLineView(std::size_t maxChars) {
  printable_ = false;
  if (AtEnd()) return {};
  if (const std::optional<std::string_view> whole = TakeWholeAsciiLine(maxChars)) return *whole;
  line_ = ReadLineInParts(maxChars);
  return line_;
}

[[gnu::always_inline]] inline std::optional<std::string_view> TextInput::TakeWholeAsciiLine(
    std::size_t maxChars) {
  // A line of at most maxChars bytes has its LF among the first maxChars + 1.
  const char* from = buffer_.data() + start_;
  const std::size_t window = std::min(end_ - start_, maxChars + 1);
  const std::optional<AsciiLine> ascii = AsciiLineEnd(from, window, buffer_.size() - start_);
  if (!ascii) return std::nullopt;
  printable_ = ascii->printable;
  std::string_view line(from, ascii->length);
  start_ += line.size() + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR LF
  return line;
}

std::string TextInput::ReadLineInParts(std::size_t maxChars) {
  // The kept part of the line as it stands in the file: at most maxChars characters of UTF-8,
  // or maxChars bytes once it cannot be UTF-8.
  std::string raw;
  Utf8Check utf8;
  auto full = [&](std::size_t kept) {
    if (kept >= maxChars * kMaxUtf8Bytes) return true;
    return utf8.Valid() ? utf8.Complete() && utf8.Characters() >= maxChars : kept >= maxChars;
  };
  bool cut = false;
  for (;;) {
    if (start_ == end_ && !Refill()) break;
    // The part of the line in the buffer, taken as a whole up to where the kept part is full.
    const char* from = buffer_.data() + start_;
    const char* to = buffer_.data() + end_;
    const char* stop = LineEndOrCtrlZ(from, to);
    std::size_t taken = 0;
    const auto available = static_cast<std::size_t>(stop - from);
    while (taken < available && !(cut = full(raw.size() + taken))) {
      if (static_cast<unsigned char>(from[taken]) < 0x80 && utf8.Complete()) {
        // A run of ASCII between characters, counted at once (most texts are ASCII).
        const std::size_t room = std::min(maxChars - utf8.Characters(), available - taken);
        std::size_t run = 1;
        while (run < room && static_cast<unsigned char>(from[taken + run]) < 0x80) ++run;
        utf8.AddAscii(run);
        taken += run;
      } else {
        utf8.Add(static_cast<unsigned char>(from[taken++]));
      }
    }
    raw.append(from, taken);
    start_ += taken;
    if (cut) break;
    if (stop == to) continue;
    if (*stop == '\n') {
      Take();
    } else {
      // Ctrl-Z: the text ends here; nothing behind it is read.
      ended_ = true;
      end_ = start_;
    }
    break;
  }
  midLine_ = cut;
  // One character a byte: the line is ASCII, the same in code page 437 (the usual line).
  const bool ascii = utf8.Complete() && utf8.Characters() == raw.size();
  if (!cut && !raw.empty() && raw.back() == '\r') raw.pop_back();  // CR LF
  if (ascii) return raw;
  if (utf8.Complete()) return DecodeTextToCp437(raw);
  if (raw.size() > maxChars) raw.resize(maxChars);
  return raw;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Whether a failed write could end the process by its signal: SIGPIPE or SIGXFSZ left at its
// default. The programs catch both at start, so their writes need not hold them back.
bool WriteSignalsCanEndProcess() {
  for (int signal : {SIGPIPE, SIGXFSZ}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_DFL) return true;
  }
  return false;
}

}  // namespace

FdTextOutput::FdTextOutput(int fd) : fd_(fd), holdSignals_(WriteSignalsCanEndProcess()) {}

FdTextOutput::~FdTextOutput() {
  if (fd_ >= 0) {
    Flush();
    ::close(fd_);
  }
}

void FdTextOutput::Append(std::string_view bytes) {
  taken_ += bytes.size();
  // Most texts are short and fit into the room left.
  if (bytes.size() <= kBufferSize - used_) {
    std::memcpy(buffer_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  // The buffer is written when it is full and more is to come, in pieces that fill it.
  while (!bytes.empty()) {
    if (used_ >= kBufferSize) Flush();
    const std::size_t piece = std::min(kBufferSize - used_, bytes.size());
    std::memcpy(buffer_.data() + used_, bytes.data(), piece);
    used_ += piece;
    bytes.remove_prefix(piece);
  }
}

namespace {

// Whether a text is plain ASCII, which is its own UTF-8: the codes are or-ed together eight at
// a time.
bool IsAscii(std::string_view text) {
  std::uint64_t codes = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t eight;
    std::memcpy(&eight, text.data() + i, 8);
    codes |= eight;
  }
  if (i < text.size() && text.size() >= 8) {
    // The last eight codes, some of them seen before.
    std::uint64_t eight;
    std::memcpy(&eight, text.data() + text.size() - 8, 8);
    codes |= eight;
    i = text.size();
  }
  for (; i < text.size(); ++i) codes |= static_cast<unsigned char>(text[i]);
  return (codes & 0x8080808080808080u) == 0;
}

}  // namespace

namespace {

// Copies count words of Word (4, 8 or 16 bytes each) from codes into `into` and gives their
// codes or-ed together.
template <typename Word, std::size_t kCount>
inline std::uint64_t CopyWords(char* into, const char* codes) {
  Word words[kCount];
  std::memcpy(words, codes, sizeof words);
  std::memcpy(into, words, sizeof words);
  Word all = 0;
  for (const Word word : words) all |= word;
  return all;
}

}  // namespace

// The usual text, a line of a report or a short piece of one, is ASCII and fits the room left:
// it is copied in and its codes tested in the same pass, sixteen at a time (eight or four for a
// shorter text, with its last ones copied once more where they overlap), and taken only when
// they are all ASCII. What was copied of another text lies beyond the buffer's used part and is
// written over later.
inline bool FdTextOutput::TakeAscii(std::string_view text) {
  const std::size_t size = text.size();
  if (size > kBufferSize - used_) return false;
  const char* from = text.data();
  char* to = buffer_.data() + used_;
  std::uint64_t all = 0;
  if (size >= 16) {
    for (std::size_t i = 0; i + 16 <= size; i += 16) {
      all |= CopyWords<std::uint64_t, 2>(to + i, from + i);
    }
    all |= CopyWords<std::uint64_t, 2>(to + size - 16, from + size - 16);
  } else if (size >= 8) {
    all = CopyWords<std::uint64_t, 1>(to, from) |
          CopyWords<std::uint64_t, 1>(to + size - 8, from + size - 8);
  } else if (size >= 4) {
    all = CopyWords<std::uint32_t, 1>(to, from) |
          CopyWords<std::uint32_t, 1>(to + size - 4, from + size - 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      to[i] = from[i];
      all |= static_cast<unsigned char>(from[i]);
    }
  }
  if ((all & 0x8080808080808080u) != 0) return false;
  used_ += size;
  taken_ += size;
  return true;
}

void FdTextOutput::Write(std::string_view cp437) {
  if (!TakeAscii(cp437)) AppendOther(cp437);
}

// Kept out of line, so that the usual write, taken whole by TakeAscii, needs no frame of its own.
[[gnu::noinline]] void FdTextOutput::AppendOther(std::string_view cp437) {
  if (IsAscii(cp437)) {
    Append(cp437);
  } else {
    Append(Cp437ToUtf8(cp437));
  }
}

void FdTextOutput::WriteLineEnd() {
  if (used_ == kBufferSize) {
    Append("\n");
    return;
  }
  ++taken_;
  buffer_[used_++] = '\n';
}

void FdTextOutput::Flush() {
  if (used_ == 0 || failed_ || fd_ < 0) {
    used_ = 0;
    return;
  }
  // A pipe whose reader has gone, or a file at the size limit, must give a failed write (EPIPE,
  // EFBIG), not end the program with SIGPIPE or SIGXFSZ: the signals are held back during the
  // write and a pending one taken away.
  // A process that catches or ignores both needs no holding back, nor the set of the two.
  sigset_t pipeSignal, oldMask;
  if (holdSignals_) {
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigaddset(&pipeSignal, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &oldMask);
  }
  std::size_t done = 0;
  while (done < used_ && !failed_) {
    ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      error_.number = errno;
    } else {
      done += static_cast<std::size_t>(n);
      written_ += static_cast<std::uint64_t>(n);
    }
  }
  if (holdSignals_) {
    if (failed_ && (error_.number == EPIPE || error_.number == EFBIG)) {
      const timespec noWait{};
      while (sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  }
  // What could not be written is dropped, so that a full disk never makes the buffer grow;
  // the failure stays reported until the program tests it.
  used_ = 0;
}

bool FdTextOutput::Failed() {
  Flush();
  return failed_;
}

IoError FdTextOutput::LastError() const { return error_; }

bool FdTextOutput::Close() {
  if (fd_ < 0) return !failed_;
  Flush();
  if (::close(fd_) != 0 && !failed_) {
    failed_ = true;
    error_.number = errno;
  }
  fd_ = -1;
  return !failed_;
}

OpenedOutput CreateTextFile(const std::string& hostPath) {
  int fd = OpenWithoutWaiting(hostPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return {nullptr, {errno}};
  return {std::make_unique<FdTextOutput>(fd), {}};
}

}  // namespace platform
