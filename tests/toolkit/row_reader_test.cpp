#include "toolkit/row_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "matrix/matrix_reader.h"
#include "platform/clock.h"
#include "solver/equation_parser.h"
#include "tests/support/file_printer.h"
#include "tests/support/param_names.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_model.h"

namespace {

using toolkit::CountedString;
using toolkit::RowReaderProfile;

// The length is given because the text starts with a zero byte; without it the constructor would
// stop there and make an empty string.
const std::string kUp("\0\x48", 2);
const std::string kMisplaced = "MISPLACED CONTINUATION MARK (& or *)";
const std::string kTooLong =
    "A ROW MUST NOT EXCEED 132 CHARACTERS, APPLY CONTINUATION MARK (& or *)";

enum class Program { kZolta, kPraxen };

// What one call of the reader gave.
struct Result {
  std::string row;  // positions 1..length of a row
  toolkit::RowStatus status = toolkit::RowStatus::kRow;
  bool failed() const { return status == toolkit::RowStatus::kFailed; }
  // Compares the text as well as the status, so an end or a failure equals kAtEnd or kFailed only
  // while its row is left empty, as Read does.
  friend bool operator==(const Result&, const Result&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Result& r) {
    // Indexed by the numeric value of the status, so the names must stand in the order of the
    // enumerators.
    static constexpr const char* kNames[] = {"row", "end", "failed"};
    return os << "{\"" << r.row << "\", " << kNames[static_cast<int>(r.status)] << "}";
  }
};

Result Row(std::string text) { return {std::move(text), toolkit::RowStatus::kRow}; }
const Result kAtEnd{"", toolkit::RowStatus::kEnd};
const Result kFailed{"", toolkit::RowStatus::kFailed};

class Reader {
 public:
  explicit Reader(Program program, std::string keys = {})
      : console_(std::move(keys)),
        profile_(program == Program::kZolta ? solver::ZoltaRowProfile(Help())
                                            : matrix::PraxenRowProfile(Help())) {
    source_.recall = &recall_;
  }

  // Reads from a file with these bytes, named as the program keeps it.
  void UseFile(const std::string& bytes, const std::string& name = "c:\\data\\in.dat") {
    auto path = dir_.Write("in.dat", bytes);
    file_ = platform::TextInput::Open(path.string()).file;
    ASSERT_TRUE(file_.has_value());
    source_.file = &*file_;
    source_.fileName = CountedString(name);
  }

  Result Read(std::int16_t rowNumber) {
    const toolkit::SourceRow read =
        toolkit::ReadSourceRow(session_, profile_, source_, rowNumber, row_);
    if (read.header) header_ = *read.header;
    EXPECT_EQ(row_.chars.size(), static_cast<std::size_t>(profile_.capacity) + 1);
    EXPECT_GE(read.length, 0);
    // Behind the row the buffer is blank (after a failure the buffer holds no row).
    for (std::size_t i = static_cast<std::size_t>(read.length) + 1;
         read.status != toolkit::RowStatus::kFailed && i < row_.chars.size(); ++i) {
      if (row_.chars[i] != ' ') {
        ADD_FAILURE() << "buffer not blank at " << i;
        break;
      }
    }
    Result r;
    r.status = read.status;
    if (read.status == toolkit::RowStatus::kRow) {
      r.row = row_.chars.substr(1, static_cast<std::size_t>(read.length));
    }
    return r;
  }

  // Rows until the end or a failure, numbered from first as the callers number them.
  std::vector<Result> ReadAll(std::int16_t first = 1) {
    std::vector<Result> results;
    for (std::int16_t n = first;; ++n) {
      results.push_back(Read(n));
      // The last entry is the end or the failure itself, so expected lists close with one of them.
      // The size test stops a reader that never reports an end, after 101 results.
      if (results.back().status != toolkit::RowStatus::kRow || results.size() > 100) break;
    }
    return results;
  }

  std::string Transcript() const { return console_.Transcript(); }
  int Bells() const { return console_.BellCount(); }
  int HelpCalls() const { return helpCalls_; }
  toolkit::RowRecall& recall() { return recall_; }
  CountedString& header() { return header_; }

 private:
  // The callback given to the profile. It writes a fixed line through the session's console, so
  // the transcript shows at which point help came, and it counts the calls.
  std::function<void(toolkit::Session&)> Help() {
    return [this](toolkit::Session& s) {
      ++helpCalls_;
      s.console.Write("HELP");
      s.console.WriteLineEnd();
    };
  }

  testing_support::TempDir dir_;
  platform::ScreenModel console_;
  platform::SystemClock clock_;
  platform::FilePrinter printer_{0x90, "/dev/null"};
  toolkit::Session session_{console_, clock_, printer_, {}};
  RowReaderProfile profile_;
  toolkit::RowRecall recall_{};
  toolkit::RowSource source_;
  std::optional<platform::TextInput> file_;
  toolkit::RowBuffer row_;
  CountedString header_{"OLD HEADER"};
  int helpCalls_ = 0;
};

using Results = std::vector<Result>;

// ------------------------------------------------------------------------------------------
// File input

struct FileCase {
  // Describes the case and also becomes the test name, so two cases must still differ once their
  // punctuation has turned into underscores.
  const char* what;
  Program program;
  std::string bytes;
  Results results;
  // The whole screen after ReadAll: labels, lines, messages, and \a where the bell rang. Trailing
  // blanks of a line do not appear, so the input "  1 2\t \n" is expected as "ROW01>  1 2\t\n".
  std::string transcript;
};

// GoogleTest finds this overload by the argument's type and uses it when it prints a parameter, so
// a failing case shows its description and bytes instead of a raw memory dump.
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.what << ": " << testing_support::ShortText(c.bytes);
}

