// The output target of the report and the listing: the screen or an output, the failed write
// found only once a buffer's worth of text was written, and the closing of the output.
#include "toolkit/output_target.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"

namespace toolkit {
namespace {

using testing_support::StringOutput;

struct Target : ::testing::Test {
  platform::ScreenModel screen;
  testing_support::FixedClock clock;
  testing_support::NoPrinter printer;
  Session session{screen, clock, printer, Real6()};
  const CountedString name{"/w/out.txt"};
};

TEST_F(Target, WithoutAnOutputTheTextGoesToTheScreen) {
  OutputTarget target(session, nullptr, name, 3);
  EXPECT_TRUE(target.ToScreen());
  target.Write("ROW 1");
  target.WriteLineEnd();
  target.CheckUntestedWrite();
  EXPECT_FALSE(target.WriteFailed());
  EXPECT_EQ(screen.Transcript(), "ROW 1\n");
}

TEST_F(Target, TheTextGoesToTheOutputAndNotToTheScreen) {
  StringOutput out;
  OutputTarget target(session, &out, name, 3);
  EXPECT_FALSE(target.ToScreen());
  EXPECT_EQ(target.leftMargin(), 3);
  target.Write("ROW 1");
  target.WriteLineEnd();
  EXPECT_EQ(out.text, "ROW 1\n");
  EXPECT_EQ(screen.Transcript(), "");
}

// The output is asked only once a buffer's worth has been written since the last question.
TEST_F(Target, AFailedWriteEndsTheRunOnlyOnceABufferOfTextStands) {
  StringOutput out;
  out.failWrites = true;
  OutputTarget target(session, &out, name);
  target.Write(std::string(kUntestedCheckInterval - 2, 'x'));
  target.WriteLineEnd();
  target.CheckUntestedWrite();
  EXPECT_EQ(out.questions, 0);
  target.WriteLineEnd();
  try {
    target.CheckUntestedWrite();
    FAIL() << "the run went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 2);
  }
  EXPECT_EQ(out.questions, 1);
  EXPECT_NE(screen.Transcript().find("I/O ERROR: WRITE /w/out.txt: ERROR 28"), std::string::npos)
      << screen.Transcript();
}

TEST_F(Target, WriteFailedAsksTheOutputAndStartsTheCountAgain) {
  StringOutput out;
  OutputTarget target(session, &out, name);
  target.Write(std::string(kUntestedCheckInterval, 'x'));
  EXPECT_FALSE(target.WriteFailed());
  out.failWrites = true;
  target.CheckUntestedWrite();  // nothing written since the question
  EXPECT_EQ(out.questions, 1);
}

TEST_F(Target, CloseOutputReportsAFailedClose) {
  auto good = std::make_unique<StringOutput>();
  CloseOutput(session, name, std::move(good));
  EXPECT_EQ(screen.Transcript(), "");

  auto bad = std::make_unique<StringOutput>();
  bad->failClose = true;
  try {
    CloseOutput(session, name, std::move(bad));
    FAIL() << "the run went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 2);
  }
  EXPECT_NE(screen.Transcript().find("I/O ERROR: CLOSE /w/out.txt: ERROR 28"), std::string::npos)
      << screen.Transcript();
}

}  // namespace
}  // namespace toolkit
