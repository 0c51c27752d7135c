#include "platform/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_output_fd.h"
#include "tests/support/program_run.h"

namespace {

using platform::IoError;
using platform::TextInput;

std::vector<std::string> AllLines(TextInput&& input, std::size_t maxChars = 255) {
  std::vector<std::string> lines;
  while (!input.AtEnd()) lines.push_back(input.ReadLine(maxChars));
  return lines;
}

using Lines = std::vector<std::string>;

TEST(TextInputTest, DecodesEachLineAsUtf8OrCodePage437) {
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      // Valid UTF-8: the letters become their code page 437 codes.
      {"\xC3\xA4\xC3\xA5\xC3\xB6 x\n", {"\x84\x86\x94 x"}},
      // Not valid UTF-8: the bytes are code page 437 as they stand.
      {"\x84\x86\x94 x\n", {"\x84\x86\x94 x"}},
      // Each line is judged by itself: a bad byte on one line leaves the others UTF-8.
      {"\xC3\xA4\n\x94\n\xC3\xB6\n", {"\x84", "\x94", "\x94"}},
      // A sequence broken by the line end, an overlong form, a surrogate: code page 437.
      {"\xC3\n\xC3\xA4\n", {"\xC3", "\x84"}},
      {"\xC0\x80\n", {"\xC0\x80"}},
      {"\xED\xA0\x80\n", {"\xED\xA0\x80"}},
      // A character code page 437 lacks becomes '?'.
      {"\xE2\x82\xAC=1\n", {"?=1"}},
      // A leading byte-order mark is not text; a later one is.
      {"\xEF\xBB\xBFX=1\n", {"X=1"}},
      {"\xEF\xBB\xBF", {}},
      {"A\n\xEF\xBB\xBF\n", {"A", "?"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AllLines(TextInput::FromBytes(c.bytes)), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(TextInputTest, LineEndsAndCtrlZ) {
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"A\nB", {"A", "B"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\n\nB\n", {"A", "", "B"}},
      {"A\r\r\n", {"A\r"}},  // only the CR before the LF belongs to the line end
      {"A\rB\n", {"A\rB"}},  // a lone CR is a character of the line
      {"A\nB\x1A"
       "C\nD\n",
       {"A", "B"}},  // Ctrl-Z ends the text wherever it stands
      {"\x1A"
       "A\n",
       {}},
      {"\xC3\xA4\x1A\xFF", {"\x84"}},  // what follows Ctrl-Z does not decide the encoding
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AllLines(TextInput::FromBytes(c.bytes)), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(TextInputTest, ReadLineKeepsTheFirstCharactersAndSkipsTheRest) {
  std::string longLine(300, 'x');
  longLine[254] = 'y';
  longLine[255] = 'z';
  TextInput input = TextInput::FromBytes(longLine + "\nNEXT\n");
  std::string first = input.ReadLine(255);
  EXPECT_EQ(first.size(), 255u);
  EXPECT_EQ(first.back(), 'y');
  EXPECT_EQ(input.ReadLine(255), "NEXT");
  EXPECT_TRUE(input.AtEnd());
  EXPECT_EQ(input.ReadLine(255), "");

  const struct {
    std::string bytes;
    std::size_t maxChars;
    Lines lines;
  } cases[] = {
      // Characters are counted after decoding: 3 two-byte letters are 3 characters.
      {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\n", 3, {"\x84\x84\x84"}},
      // The kept part decides the encoding; what is skipped does not.
      {"\xC3\xA4\xC3\xA4\xFF\nB\n", 2, {"\x84\x84", "B"}},
      {"\xC3\xA4\xFF\xC3\xA4\n", 2, {"\xC3\xA4"}},
      // A line cut just before its line end, or inside the CR LF, leaves no empty line.
      {"ABC\r\nD\n", 3, {"ABC", "D"}},
      {"AB\r\nD\n", 3, {"AB", "D"}},
      {"ABC\n", 3, {"ABC"}},
      // Ctrl-Z in the skipped part still ends the text.
      {"ABCDEF\x1A"
       "G\nH\n",
       3,
       {"ABC"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AllLines(TextInput::FromBytes(c.bytes), c.maxChars), c.lines)
        << testing::PrintToString(c.bytes);
  }
}

TEST(TextInputTest, LinesAcrossTheBufferBoundariesComeWhole) {
  // Lines of every length around the buffer size, with a two-byte letter, a CR LF and a
  // byte-order mark placed so that they fall on the boundary of some read.
  constexpr std::size_t kBuffer = TextInput::kBufferSize;
  std::string bytes = "\xEF\xBB\xBF";
  Lines expected;
  for (std::size_t length : {kBuffer - 4, kBuffer - 3, kBuffer - 2, kBuffer - 1, kBuffer,
                             kBuffer + 1, std::size_t{1}, 3 * kBuffer}) {
    std::string line(length, 'a');
    line[length / 2] = 'b';
    bytes += line + "\xC3\xA4\r\n";
    expected.push_back(line + "\x84");
  }
  testing_support::TempDir dir;
  auto [file, error] = TextInput::Open(dir.Write("long.txt", bytes).string());
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(AllLines(std::move(*file), 4 * kBuffer), expected);
  // The same text from memory, and with each line cut to its first characters.
  EXPECT_EQ(AllLines(TextInput::FromBytes(bytes), 4 * kBuffer), expected);
  Lines cut;
  for (const std::string& line : expected) cut.push_back(line.substr(0, 255));
  EXPECT_EQ(AllLines(TextInput::FromBytes(bytes), 255), cut);
}

// A line that stands whole in the buffer is taken as it stands; one that spans two reads is put
// together. Both give the same line, and leave the same rest of the text.
TEST(TextInputTest, ALineWholeInTheBufferAndOneAcrossTwoReadsAreTheSame) {
  constexpr std::size_t kBuffer = TextInput::kBufferSize;
  std::vector<std::string> lines = {
      "",
      "\r",
      "A\r",
      "A\r\r",
      "X=1",
      " \t x ",
      std::string("A\0B", 3),
      "\x7F~",
      "AB\x1A"
      "C",  // Ctrl-Z ends the text within the line
      "\xC3\xA4=1",
      "\x84=1",
      "\xC3",
      "\xE2\x82\xAC",
      std::string(254, 'a'),
      std::string(255, 'b'),
      std::string(256, 'c'),
      std::string(255, 'd') + "\r",
      std::string(254, 'e') + "\r",
      std::string(300, 'f'),
      std::string(253, 'g') + "\xC3\xA4",
      std::string(254, 'h') + "\xC3\xA4",
  };
  // And random ones, of the bytes that matter here.
  const std::string alphabet("a \r\x1A\xC3\xA4\x84\t\x7F", 10);
  std::mt19937 random(13);
  for (int i = 0; i < 300; ++i) {
    std::string line(random() % 300, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    lines.push_back(line);
  }
  for (const std::string& line : lines) {
    for (std::size_t maxChars : {std::size_t{255}, std::size_t{3}, std::size_t{0}}) {
      const std::string text = line + "\nNEXT\n";
      // The line at the start, and the same line behind a first line that leaves only k of
      // its bytes in the first read.
      const Lines whole = AllLines(TextInput::FromBytes(text), maxChars);
      for (std::size_t k : {std::size_t{1}, line.size() / 2 + 1}) {
        const std::string first(kBuffer - k - 1, 'x');
        Lines split = AllLines(TextInput::FromBytes(first + "\n" + text), maxChars);
        ASSERT_FALSE(split.empty());
        split.erase(split.begin());
        EXPECT_EQ(split, whole) << testing::PrintToString(line) << " max " << maxChars;
      }
    }
  }
}

// A line is looked at eight bytes at a time: its LF, a Ctrl-Z or a byte that is not ASCII in
// every place of such a group, the end of the characters kept falling anywhere in one, and the
// line ending anywhere near the end of the buffer give what the rules say.
TEST(TextInputTest, LineEndsInEveryPlaceOfAGroupOfEightBytes) {
  constexpr std::size_t kBuffer = TextInput::kBufferSize;
  for (std::size_t length = 0; length <= 20; ++length) {
    std::string line(length, 'a');
    for (std::size_t i = 0; i < length; ++i) line[i] = "a\tb\r c"[i % 7];
    if (!line.empty() && line.back() == '\r') line.back() = 'z';  // no CR LF: that has its tests
    for (const std::size_t maxChars : {length, length + 1, length + 7, std::size_t{255}}) {
      // The line ends at its LF; what follows it in the same group is the next line's.
      EXPECT_EQ(AllLines(TextInput::FromBytes(line + "\nB\x84\n"), maxChars),
                (Lines{line, std::string("B\x84").substr(0, maxChars)}))
          << length << " max " << maxChars;
      EXPECT_EQ(AllLines(TextInput::FromBytes(line + "\n\x1A\n"), maxChars), Lines{line});
    }
    if (length > 0) {
      // Only the first maxChars are kept, wherever the LF stands behind them.
      EXPECT_EQ(AllLines(TextInput::FromBytes(line + "\nBC\n"), length - 1),
                (Lines{line.substr(0, length - 1), std::string("BC").substr(0, length - 1)}))
          << length;
    }
    // A Ctrl-Z or a letter that is not ASCII in every place of the line.
    for (std::size_t at = 0; at < length; ++at) {
      std::string stopped = line;
      stopped[at] = '\x1A';
      // (A CR just before the end of the text ends the line as a CR LF would.)
      std::string kept = line.substr(0, at);
      if (!kept.empty() && kept.back() == '\r') kept.pop_back();
      const Lines before = at == 0 ? Lines{} : Lines{kept};
      EXPECT_EQ(AllLines(TextInput::FromBytes(stopped + "\nB\n")), before) << length << " " << at;
      std::string letter = line;
      letter[at] = '\x84';
      EXPECT_EQ(AllLines(TextInput::FromBytes(letter + "\nB\n")), (Lines{letter, "B"}));
    }
    // The line's LF on each of the last bytes of the buffer, and just behind it.
    for (std::size_t gap = 0; gap <= 9; ++gap) {
      if (length + gap + 2 > kBuffer) continue;
      const std::string first(kBuffer - length - gap - 2, 'x');
      EXPECT_EQ(AllLines(TextInput::FromBytes(first + "\n" + line + "\nB\n"), kBuffer),
                (Lines{first, line, "B"}))
          << length << " gap " << gap;
    }
  }
}

// A line taken whole is known printable exactly when every code of it is from 32 to 126, in
// every place of a group of eight bytes; a decoded or cut line is not known to be.
TEST(TextInputTest, ALineIsKnownPrintableWhenEachOfItsCodesIs) {
  for (std::size_t length = 0; length <= 20; ++length) {
    for (std::size_t at = 0; at <= length; ++at) {  // at == length: nothing replaced
      for (const char odd : std::string("\t\x7F\x01\r\x84~ ", 7)) {
        std::string line(length, 'p');
        if (at < length) line[at] = odd;
        if (!line.empty() && line.back() == '\r') continue;  // a CR LF: the CR is not the line's
        bool printable = true;
        for (const char c : line) printable &= c >= 32 && c <= 126;
        TextInput input = TextInput::FromBytes(line + "\nq\tq\n");
        const std::string read(input.ReadLineView(255));
        EXPECT_EQ(input.LastLinePrintable(), printable) << testing::PrintToString(line);
        input.ReadLineView(255);
        EXPECT_FALSE(input.LastLinePrintable());
        if (length > 0) {
          TextInput cut = TextInput::FromBytes(line + "\n");
          EXPECT_EQ(cut.ReadLineView(length - 1), line.substr(0, length - 1));
          EXPECT_FALSE(cut.LastLinePrintable()) << testing::PrintToString(line);
        }
      }
    }
  }
  TextInput crlf = TextInput::FromBytes("abc\r\n");
  EXPECT_EQ(crlf.ReadLineView(255), "abc");
  EXPECT_FALSE(crlf.LastLinePrintable());
}

TEST(TextInputTest, OpensFilesAndReportsHostErrors) {
  testing_support::TempDir dir;
  auto path = dir.Write("in.txt", "ROW 1\r\n\xC3\xB6\n");
  auto [input, error] = TextInput::Open(path.string());
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(AllLines(std::move(*input)), (Lines{"ROW 1", "\x94"}));

  EXPECT_EQ(error.number, 0);

  const platform::OpenedInput missing = TextInput::Open((dir.path() / "missing").string());
  EXPECT_FALSE(missing.file.has_value());
  EXPECT_EQ(missing.error.number, ENOENT);
  EXPECT_EQ(missing.error.Text(), std::strerror(ENOENT));

  const platform::OpenedInput directory = TextInput::Open(dir.path().string());
  EXPECT_FALSE(directory.file.has_value());
  EXPECT_EQ(directory.error.number, EISDIR);
}

TEST(TextInputTest, AnEndlessSourceIsReadOnlyAsFarAsAsked) {
  if (::access("/dev/zero", R_OK) != 0) GTEST_SKIP() << "no /dev/zero here";
  auto [zero, error] = TextInput::Open("/dev/zero");
  ASSERT_TRUE(zero.has_value());
  EXPECT_FALSE(zero->AtEnd());
  EXPECT_EQ(zero->ReadLine(255), std::string(255, '\0'));
  EXPECT_FALSE(zero->Failed());
}

TEST(TextInputTest, AFailedReadEndsTheTextAndIsReported) {
  // Reading a process's memory at address 0 fails with EIO.
  auto [mem, error] = TextInput::Open("/proc/self/mem");
  if (!mem) GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  EXPECT_TRUE(mem->AtEnd());
  EXPECT_TRUE(mem->Failed());
  EXPECT_EQ(mem->LastError().number, EIO);
  EXPECT_EQ(mem->ReadLine(255), "");
}

TEST(TextInputTest, APipeWithoutAWriterDoesNotWait) {
  testing_support::TempDir dir;
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto [input, error] = TextInput::Open(fifo);
  ASSERT_TRUE(input.has_value());
  EXPECT_TRUE(input->AtEnd());
  input.reset();  // the pipe's only reader
  // Nor does creating one as an output without a reader: it fails at once.
  const platform::OpenedOutput output = platform::CreateTextFile(fifo);
  EXPECT_EQ(output.file, nullptr);
  EXPECT_EQ(output.error.number, ENXIO);
}

// Opened without waiting, a pipe is read as blocking: a line its writer sends late is waited
// for, not taken for the end of the text.
TEST(TextInputTest, APipeIsReadWaitingForItsWriter) {
  testing_support::TempDir dir;
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int holder = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  auto [input, error] = TextInput::Open(fifo);
  ASSERT_TRUE(input.has_value());
  ::close(holder);
  std::thread late([writer] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(writer, "X=1\n", 4), 4);
    ::close(writer);
  });
  EXPECT_FALSE(input->AtEnd());
  EXPECT_EQ(input->ReadLine(255), "X=1");
  EXPECT_TRUE(input->AtEnd());
  EXPECT_EQ(input->LastError().number, 0);
  late.join();
}

TEST(TextOutputTest, WritesUtf8WithLfAndReplacesAnExistingFile) {
  testing_support::TempDir dir;
  dir.Write("out.txt", "old contents that are longer than the new ones\n");
  auto [out, error] = platform::CreateTextFile((dir.path() / "out.txt").string());
  ASSERT_NE(out, nullptr);
  out->Write("X = \x84\x94");
  out->WriteLineEnd();
  // More than the buffer holds, so that it is delivered in several parts.
  std::string many(5000, 'a');
  out->Write(many);
  out->WriteLineEnd();
  EXPECT_FALSE(out->Failed());
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(dir.Read("out.txt"), "X = \xC3\xA4\xC3\xB6\n" + many + "\n");
}

TEST(TextOutputTest, BufferedWritesReachTheFileByFailedOrClose) {
  testing_support::TempDir dir;
  auto [out, error] = platform::CreateTextFile((dir.path() / "b.txt").string());
  ASSERT_NE(out, nullptr);
  out->Write("short");
  EXPECT_EQ(dir.Read("b.txt"), "");  // still in the 2048-byte buffer
  EXPECT_FALSE(out->Failed());
  EXPECT_EQ(dir.Read("b.txt"), "short");
}

TEST(TextOutputTest, TextAndLineEndsAtTheBufferEdgeComeWhole) {
  constexpr std::size_t kBuffer = platform::FdTextOutput::kBufferSize;
  for (const std::size_t length : {kBuffer - 1, kBuffer, kBuffer + 1, 2 * kBuffer}) {
    SCOPED_TRACE(length);
    testing_support::TempDir dir;
    auto [out, error] = platform::CreateTextFile((dir.path() / "e.txt").string());
    ASSERT_NE(out, nullptr);
    const std::string text(length, 'b');
    out->Write(text);
    out->WriteLineEnd();
    out->Write("c");
    out->WriteLineEnd();
    EXPECT_TRUE(out->Close());
    EXPECT_EQ(dir.Read("e.txt"), text + "\nc\n");
  }
}

// A text of ASCII codes is taken as it stands and any other is translated, whatever its length
// and wherever its one code above 127 stands; and so beside the end of the buffer's room.
TEST(TextOutputTest, AsciiAndOtherTextsOfAnyLengthAndPlace) {
  constexpr std::size_t kBuffer = platform::FdTextOutput::kBufferSize;
  for (const std::size_t length :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{5},
        std::size_t{7}, std::size_t{8}, std::size_t{9}, std::size_t{13}, std::size_t{15},
        std::size_t{16}, std::size_t{17}, std::size_t{31}, std::size_t{32}, std::size_t{78}}) {
    for (const std::size_t room : {length - 1, length, length + 1, kBuffer}) {
      std::vector<std::ptrdiff_t> places = {-1, 0, static_cast<std::ptrdiff_t>(length) - 1,
                                            static_cast<std::ptrdiff_t>(length / 2)};
      for (const std::ptrdiff_t place : places) {  // -1: no code above 127
        SCOPED_TRACE(testing::Message() << length << " " << room << " " << place);
        testing_support::TempDir dir;
        auto [out, error] = platform::CreateTextFile((dir.path() / "t.txt").string());
        ASSERT_NE(out, nullptr);
        const std::string before(kBuffer - room, 'x');  // leaves `room` bytes in the buffer
        if (!before.empty()) out->Write(before);
        std::string text(length, 'a');
        std::string expected = text;
        if (place >= 0) {
          text[static_cast<std::size_t>(place)] = '\x84';
          expected.replace(static_cast<std::size_t>(place), 1, "\xC3\xA4");
        }
        out->Write(text);
        out->WriteLineEnd();
        EXPECT_TRUE(out->Close());
        EXPECT_EQ(dir.Read("t.txt"), before + expected + "\n");
      }
    }
  }
}

TEST(TextOutputTest, WriteFailureOnAFullDeviceIsFoundByFailed) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  auto [out, error] = platform::CreateTextFile("/dev/full");
  ASSERT_NE(out, nullptr);
  out->Write("X=1");
  out->WriteLineEnd();
  EXPECT_TRUE(out->Failed());
  EXPECT_EQ(out->LastError().number, ENOSPC);
  EXPECT_TRUE(out->Failed());  // the failure stays
  EXPECT_FALSE(out->Close());
}

// Writes past a file size limit of 1024 bytes; exit code 0 when the write failed with EFBIG.
[[noreturn]] void WritePastTheSizeLimit(const std::string& path) {
  const rlimit limit{1024, 1024};
  setrlimit(RLIMIT_FSIZE, &limit);
  auto [out, error] = platform::CreateTextFile(path);
  if (out == nullptr) _exit(3);
  out->Write(std::string(3000, 'x'));
  const bool failed = out->Failed();
  _exit(failed && out->LastError().number == EFBIG ? 0 : 4);
}

TEST(TextOutputTest, TheFileSizeLimitGivesAFailedWriteNotTheEndOfTheProgram) {
  testing_support::TempDir dir;
  // In a child process, since the limit holds for the whole process.
  EXPECT_EXIT(WritePastTheSizeLimit((dir.path() / "big.txt").string()),
              ::testing::ExitedWithCode(0), "");
}

TEST(TextOutputTest, APipeWhoseReaderHasGoneFailsWithoutEndingTheProgram) {
  testing_support::TempDir dir;
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto [out, error] = platform::CreateTextFile(fifo);
  ASSERT_NE(out, nullptr);
  ::close(reader);
  out->Write("X=1");
  EXPECT_TRUE(out->Failed());
  EXPECT_EQ(out->LastError().number, EPIPE);
  EXPECT_FALSE(out->Close());
}

TEST(TextOutputTest, CreateReportsTheHostError) {
  testing_support::TempDir dir;
  const platform::OpenedOutput missing =
      platform::CreateTextFile((dir.path() / "no" / "such.txt").string());
  EXPECT_EQ(missing.file, nullptr);
  EXPECT_EQ(missing.error.number, ENOENT);
  const platform::OpenedOutput directory = platform::CreateTextFile(dir.path().string());
  EXPECT_EQ(directory.file, nullptr);
  EXPECT_EQ(directory.error.number, EISDIR);
}

}  // namespace

namespace {

// The bytes of the one temporary (".*.tmp") in a folder; "?" when there is none or several.
// The text of the one temporary open in the folder: unnamed (seen through this process's open
// descriptors) or, where the file system has no unnamed files, named *.tmp.
std::string TemporaryContents(const testing_support::TempDir& dir) {
  std::vector<std::filesystem::path> found;
  const std::string folder = dir.path().string() + "/";
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.rfind(folder, 0) == 0 &&
        target.find('/', folder.size()) == std::string::npos && target.ends_with(" (deleted)")) {
      found.push_back(fd.path());
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".tmp") found.push_back(entry.path());
  }
  if (found.size() != 1) return "?";
  std::ifstream in(found[0], std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Under a file size limit of 1024 bytes: 1000 bytes asked about without delivery, then 100 more
// and a delivery that fails at byte 1024, then the same with the failure before the question.
// Exit code 0 when both failures are put down rightly and the name stays free.
[[noreturn]] void FailBeforeAndAfterTheQuestion(const std::string& path) {
  const rlimit limit{1024, 1024};
  setrlimit(RLIMIT_FSIZE, &limit);
  auto after = platform::CreateOutputFile(path, false).file;
  if (after == nullptr) _exit(3);
  after->Write(std::string(1000, 'x'));
  const bool firstAnswer = after->FailedWithoutDelivery();
  after->Write(std::string(100, 'y'));
  const bool afterOk = !firstAnswer && after->Failed() && after->LastError().number == EFBIG &&
                       !after->FailedBeforeUndeliveredQuestion() && !after->Close();
  auto before = platform::CreateOutputFile(path, false).file;
  if (before == nullptr) _exit(3);
  before->Write(std::string(1100, 'x'));
  const bool secondAnswer = before->FailedWithoutDelivery();  // not delivered yet: no failure
  const bool beforeOk = !secondAnswer && before->Failed() &&
                        before->FailedBeforeUndeliveredQuestion() && !before->Close();
  _exit(afterOk && beforeOk && ::access(path.c_str(), F_OK) != 0 ? 0 : 4);
}

}  // namespace

TEST(TextOutputTest, ATemporaryAnswersFailedWithoutDeliveryFromWhatItHasDelivered) {
  testing_support::TempDir dir;
  dir.Write("old.txt", "old\n");
  auto [out, error] = platform::CreateOutputFile((dir.path() / "old.txt").string(), true);
  ASSERT_NE(out, nullptr);
  out->Write("short");
  EXPECT_FALSE(out->FailedWithoutDelivery());
  EXPECT_EQ(TemporaryContents(dir), "");  // still in the buffer: nothing was written
  EXPECT_FALSE(out->Failed());
  EXPECT_EQ(TemporaryContents(dir), "short");
  EXPECT_FALSE(out->FailedBeforeUndeliveredQuestion());
  EXPECT_EQ(dir.Read("old.txt"), "old\n");
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(dir.Read("old.txt"), "short");
  EXPECT_EXIT(FailBeforeAndAfterTheQuestion((dir.path() / "big.txt").string()),
              ::testing::ExitedWithCode(0), "");
}

TEST(TextOutputTest, DevicesAndPipesDeliverForFailedWithoutDelivery) {
  // A pipe's reader sees the text at the question.
  testing_support::TempDir dir;
  const std::string fifo = (dir.path() / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto [out, error] = platform::CreateOutputFile(fifo, true);
  ASSERT_NE(out, nullptr);
  out->Write("X=1");
  EXPECT_FALSE(out->FailedWithoutDelivery());
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 3);
  EXPECT_EQ(std::string(got), "X=1");
  ::close(reader);
  EXPECT_TRUE(out->Close());
  // A full device fails at the question.
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  auto full = platform::CreateOutputFile("/dev/full", true).file;
  ASSERT_NE(full, nullptr);
  full->Write("X=1");
  EXPECT_TRUE(full->FailedWithoutDelivery());
  EXPECT_EQ(full->LastError().number, ENOSPC);
  EXPECT_FALSE(full->Close());
}
