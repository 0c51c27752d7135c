#include "platform/stream_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/code_page.h"

namespace platform {
namespace {

// A stream console on two pipes: the script is written and closed before the console reads;
// the output is collected once the console has gone (and written its unfinished row).
class StreamRun {
 public:
  explicit StreamRun(const std::string& script) {
    int in[2], out[2];
    EXPECT_EQ(::pipe(in), 0);
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::write(in[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
    ::close(in[1]);
    inFd_ = in[0];
    outRead_ = out[0];
    outWrite_ = out[1];
    console = std::make_unique<StreamConsole>(inFd_, outWrite_);
  }
  ~StreamRun() {
    console.reset();  // its last row goes out while the pipe is still open
    for (int fd : {inFd_, outRead_, outWrite_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  // Ends the console and gives everything it wrote.
  std::string Output() {
    console.reset();
    ::close(outWrite_);
    outWrite_ = -1;
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(outRead_, buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
  std::vector<int> Keys() {
    std::vector<int> keys;
    for (int k = console->ReadKey(); k != kEndOfInput; k = console->ReadKey()) keys.push_back(k);
    return keys;
  }

  std::unique_ptr<StreamConsole> console;

 private:
  int inFd_ = -1, outRead_ = -1, outWrite_ = -1;
};

TEST(StreamConsole, PrintsEachRowAsItStoodWhenItEnded) {
  StreamRun run("");
  StreamConsole& c = *run.console;
  c.Write("draft text");
  c.MoveToColumn(1);
  c.Write("final");
  EXPECT_EQ(c.Column(), 6);
  c.Bell();
  c.WriteLineEnd();
  c.Write("  indented   ");
  c.WriteLineEnd();
  c.WriteLineEnd();
  c.Write("open ");
  EXPECT_EQ(run.Output(), "\afinal text\n  indented\n\nopen\n");  // the last row ended
}

// Finished rows are gathered, but everything stands in the output before the console waits for
// a key, and a bell goes out at once.
TEST(StreamConsole, OutputIsWrittenBeforeAKeyIsAwaitedAndABellAtOnce) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  const auto pending = [&] {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  };
  {
    StreamConsole c(in[0], out[1]);
    c.Write("first row");
    c.WriteLineEnd();
    EXPECT_EQ(pending(), "");  // gathered
    c.Bell();
    EXPECT_EQ(pending(), "first row\n\a");
    c.Write("ANSWER? ");
    c.WriteLineEnd();
    std::thread typist([&] {
      pollfd ready{out[0], POLLIN, 0};  // the key is sent only once the output is there
      EXPECT_EQ(::poll(&ready, 1, 10000), 1);
      EXPECT_EQ(pending(), "ANSWER?\n");  // written while the console waits for the key
      ASSERT_EQ(::write(in[1], "y", 1), 1);
    });
    EXPECT_EQ(c.ReadKey(), 'y');
    typist.join();
  }
  for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
}

// A line is written whole, as a script's reader wants it: no row ends at column 80.
TEST(StreamConsole, LinesPastColumn80AreWrittenWhole) {
  StreamRun run("");
  run.console->Write(std::string(85, 'x'));
  EXPECT_EQ(run.console->Column(), 86);
  run.console->WriteLineEnd();
  EXPECT_EQ(run.Output(), std::string(85, 'x') + "\n");
}

TEST(StreamConsole, LongWritesFromAnyColumnStayOnTheirRow) {
  StreamRun run("");
  StreamConsole& c = *run.console;
  c.Write(std::string(10, 'a'));
  const int row = c.Row();
  c.Write(std::string(70, 'b') + std::string(80, 'c') + "dd");
  EXPECT_EQ(c.Column(), 163);
  EXPECT_EQ(c.Row(), row);
  // Moving back and writing over the long row changes its cells, as on a screen row.
  c.MoveToColumn(81);
  c.Write("C");
  c.WriteLineEnd();
  EXPECT_EQ(run.Output(),
            std::string(10, 'a') + std::string(70, 'b') + "C" + std::string(79, 'c') + "dd\n");
}

TEST(StreamConsole, OutputIsUtf8WithoutControlSequences) {
  StreamRun run("");
  StreamConsole& c = *run.console;
  c.SetTextColor(11 + 128);
  c.SetTextBackground(2);
  c.SetCursorShape({3, 7});
  EXPECT_EQ(c.GetCursorShape(), (CursorShape{3, 7}));
  EXPECT_TRUE(c.EnterScreenMode());
  c.SetWindow(4, 24);
  c.Write("\x84\xae\xcd\xbc");
  c.WriteLineEnd();
  c.Write("gone");
  c.ClearScreen();
  EXPECT_EQ(c.Column(), 1);
  c.Write("kept");
  EXPECT_EQ(run.Output(), "\xc3\xa4\xc2\xab\xe2\x95\x90\xe2\x95\x9d\nkept\n");
}

// Control codes in a text (a row of an input file, say) are characters on the screen: they
// show as their glyphs and never act on whatever reads the output; only the bell sounds. A tab
// is plain text and stays.
TEST(StreamConsole, ControlCodesInTheTextShowAsGlyphs) {
  StreamRun run("");
  StreamConsole& c = *run.console;
  c.Write(std::string("X\x1b[2J\x07\x0d\x0a\x09\x7f\x01|\0|\0", 15));
  c.Bell();
  c.WriteLineEnd();
  c.Write(std::string("end\0\0", 5));
  EXPECT_EQ(run.Output(), "\aX←[2J•♪◙\t⌂☺| |\nend\n");
}

// The cells go out eight at a time while all eight are printable ASCII: any code in any place
// of a row shows as it shows alone.
TEST(StreamConsole, EveryCodeInEveryPlaceOfARowShowsAsAlone) {
  for (int code = 1; code < 256; ++code) {
    if (code == ' ') continue;
    StreamRun alone("");
    alone.console->Write(std::string(1, static_cast<char>(code)));
    const std::string glyph = alone.Output();  // and its line end
    std::string expected;
    StreamRun run("");
    for (std::size_t at = 0; at < 17; ++at) {
      std::string row(20, 'a');
      row[at] = static_cast<char>(code);
      run.console->Write(row);
      run.console->WriteLineEnd();
      expected += std::string(at, 'a') + glyph.substr(0, glyph.size() - 1) +
                  std::string(19 - at, 'a') + "\n";
    }
    EXPECT_EQ(run.Output(), expected) << code;
  }
  // The codes from 128 on in runs of every length, between printable ones: each as its
  // character of code page 437 in UTF-8.
  for (std::size_t length = 1; length <= 128; length += 9) {
    std::string row = "a";
    for (std::size_t k = 0; k < length; ++k)
      row += static_cast<char>(0x80 + (k * 37 + length) % 128);
    row += "b";
    StreamRun run("");
    run.console->Write(row);
    run.console->WriteLineEnd();
    EXPECT_EQ(run.Output(), platform::Cp437ToUtf8(row) + "\n") << length;
  }
}

// WriteLine hands a plain line behind its prompt to the output in one piece: in every state of
// the row it gives what Write and WriteLineEnd give.
TEST(StreamConsole, WriteLineIsWriteAndALineEnd) {
  struct Before {
    std::string text;
    int column = 0;  // moved to after the text, 0: not moved
  };
  std::vector<Before> befores = {{"", 0},        {"ROW01>", 0},
                                 {"     >", 0},  {"draft text", 3},
                                 {"ab", 10},     {std::string("\x84\0>", 3), 0},
                                 {"ROW01>", 80}, {std::string(79, 'p'), 0}};
  std::vector<std::string> texts = {"",
                                    " ",
                                    "X=1",
                                    "X=1   ",
                                    "  +40X1 +1X2 &",
                                    "a\tb",
                                    std::string("a\0", 2),
                                    "\x84\x94",
                                    "\x7F",
                                    "\x01z",
                                    std::string(72, 'y'),
                                    std::string(73, 'y'),
                                    std::string(74, 'y'),
                                    std::string(80, 'y'),
                                    std::string(132, 'y'),
                                    std::string(73, 'y') + "  "};
  std::mt19937 random(11);
  for (int i = 0; i < 200; ++i) {
    std::string text(random() % 100, ' ');
    for (char& c : text) c = "ab &\t\x84"[random() % 6];
    texts.push_back(text);
    // A long printable line with one code that is not, anywhere in its eight-cell words.
    std::string line(8 + random() % 40, 'q');
    line[random() % line.size()] = "\x7F\x1F\x80\xFF\t\0~ "[random() % 8];
    texts.push_back(line);
  }
  for (const Before& before : befores) {
    for (const std::string& text : texts) {
      // A printable text (codes 32 to 126) may be written as known printable, a third way.
      bool printable = true;
      for (const char c : text) printable &= c >= 32 && c <= 126;
      std::string outputs[3];
      for (int way = 0; way < (printable ? 3 : 2); ++way) {
        StreamRun run("");
        StreamConsole& c = *run.console;
        c.Write("above");
        c.WriteLineEnd();
        c.Write(before.text);
        if (before.column > 0) c.MoveToColumn(before.column);
        if (way == 0) {
          c.WriteLine(text);
        } else if (way == 2) {
          c.WritePrintableLine(text);
        } else {
          c.Write(text);
          c.WriteLineEnd();
        }
        c.Write("next");
        const int row = c.Row();
        outputs[way] = std::to_string(row) + ":" + run.Output();
      }
      EXPECT_EQ(outputs[0], outputs[1])
          << testing::PrintToString(before.text) << " " << testing::PrintToString(text);
      if (printable) {
        EXPECT_EQ(outputs[2], outputs[1]) << testing::PrintToString(text);
      }
    }
  }
}

TEST(StreamConsole, RowsFollowTheWindow) {
  StreamRun run("");
  StreamConsole& c = *run.console;
  EXPECT_EQ(c.Row(), 1);
  c.SetWindow(4, 5);
  EXPECT_EQ(c.Row(), 4);
  for (int i = 0; i < 3; ++i) c.WriteLineEnd();
  EXPECT_EQ(c.Row(), 5);
  c.ClearScreen();
  EXPECT_EQ(c.Row(), 4);
}

TEST(StreamConsole, LineEndsOfEveryKindAreOneEnter) {
  StreamRun run("a\rb\nc\r\nd\n\ne");
  EXPECT_EQ(run.Keys(), (std::vector<int>{'a', 13, 'b', 13, 'c', 13, 'd', 13, 13, 'e'}));
  EXPECT_EQ(run.console->ReadKey(), kEndOfInput);  // and it stays so
}

TEST(StreamConsole, KeysAreDecodedAsOnATerminal) {
  StreamRun run("\x1b[A\x1b[3~\xc3\xa4\x7f\x1bx\x1b");
  EXPECT_EQ(run.console->ReadKey(), 0);
  EXPECT_TRUE(run.console->KeyWaiting());
  EXPECT_EQ(run.console->ReadKey(), scan::kUp);
  EXPECT_EQ(run.Keys(), (std::vector<int>{0, scan::kDel, 132, 8, 27, 'x', 27}));
  EXPECT_FALSE(run.console->KeyWaiting());
}

TEST(StreamConsole, FlushKeyboardDiscardsNothing) {
  StreamRun run("ab");
  run.console->FlushKeyboard();
  EXPECT_EQ(run.Keys(), (std::vector<int>{'a', 'b'}));
}

TEST(StreamConsole, PlainLineIsEchoedBehindThePromptAndEndsTheRow) {
  StreamRun run(
      "yes\r\nno\n\nab\x7f"
      "c\x1b[Dd\nlast");
  StreamConsole& c = *run.console;
  c.Write("Q? ");
  EXPECT_EQ(c.ReadPlainLine(255), "yes");
  EXPECT_EQ(c.Column(), 1);
  c.Write("Q? ");
  EXPECT_EQ(c.ReadPlainLine(1), "n");
  EXPECT_EQ(c.ReadPlainLine(255), "");
  EXPECT_EQ(c.ReadPlainLine(255), "acd");  // BackSpace took b back; the arrow is dropped
  EXPECT_EQ(c.ReadPlainLine(255), "last");
  EXPECT_FALSE(c.ReadPlainLine(255).has_value());
  EXPECT_EQ(c.ReadKey(), kEndOfInput);
  EXPECT_EQ(run.Output(), "Q? yes\nQ? n\n\nacd\nlast\n");
}

// The row as it stood is written first, with what was typed so far behind the prompt, as the
// terminal's own echo shows it, and ended.
TEST(StreamConsole, InterruptKeyAtAPlainLineEndsTheProgram) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  const std::string script =
      "ab\x03"
      "cd\n";
  ASSERT_EQ(::write(in[1], script.data(), script.size()), static_cast<ssize_t>(script.size()));
  ::close(in[1]);
  EXPECT_EXIT(
      {
        StreamConsole console(in[0], out[1]);
        console.Write("Q? ");
        console.ReadPlainLine(255);
      },
      ::testing::KilledBySignal(SIGINT), "");
  ::close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(text, "Q? ab\n");  // ended, so the shell prompt starts on a fresh line
  ::close(in[0]);
  ::close(out[0]);
}

// A write that fails ends the run once: the first failure throws, later output (of whatever
// unwinds after it) is dropped, and the console goes quietly.
TEST(StreamConsole, AFailedWriteThrowsOnceAndLaterOutputIsDropped) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ::close(out[0]);  // the reader has gone
  const auto oldPipe = ::signal(SIGPIPE, SIG_IGN);
  {
    StreamConsole c(STDIN_FILENO, out[1]);
    c.Write("lost");
    c.WriteLineEnd();
    EXPECT_THROW(c.Bell(), ConsoleOutputLost);  // a bell goes out at once
    c.Write("more");
    c.WriteLineEnd();
    c.Bell();
    EXPECT_EQ(c.Column(), 1);
  }
  ::signal(SIGPIPE, oldPipe);
  ::close(out[1]);
}

TEST(StreamConsole, CtrlCIsDroppedFromAPlainLineWithTheInterruptKeyOff) {
  StreamRun run(
      "ab\x03"
      "cd\n\x03");
  run.console->SetInterruptKey(false);
  EXPECT_EQ(run.console->ReadPlainLine(255), "abcd");
  EXPECT_EQ(run.console->ReadKey(), 3);  // a key read always gets it
}

TEST(StreamConsole, NonBlockingInputIsWaitedFor) {
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  ::fcntl(in[0], F_SETFL, O_NONBLOCK);
  {
    StreamConsole console(in[0], out[1]);
    EXPECT_FALSE(console.KeyWaiting());
    // The key comes only after the read has started.
    std::thread typist([fd = in[1]] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(::write(fd, "k", 1), 1);
      ::close(fd);
    });
    EXPECT_EQ(console.ReadKey(), 'k');
    EXPECT_EQ(console.ReadKey(), kEndOfInput);
    typist.join();
  }
  for (int fd : {in[0], out[0], out[1]}) ::close(fd);
}

TEST(StreamConsole, EndOfInputAtOnce) {
  StreamRun run("");
  EXPECT_FALSE(run.console->ReadPlainLine(80).has_value());
  EXPECT_EQ(run.console->ReadKey(), kEndOfInput);
  EXPECT_FALSE(run.console->KeyWaiting());
  EXPECT_EQ(run.Output(), "");
}

}  // namespace
}  // namespace platform