class FileRowsTest : public testing::TestWithParam<FileCase> {};

// ReadAll has to run before the transcript is compared, since reading is what fills the screen.
TEST_P(FileRowsTest, RowsAndScreen) {
  const FileCase& c = GetParam();
  Reader reader(c.program);
  reader.UseFile(c.bytes);
  EXPECT_EQ(reader.ReadAll(), c.results);
  EXPECT_EQ(reader.Transcript(), c.transcript);
}

const Program Z = Program::kZolta;
const Program P = Program::kPraxen;

// A new row shows "ROW01>" and a continuation line only blanks and ">", so the transcript tells
// which lines were joined. Zolta drops blanks and joins directly: "X + 2Y &" and "+ Z = 13" give
// "X+2Y+Z=13". Praxen keeps inner blanks, drops those before the mark and puts a comma in its
// place: "1 2 3 &" and "4 5" give "1 2 3,4 5". The place of \a matters as well: praxen rings
// before the message for a misplaced mark but after the one for a premature end.
INSTANTIATE_TEST_SUITE_P(
    Files, FileRowsTest,
    testing::Values(
        FileCase{"zolta continuation",
                 Z,
                 "  X + 2Y &\n + Z = 13 ! first\n",
                 {Row("X+2Y+Z=13"), kAtEnd},
                 "ROW01>  X + 2Y &\n     > + Z = 13 ! first\n"},
        FileCase{"praxen continuation",
                 P,
                 "1 2 3 &\n4 5\n",
                 {Row("1 2 3,4 5"), kAtEnd},
                 "ROW01>1 2 3 &\n     >4 5\n"},
        FileCase{"asterisk mark", P, "1 2*\n3\n", {Row("1 2,3"), kAtEnd}, "ROW01>1 2*\n     >3\n"},
        FileCase{"mark alone adds nothing (zolta)",
                 Z,
                 "X+Y&\n&\n*\n=1\n",
                 {Row("X+Y=1"), kAtEnd},
                 "ROW01>X+Y&\n     >&\n     >*\n     >=1\n"},
        FileCase{"mark alone adds nothing (praxen)",
                 P,
                 "1 2 &\n&  \n3\n",
                 {Row("1 2,3"), kAtEnd},
                 "ROW01>1 2 &\n     >&\n     >3\n"},
        // Leading blanks stay in praxen, so the mark is not at position 1: the line adds ",".
        FileCase{"blanks before a lone mark (praxen)",
                 P,
                 "1 2 &\n  &\n3\n",
                 {Row("1 2,,3"), kAtEnd},
                 "ROW01>1 2 &\n     >  &\n     >3\n"},
        FileCase{"blanks before a lone mark (zolta)",
                 Z,
                 "X+&\n  &\n=1\n",
                 {Row("X+=1"), kAtEnd},
                 "ROW01>X+&\n     >  &\n     >=1\n"},
        FileCase{"a lone mark starts a row", P, "&\n1\n", {Row("1"), kAtEnd}, "ROW01>&\n     >1\n"},
        FileCase{"comment after the mark",
                 Z,
                 "X + Y & ! note\n= 1\n",
                 {Row("X+Y=1"), kAtEnd},
                 "ROW01>X + Y & ! note\n     >= 1\n"},
        FileCase{"blank and comment lines between mark and continuation",
                 P,
                 "1 &\n\n! c\n   \n2\n3\n",
                 {Row("1,2"), Row("3"), kAtEnd},
                 "ROW01>1 &\n     >\n     >! c\n     >\n     >2\nROW02>3\n"},
        FileCase{"skipped lines keep the row number",
                 Z,
                 "\n! x\nX=1\n\n! y\nY=2\n",
                 {Row("X=1"), Row("Y=2"), kAtEnd},
                 "ROW01>\nROW01>! x\nROW01>X=1\nROW02>\nROW02>! y\nROW02>Y=2\n"},
        FileCase{"blank mark inside a row (zolta)",
                 Z,
                 "X & Y = 1\n",
                 {kFailed},
                 "ROW01>X & Y = 1\n" + kMisplaced + "\n"},
        FileCase{"asterisk inside a row (zolta)",
                 Z,
                 "2*X = 3\n",
                 {kFailed},
                 "ROW01>2*X = 3\n" + kMisplaced + "\n"},
        FileCase{
            "the earlier mark counts", Z, "X&*\n", {kFailed}, "ROW01>X&*\n" + kMisplaced + "\n"},
        FileCase{"the earlier mark counts, other order",
                 P,
                 "1*&\n",
                 {kFailed},
                 "ROW01>1*&\n\a" + kMisplaced + "\n"},
        FileCase{"praxen beeps before a misplaced mark",
                 P,
                 "1 & 2\n",
                 {kFailed},
                 "ROW01>1 & 2\n\a" + kMisplaced + "\n"},
        FileCase{"misplaced on a continuation line",
                 Z,
                 "X+&\n&Y=1\n",
                 {kFailed},
                 "ROW01>X+&\n     >&Y=1\n" + kMisplaced + "\n"},
        FileCase{
            "end keywords", Z, "X=1\nend\nY=2\n", {Row("X=1"), kAtEnd}, "ROW01>X=1\nROW02>end\n"},
        FileCase{"Loppu", Z, "Loppu\n", {kAtEnd}, "ROW01>Loppu\n"},
        FileCase{"text behind the keyword", Z, "ENDX + Y = 1\n", {kAtEnd}, "ROW01>ENDX + Y = 1\n"},
        FileCase{"spread keyword (zolta)", Z, "E N D\n", {kAtEnd}, "ROW01>E N D\n"},
        FileCase{"spread keyword (praxen)",
                 P,
                 "E N D\nend\n",
                 {Row("E N D"), kAtEnd},
                 "ROW01>E N D\nROW02>end\n"},
        FileCase{"blanks before the keyword (praxen)",
                 P,
                 "   End 1 2\n",
                 {kAtEnd},
                 "ROW01>   End 1 2\n"},
        FileCase{"keyword inside a row",
                 Z,
                 "X + END = 2\n",
                 {Row("X+END=2"), kAtEnd},
                 "ROW01>X + END = 2\n"},
        FileCase{"both keywords (zolta)",
                 Z,
                 "END LOPPU\nLOPPU END\n",
                 {Row("ENDLOPPU"), Row("LOPPUEND"), kAtEnd},
                 "ROW01>END LOPPU\nROW02>LOPPU END\n"},
        FileCase{"both keywords (praxen)",
                 P,
                 "END LOPPU\n",
                 {Row("END LOPPU"), kAtEnd},
                 "ROW01>END LOPPU\n"},
        FileCase{"keyword in a comment",
                 P,
                 "! END\n1 ! END\n",
                 {Row("1"), kAtEnd},
                 "ROW01>! END\nROW01>1 ! END\n"},
        FileCase{"end while a continuation is pending",
                 Z,
                 "X+Y&\nEND\n",
                 {kAtEnd},
                 "ROW01>X+Y&\n     >END\n"},
        FileCase{"premature end",
                 Z,
                 "X+Y&\n",
                 {kFailed},
                 "ROW01>X+Y&\nPREMATURE END OF FILE c:\\data\\in.dat\n"},
        FileCase{"premature end after comment lines",
                 Z,
                 "X=1\nX+Y&\n! more\n\n",
                 {Row("X=1"), kFailed},
                 "ROW01>X=1\nROW02>X+Y&\n     >! more\n     >\n"
                 "PREMATURE END OF FILE c:\\data\\in.dat\n"},
        FileCase{"premature end beeps after (praxen)",
                 P,
                 "1 &\n! c\n",
                 {kFailed},
                 "ROW01>1 &\n     >! c\nPREMATURE END OF FILE c:\\data\\in.dat\n\a"},
        FileCase{"premature end at Ctrl-Z",
                 P,
                 "1 &\n\x1A"
                 "2\n",
                 {kFailed},
                 "ROW01>1 &\nPREMATURE END OF FILE c:\\data\\in.dat\n\a"},
        FileCase{"empty file", Z, "", {kAtEnd}, ""},
        FileCase{"Ctrl-Z first",
                 Z,
                 "\x1A"
                 "X=1\n",
                 {kAtEnd},
                 ""},
        FileCase{"comment lines only", P, "! a\n!b\n", {kAtEnd}, "ROW01>! a\nROW01>!b\n"},
        FileCase{"no end row needed, CR LF",
                 Z,
                 "X=1\r\nY=2",
                 {Row("X=1"), Row("Y=2"), kAtEnd},
                 "ROW01>X=1\nROW02>Y=2\n"},
        FileCase{"question mark is a row in a file", Z, "?\n", {Row("?"), kAtEnd}, "ROW01>?\n"},
        FileCase{"zolta drops every blank and control character",
                 Z,
                 "\tA \x01 B = 1\t\n",
                 {Row("AB=1"), kAtEnd},
                 "ROW01>\tA \x01 B = 1\t\n"},
        FileCase{"praxen trims trailing blanks only",
                 P,
                 "  1 2\t \n",
                 {Row("  1 2"), kAtEnd},
                 "ROW01>  1 2\t\n"},
        FileCase{"upper case (praxen)", P, "1e3 x\n", {Row("1E3 X"), kAtEnd}, "ROW01>1e3 x\n"},
        FileCase{"Nordic letters (zolta, UTF-8)",
                 Z,
                 "\xC3\xA4x+\xC3\xA5+\xC3\xB6=1\n",
                 {Row("\x8EX+\x8F+\x99=1"), kAtEnd},
                 "ROW01>\x84x+\x86+\x94=1\n"},
        FileCase{"Nordic letters (zolta, code page 437)",
                 Z,
                 "\x84x+\x86+\x94=1\n",
                 {Row("\x8EX+\x8F+\x99=1"), kAtEnd},
                 "ROW01>\x84x+\x86+\x94=1\n"},
        FileCase{"Nordic letters pass unchanged (praxen)",
                 P,
                 "\xC3\xA4 \xC3\xA5 \xC3\xB6 a\n",
                 {Row("\x84 \x86 \x94 A"), kAtEnd},
                 "ROW01>\x84 \x86 \x94 a\n"}),
    [](const testing::TestParamInfo<FileCase>& param) {
      // Test names may hold only letters, digits and underscores, so every other character is
      // replaced: "asterisk mark" becomes "asterisk_mark".
      std::string name;
      for (char ch : std::string(param.param.what)) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can have.
        name += (std::isalnum(static_cast<unsigned char>(ch)) != 0) ? ch : '_';
      }
      return name;
    });

// Tries both sides of the limit of 132 characters. Comments count towards it: "1 !" and 129
// letters make 132 and pass, one letter more fails, although the row itself would be just "1".
TEST(FileRowTest, LineLengthLimits) {
  const std::string longComment = "X=1 !" + std::string(128, 'c');  // 133 characters
  const struct {
    Program program;
    std::string line;
    bool accepted;
  } cases[] = {
      {Z, std::string(132, 'A'), true},
      {Z, std::string(133, 'A'), false},
      {Z, longComment, false},
      {P, "1 !" + std::string(129, 'c'), true},  // 132
      {P, "1 !" + std::string(130, 'c'), false},
      {Z, std::string(300, 'A'), false},
      // Characters are counted after decoding: 132 letters of two bytes each are 132.
      {Z,
       [] {
         std::string s;
         // Two bytes that decode to one letter, so the line has 264 bytes but 132 characters.
         for (int i = 0; i < 132; ++i) s += "\xC3\xA4";
         return s;
       }(),
       true},
      {Z,
       [] {
         std::string s;
         // 266 bytes, but it fails for having 133 characters, one over the limit.
         for (int i = 0; i < 133; ++i) s += "\xC3\xA4";
         return s;
       }(),
       false},
  };
  for (const auto& c : cases) {
    Reader reader(c.program);
    reader.UseFile(c.line + "\nY=2\n");
    Result r = reader.Read(1);
    EXPECT_EQ(r.failed(), !c.accepted) << c.line;
    // Taken before the second Read, so it holds only what the first row put on the screen.
    const std::string t = reader.Transcript();
    if (c.accepted) {
      EXPECT_EQ(reader.Bells(), 0);
      // Reading on shows that a line of full length was used up to its end and left nothing over
      // for the next row.
      EXPECT_EQ(reader.Read(2), Row("Y=2"));
    } else {
      // Praxen rings the bell ahead of this message; zolta, reading from a file, does not ring at
      // all.
      const std::string expectedEnd = c.program == P ? "\a" + kTooLong + "\n" : kTooLong + "\n";
      // Guards the subtraction below: with a shorter transcript the unsigned difference would wrap
      // and substr would throw.
      ASSERT_GE(t.size(), expectedEnd.size());
      // Only the end is compared, because the long line shown before it is broken at the screen
      // width.
      EXPECT_EQ(t.substr(t.size() - expectedEnd.size()), expectedEnd) << c.line;
      EXPECT_EQ(reader.Bells(), c.program == P ? 1 : 0);
    }
  }
}

// The marks "!", "&" and "*" are looked for eight characters at a time: each in every place of
// such a group, beside the codes between them that are no marks and beside letters that are not
// ASCII, behaves as the rules say.
TEST(FileRowTest, MarksInEveryPlaceOfALine) {
  struct Case {
    Program program;
    std::string lines;
    Results results;
  };
  std::vector<Case> cases;
  for (std::size_t before = 0; before <= 17; ++before) {
    const std::string digits(before, '1');
    const std::string letters(before, 'x'), upper(before, 'X');
    // A mark at the end continues the row; a lone one adds nothing, also no ",".
    cases.push_back({P, digits + "&\n2\n", {Row(before == 0 ? "2" : digits + ",2"), kAtEnd}});
    cases.push_back({P, digits + "*\n2\n", {Row(before == 0 ? "2" : digits + ",2"), kAtEnd}});
    cases.push_back({Z, letters + "&\n=1\n", {Row(upper + "=1"), kAtEnd}});
    // A mark with more behind it is misplaced; the first of two marks counts.
    cases.push_back({P, digits + "&2\n", {kFailed}});
    cases.push_back({Z, letters + "*&\n", {kFailed}});
    // A comment ends the line before its marks; at the start it is a comment line.
    cases.push_back(
        {P, digits + "! & *\n2\n",
         before == 0 ? Results{Row("2"), kAtEnd} : Results{Row(digits), Row("2"), kAtEnd}});
    cases.push_back({Z, letters + "=1!&\n", {Row(upper + "=1"), kAtEnd}});
    // A mark behind a letter that is not ASCII, and the codes from 34 to 41 beside a mark.
    cases.push_back({Z, letters + "\x84&\n=1\n", {Row(upper + "\x8E=1"), kAtEnd}});
    cases.push_back({P, digits + "\"#$%'()&\n2\n", {Row(digits + "\"#$%'(),2"), kAtEnd}});
    cases.push_back({P, digits + "\"#$%'()\n", {Row(digits + "\"#$%'()"), kAtEnd}});
  }
  for (const Case& c : cases) {
    Reader reader(c.program);
    reader.UseFile(c.lines);
    EXPECT_EQ(reader.ReadAll(), c.results) << testing::PrintToString(c.lines);
  }
}

TEST(FileRowTest, ALineIsReadUpTo255CharactersAndShownAsRead) {
  Reader reader(Z);
  std::string line(300, 'A');
  reader.UseFile(line + "\n");
  EXPECT_EQ(reader.Read(1), kFailed);
  // The line is shown cut to 255 characters (the screen wraps it at 80 columns).
  std::string shown = "ROW01>" + std::string(255, 'A');
  std::string expected;
  // The label and text make 261 characters, so this gives three pieces of 80 and one of 21; substr
  // cuts the last piece at the end of the string.
  for (std::size_t i = 0; i < shown.size(); i += 80) expected += shown.substr(i, 80) + "\n";
  EXPECT_EQ(reader.Transcript(), expected + kTooLong + "\n");
}

// Lines of `width` characters, each ending with a mark, and a last line, making a row of
// the wanted length in the given program.
std::string RowOfLength(Program program, int wanted) {
  // Well below the limit of 132 characters for one line, so a row built here can fail only for its
  // combined length.
  const int perLine = 100;  // characters a full line adds (praxen adds its "," here)
  const int text = program == Z ? perLine : perLine - 1;
  std::string file;
  int length = 0;
  // Leaves 1 to 100 characters for the closing line, which has no mark. For 1023 in praxen, ten
  // lines of 99 digits and a mark add 100 each with their commas, and 23 digits follow; for 2047
  // in zolta it is twenty lines of 100 and then 47.
  while (wanted - length > perLine) {
    file += std::string(static_cast<std::size_t>(text), '1') + "&\n";
    length += perLine;
  }
  file += std::string(static_cast<std::size_t>(wanted - length), '1') + "\n";
  return file;
}

// The longest row allowed and one character more, for each program. The limits differ: 2047 in
// zolta and 1023 in praxen, where the commas put in at the joins count too.
TEST(FileRowTest, CombinedRowLimit) {
  const struct {
    Program program;
    int length;
    bool accepted;
  } cases[] = {{Z, 2047, true}, {Z, 2048, false}, {P, 1023, true}, {P, 1024, false}};
  for (const auto& c : cases) {
    Reader reader(c.program);
    reader.UseFile(RowOfLength(c.program, c.length));
    Result r = reader.Read(1);
    if (c.accepted) {
      ASSERT_FALSE(r.failed()) << c.length;
      EXPECT_EQ(r.row.size(), static_cast<std::size_t>(c.length));
      // The row must end with the last line's digit, which shows that nothing was cut off and no
      // comma was added behind it.
      EXPECT_EQ(r.row.back(), '1');
      EXPECT_EQ(reader.Bells(), 0);
    } else {
      EXPECT_EQ(r, kFailed);
      const std::string t = reader.Transcript();
      // Here praxen's bell follows the message, unlike the one for a line that is too long.
      const std::string expectedEnd = c.program == Z
                                          ? "THE COMBINED ROW EXCEEDS 2047 CHARACTERS\n"
                                          : "THE COMBINED ROW EXCEEDS 1023 CHARACTERS\n\a";
      EXPECT_EQ(t.substr(t.size() - expectedEnd.size()), expectedEnd);
      EXPECT_EQ(reader.Bells(), c.program == Z ? 0 : 1);
    }
  }
}

// The buffer is blanked behind each row, also where a longer row stood before (Read checks it).
TEST(FileRowTest, AShortRowAfterALongOneHasBlanksBehindIt) {
  Reader reader(Z);
  // The first row fills the buffer to its limit, so any text not blanked afterwards would stand
  // behind "X=1" and be caught in Read.
  reader.UseFile(RowOfLength(Z, 2047) + "X=1\nY=2 &\nEND\n");
  EXPECT_EQ(reader.Read(1).row.size(), 2047u);
  EXPECT_EQ(reader.Read(2), Row("X=1"));
  EXPECT_EQ(reader.Read(3), kAtEnd);  // the continued row is dropped
}

// The end keyword as the rule states it: p, the later of the first "LOPPU" and the first "END",
// with nothing but blanks before it. Lines of keywords and their pieces, in both programs.
TEST(FileRowTest, EndKeywordsAsTheRuleStatesThem) {
  // A second, plain statement of the rule to compare the reader with. "ENDX" has p = 1 with
  // nothing before it and ends the input. "END LOPPU" has p = 5, and the letters before that
  // position make it an ordinary row.
  auto endsByTheRule = [](std::string_view line) {
    auto position = [&](std::string_view keyword) {
      const std::size_t at = line.find(keyword);
      // Positions count from 1, so 0 is free to mean that the keyword is absent and max still
      // picks the later one.
      return at == std::string_view::npos ? 0 : at + 1;
    };
    const std::size_t p = std::max(position("LOPPU"), position("END"));
    if (p == 0) return false;
    // Looks at the characters before position p only, which are indexes 0 to p - 2; what stands
    // behind the keyword does not matter.
    for (std::size_t i = 0; i + 1 < p; ++i) {
      if (static_cast<unsigned char>(line[i]) > 32) return false;
    }
    return true;
  };
  // The pieces can also form a keyword where they meet, as "E" and "ND" or "LOP" and "PU" do. Five
  // of the longest make 40 characters, so the line limit never comes into play.
  const char* pieces[] = {"END", "LOPPU", "E", "ND", "EN", "LOP", "PU", "LOPPUEND", " ", "\t", "X"};
  // The fixed seed gives the same lines on every run, so a failure can be repeated.
  std::mt19937 random(5);
  for (int i = 0; i < 500; ++i) {
    std::string line;
    for (std::size_t n = random() % 6; n > 0; --n) line += pieces[random() % std::size(pieces)];
    for (Program program : {Z, P}) {
      // The line as the reader looks at it: no lower case here, so only the blanks change.
      std::string seen;
      if (program == Z) {
        for (const char c : line) {
          if (static_cast<unsigned char>(c) > 32) seen += c;
        }
      } else {
        // For a line with nothing but blanks find_last_not_of gives npos, and npos + 1 wraps to 0,
        // so seen becomes empty as wanted.
        seen = line.substr(0, line.find_last_not_of(" \t") + 1);
      }
      Reader reader(program);
      reader.UseFile(line + "\nY\n");
      // A line with nothing left is skipped, and the reader goes on to the "Y" line behind it. The
      // test for an empty line must therefore come before the keyword rule.
      const Result expected = seen.empty() ? Row("Y") : endsByTheRule(seen) ? kAtEnd : Row(seen);
      EXPECT_EQ(reader.Read(1), expected) << testing::PrintToString(line);
    }
  }
}

// Numbers below 100 are padded to two digits and larger ones widen the label. The blanks before a
// continuation's ">" grow with it, from five to six, so the text stays aligned. The numbers are
// the caller's and need not rise.
TEST(FileRowTest, LabelsOfThreeDigitRows) {
  Reader reader(P);
  reader.UseFile("1 &\n2\n3\n");
  EXPECT_EQ(reader.Read(100), Row("1,2"));
  EXPECT_EQ(reader.Read(7), Row("3"));
  EXPECT_EQ(reader.Transcript(), "ROW100>1 &\n      >2\nROW07>3\n");
}

// A header is a line with "!!" at its very first position, met while row 1 is being read, even
// between a mark and its continuation. The text behind it is taken as it stands, with blanks, case
// and marks, and a later header replaces an earlier one. It is otherwise a comment: "!!end" sets
// the header "end", and the end result comes from the file running out.
TEST(FileRowTest, HeaderRules) {
  const struct {
    std::string bytes;
    std::int16_t firstRow;
    std::string header;
    Results results;
  } cases[] = {
      {"!!Title\nX=1\n", 1, "Title", {Row("X=1"), kAtEnd}},
      {"!!  My Title & x = 1  \nX=1\n", 1, "  My Title & x = 1  ", {Row("X=1"), kAtEnd}},
      {" !!Title\nX=1\n", 1, "OLD HEADER", {Row("X=1"), kAtEnd}},
      {"!!Title\nX=1\n", 2, "OLD HEADER", {Row("X=1"), kAtEnd}},
      {"X=1\n!!Late\nY=2\n", 1, "OLD HEADER", {Row("X=1"), Row("Y=2"), kAtEnd}},
      {"!!First\n!!Second\nX=1\n", 1, "Second", {Row("X=1"), kAtEnd}},
      {"X+&\n!!Inside\n=1\n", 1, "Inside", {Row("X+=1"), kAtEnd}},
      {"!!\nX=1\n", 1, "", {Row("X=1"), kAtEnd}},
      {"!!end\n", 1, "end", {kAtEnd}},
      {"X=1\n", 1, "OLD HEADER", {Row("X=1"), kAtEnd}},
  };
  for (const auto& c : cases) {
    Reader reader(Z);
    reader.UseFile(c.bytes);
    EXPECT_EQ(reader.ReadAll(c.firstRow), c.results) << c.bytes;
    EXPECT_EQ(reader.header().str(), c.header) << c.bytes;
  }
  // praxen takes no header: its reader is given none and the line is a plain comment.
  Reader praxen(P);
  // The same line that sets a header for row 1 in zolta.
  praxen.UseFile("!!Title\n1 2\n");
  EXPECT_EQ(praxen.ReadAll(), (Results{Row("1 2"), kAtEnd}));
  EXPECT_EQ(praxen.header().str(), "OLD HEADER");
}

TEST(FileRowTest, FileInputNeverTouchesTheRecallSlots) {
  Reader reader(Z);
  // Filled beforehand, because an untouched slot and one overwritten with nothing would otherwise
  // look alike; a keyboard run would have put "X+&" here and "Y=1" in the next slot.
  reader.recall()[0] = "KEPT";
  reader.UseFile("X+&\nY=1\n");
  EXPECT_EQ(reader.Read(1), Row("X+Y=1"));
  EXPECT_EQ(reader.recall()[0].str(), "KEPT");
  EXPECT_TRUE(reader.recall()[1].empty());
}

// ------------------------------------------------------------------------------------------
// Keyboard input

TEST(KeyboardRowTest, ContinuedRowsAndRecallSlots) {
  Reader zolta(Z, "  X + 2Y &\r + Z = 13 ! first\r");
  EXPECT_EQ(zolta.Read(1), Row("X+2Y+Z=13"));
  EXPECT_EQ(zolta.Transcript(), "ROW01>  X + 2Y &\n     > + Z = 13 ! first\n");
  // Slots hold the line as typed, with its blanks, mark and comment, so that a recalled line can
  // be edited and entered again.
  EXPECT_EQ(zolta.recall()[0].str(), "  X + 2Y &");
  EXPECT_EQ(zolta.recall()[1].str(), " + Z = 13 ! first");
  EXPECT_EQ(zolta.Bells(), 0);

  Reader praxen(P, "1 2 3 &\r\r! c\r&\r4 5\r");
  EXPECT_EQ(praxen.Read(12), Row("1 2 3,4 5"));
  EXPECT_EQ(praxen.Transcript(), "ROW12>1 2 3 &\n     >\n     >! c\n     >&\n     >4 5\n");
  // The empty line and the comment take slots of their own, so the lone mark, the fourth line
  // typed, is at index 3.
  EXPECT_EQ(praxen.recall()[3].str(), "&");
}

TEST(KeyboardRowTest, TheRecallKeyBringsBackTheSlotOfTheLine) {
  // The second row is typed with the recall key alone: the first recall is entered unchanged, and
  // the "0" typed after the second lands behind the recalled "2".
  Reader reader(P, "1 &\r2\r" + kUp + "\r" + kUp + "0\r");
  EXPECT_EQ(reader.Read(1), Row("1,2"));
  EXPECT_EQ(reader.Read(2), Row("1,20"));  // line 1 recalls "1 &", line 2 recalls "2"
}

TEST(KeyboardRowTest, TheTwentiethSlotServesAllLaterLines) {
  std::string keys;
  for (int i = 0; i < 21; ++i) keys += "A&\r";
  keys += "=1\r";
  Reader reader(Z, keys);
  EXPECT_EQ(reader.Read(1), Row(std::string(21, 'A') + "=1"));
  EXPECT_EQ(reader.recall()[18].str(), "A&");
  EXPECT_EQ(reader.recall()[19].str(), "=1");
}

TEST(KeyboardRowTest, EndKeywordAndEmptyLines) {
  // The empty line and the comment come before any text, so they repeat the row's label. The
  // keyword works in lower case and drops the pending "X+".
  Reader reader(Z, "\r! note\rX+&\rloppu\r");
  EXPECT_EQ(reader.Read(3), kAtEnd);
  EXPECT_EQ(reader.Transcript(), "ROW03>\nROW03>! note\nROW03>X+&\n     >loppu\n");
}

TEST(KeyboardRowTest, ErrorsBeepAndRestartTheRow) {
  // zolta beeps after each message; the row starts again with its label and a blank buffer.
  Reader zolta(Z, "ABCDEFGH&\r&X\rX=1\r");
  // The mark on the second line has text behind it, so both lines are dropped. The abandoned
  // "ABCDEFGH" is longer than "X=1", so any rest of it would fail the blank check in Read.
  EXPECT_EQ(zolta.Read(1), Row("X=1"));
  EXPECT_EQ(zolta.Transcript(), "ROW01>ABCDEFGH&\n     >&X\n" + kMisplaced + "\n\aROW01>X=1\n");
  EXPECT_EQ(zolta.Bells(), 1);
  // The restarted row's lines replace the slots; the abandoned second line stays in its slot.
  EXPECT_EQ(zolta.recall()[0].str(), "X=1");
  EXPECT_EQ(zolta.recall()[1].str(), "&X");

  // praxen beeps before a misplaced mark.
  Reader praxen(P, "1 & 2\r1 2\r");
  EXPECT_EQ(praxen.Read(1), Row("1 2"));
  EXPECT_EQ(praxen.Transcript(), "ROW01>1 & 2\n\a" + kMisplaced + "\nROW01>1 2\n");
}

TEST(KeyboardRowTest, RecallAfterARestartBringsTheAbandonedLine) {
  // The first of the two marks is not the last character, which makes it misplaced and rings the
  // one bell. The recalled line without its second mark is a proper continued line, and "=1"
  // completes the row.
  Reader reader(Z, "X=1&&\r" + kUp + "\b\r=1\r");  // BackSpace drops the second mark
  EXPECT_EQ(reader.Read(1), Row("X=1=1"));
  EXPECT_EQ(reader.Bells(), 1);
}

TEST(KeyboardRowTest, CombinedRowLimitAtTheKeyboard) {
  // praxen: 14 lines of 71 digits and a mark add 72 characters each (1008).
  for (int last : {15, 16}) {
    std::string keys;
    // The blank before the mark is dropped and a comma added, so a line gives 71 + 1 = 72
    // characters. With 1008 from the fourteen lines, 15 more reach 1023 and 16 are one too many.
    for (int i = 0; i < 14; ++i) keys += std::string(71, '1') + " &\r";
    keys += std::string(static_cast<std::size_t>(last), '2') + "\r";
    // Needed only when the limit is passed: the restarted row takes this line. In the other case
    // it stays unread.
    keys += "3\r";
    Reader reader(P, keys);
    Result r = reader.Read(1);
    if (last == 15) {
      EXPECT_EQ(r.row.size(), 1023u);
      EXPECT_EQ(reader.Bells(), 0);
    } else {
      EXPECT_EQ(r, Row("3"));
      const std::string t = reader.Transcript();
      const std::string expectedEnd = "THE COMBINED ROW EXCEEDS 1023 CHARACTERS\n\aROW01>3\n";
      EXPECT_EQ(t.substr(t.size() - expectedEnd.size()), expectedEnd);
      EXPECT_EQ(reader.Bells(), 1);
    }
  }
}

TEST(KeyboardRowTest, HelpRestartsTheRowInZolta) {
  // "?" on the second line: help, then the whole row again; the "?" stays in its slot.
  Reader reader(Z, "X=&\r?\r" + kUp + "\r" + kUp + "\rX=1\r");
  EXPECT_EQ(reader.Read(1), Row("X=1"));
  EXPECT_EQ(reader.HelpCalls(), 2);
  EXPECT_EQ(reader.Transcript(), "ROW01>X=&\n     >?\nHELP\nROW01>X=&\n     >?\nHELP\nROW01>X=1\n");
  EXPECT_EQ(reader.recall()[1].str(), "?");
  EXPECT_EQ(reader.Bells(), 0);
}

TEST(KeyboardRowTest, HelpAsksForTheSameLineInPraxen) {
  Reader reader(P, "1 &\r?\r2\r");
  reader.recall()[0] = "9 9";
  EXPECT_EQ(reader.Read(1), Row("1,2"));
  EXPECT_EQ(reader.HelpCalls(), 1);
  EXPECT_EQ(reader.Transcript(), "ROW01>1 &\n     >?\nHELP\n     >2\n");
  // The "?" is kept out of the slot: the recall key still brings back the earlier text.
  Reader again(P, "?\r" + kUp + "\r");
  // Must be set before Read, as it stands for a line typed earlier that the recall key should
  // find.
  again.recall()[0] = "9 9";
  EXPECT_EQ(again.Read(1), Row("9 9"));
  EXPECT_EQ(again.recall()[0].str(), "9 9");
  EXPECT_EQ(again.Transcript(), "ROW01>?\nHELP\nROW01>9 9\n");
}

// The line is compared as typed, before blanks are removed. A blank in front makes " ?" an
// ordinary row, which zolta then reduces to "?" and praxen leaves as it is.
TEST(KeyboardRowTest, OnlyALoneQuestionMarkIsHelp) {
  Reader zolta(Z, " ?\r");
  EXPECT_EQ(zolta.Read(1), Row("?"));
  EXPECT_EQ(zolta.HelpCalls(), 0);
  Reader praxen(P, " ?\r?? \r");
  EXPECT_EQ(praxen.Read(1), Row(" ?"));
  EXPECT_EQ(praxen.Read(2), Row("??"));
  EXPECT_EQ(praxen.HelpCalls(), 0);
}

TEST(KeyboardRowTest, AHeaderLineIsTakenAtTheKeyboardToo) {
  Reader first(Z, "!! Typed Title \rX=1\r");
  EXPECT_EQ(first.Read(1), Row("X=1"));
  // The blank at the end of the title is kept in the header although the transcript does not show
  // it.
  EXPECT_EQ(first.header().str(), " Typed Title ");
  EXPECT_EQ(first.Transcript(), "ROW01>!! Typed Title\nROW01>X=1\n");
  Reader second(Z, "!!Late\rY=2\r");
  // The reader is asked for row 2, so the "!!" line counts as a comment and is skipped.
  EXPECT_EQ(second.Read(2), Row("Y=2"));
  EXPECT_EQ(second.header().str(), "OLD HEADER");
}

TEST(KeyboardRowTest, NordicLettersInZoltaOnly) {
  // The keys arrive as single code page bytes. Zolta turns these letters into capitals, while
  // praxen changes only the plain "x" and passes the others through.
  Reader zolta(Z, "\x84x=\x86\x94\r");
  EXPECT_EQ(zolta.Read(1), Row("\x8EX=\x8F\x99"));
  Reader praxen(P, "\x84 x \x94\r");
  EXPECT_EQ(praxen.Read(1), Row("\x84 X \x94"));
}

TEST(KeyboardRowTest, ACancelledAbortAsksForTheSameLineAgain) {
  Reader reader(P, "1 &\r\x03n2\r");
  EXPECT_EQ(reader.Read(1), Row("1,2"));
  const std::string t = reader.Transcript();
  EXPECT_NE(t.find("ROW01>1 &\n     >\n"), std::string::npos) << t;
  EXPECT_EQ(t.substr(t.size() - 8), "     >2\n") << t;
}

TEST(KeyboardRowTest, AConfirmedAbortEndsTheRun) {
  Reader reader(Z, "X+&\r\x03\x1b");
  try {
    reader.Read(1);
    ADD_FAILURE() << "the run did not end";
  } catch (const toolkit::ProgramExit& exit) {
    EXPECT_EQ(exit.exitCode, 1);
  }
}

}  // namespace
