#include "solver/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <span>

#include "toolkit/banner.h"
#include "toolkit/clock.h"
#include "toolkit/file_names.h"
#include "toolkit/line_editor.h"
#include "toolkit/number_printing.h"
#include "toolkit/printing.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace solver {

using toolkit::CountedString;
using toolkit::kScreenPauseLines;
using toolkit::kValuesPerLine;
using toolkit::Real6;

namespace {

constexpr int kBlinkingYellow = toolkit::kNormalColor + 128;

void PauseOnScreen(ReportOutput& out, int& counter) {
  if (out.ToScreen() && counter >= kScreenPauseLines) {
    toolkit::PressToContinue(out.session());
    counter = 0;
  }
}

// A piece of a report line built in a fixed buffer and written in one piece: names padded as
// PadLeft and PadRight pad them, and numbers, whose fields are formatted straight into it.
class ReportLine {
 public:
  explicit ReportLine(ReportOutput& out) : out_(out) {}

  void Add(std::string_view text) {
    MakeRoom(text.size());
    if (text.size() > kCapacity) {  // never a report's field; written as it is
      out_.Write(text);
      return;
    }
    std::memcpy(text_ + length_, text.data(), text.size());
    length_ += text.size();
  }
  void AddBlanks(std::size_t count) {
    for (; count > kCapacity; count -= kCapacity) AddBlanks(kCapacity);
    MakeRoom(count);
    std::memset(text_ + length_, ' ', count);
    length_ += count;
  }
  void AddPaddedLeft(std::string_view text, std::size_t width) {
    if (text.size() < width) AddBlanks(width - text.size());
    Add(text);
  }
  void AddPaddedRight(std::string_view text, std::size_t width) {
    Add(text);
    if (text.size() < width) AddBlanks(width - text.size());
  }
  // The field of FormatReal(value, w, d).
  void AddNumber(Real6 value, int w, int d) {
    MakeRoom(toolkit::kFieldRoom);
    length_ += toolkit::PutFormatReal(toolkit::FieldRoom(text_ + length_, toolkit::kFieldRoom),
                                      value, w, d);
  }

  // Writes what has been built, and starts again.
  void Write() {
    out_.Write(std::string_view(text_, length_));
    length_ = 0;
  }

 private:
  static constexpr std::size_t kCapacity = 2048;
  static_assert(1 + toolkit::kFieldRoom <= kCapacity);

  // What does not fit behind the text built so far goes after it is written.
  void MakeRoom(std::size_t size) {
    if (length_ + size > kCapacity) Write();
  }

  ReportOutput& out_;
  char text_[kCapacity];
  std::size_t length_ = 0;
};

// "ROW " and the equation's number in decimal, written as one text; then the next line.
void WriteRowHeading(ReportOutput& out, int row) {
  char text[16] = {'R', 'O', 'W', ' '};
  const char* const end = std::to_chars(text + 4, std::end(text), row).ptr;
  out.Write({text, static_cast<std::size_t>(end - text)});
  out.NextLine();
}

// One line of values, at most six: for each a blank and the value in 12 places with 4 decimals,
// formatted straight into the line, which is written in one piece.
void WriteValueLine(ReportOutput& out, std::span<const Real6> values) {
  char text[kValuesPerLine * (1 + toolkit::kFieldRoom)];
  std::size_t length = 0;
  for (const Real6 value : values) {
    text[length++] = ' ';
    length += toolkit::PutFormatReal(toolkit::FieldRoom(text + length, toolkit::kFieldRoom), value,
                                     12, 4);
  }
  out.Write({text, length});
}

// The values in lines of six, each line ended; how many lines were written.
int WriteValueLines(ReportOutput& out, std::span<const Real6> values) {
  int lines = 0;
  for (std::size_t first = 0; first < values.size(); first += kValuesPerLine) {
    const std::size_t count = std::min<std::size_t>(kValuesPerLine, values.size() - first);
    WriteValueLine(out, values.subspan(first, count));
    out.NextLine();
    ++lines;
  }
  return lines;
}

}  // namespace

void WriteReportHead(ReportOutput& out, const ReportHead& head) {
  toolkit::Session& session = out.session();
  if (head.toPrinter && toolkit::PrinterNotReady(session)) {
    toolkit::Beep(session);
    session.console.WriteLine("PRINTER NOT READY");
    toolkit::PressToContinue(session);
  }
  out.WriteMargin();
  ReportLine first(out);
  first.Add("ZOLTA for PC compatibles by ");
  first.Add(toolkit::AuthorName().view());
  first.Add(", ");
  first.Add(toolkit::DateText(session.clock).view());
  first.Add(" ");
  first.Add(toolkit::TimeText(session.clock).view());
  first.Write();
  out.WriteLineEnd();
  out.WriteMargin();
  out.Write(toolkit::DisplayName(head.inputFileName));
  out.WriteLineEnd();
  if (!head.headerComment.empty()) {
    out.WriteMargin();
    out.Write(head.headerComment);
    out.WriteLineEnd();
  }
  out.TestWriteFailure();
}

void WriteEquationListing(ReportOutput& out, const ReportHead& head, const ListedProblem& problem) {
  const int n = problem.n;
  if (!out.ToScreen()) WriteReportHead(out, head);
  out.WriteMargin();

  // The names, right-aligned above their columns; each one's write is tested.
  ReportLine name(out);
  for (int i = 1; i <= n; ++i) {
    name.AddPaddedLeft(problem.variableNames[i].view(), 13);
    name.Write();
    out.TestWriteFailure();
    if (i % kValuesPerLine == 0) out.NextTestedLine();
  }
  if (n % kValuesPerLine != 0) out.NextLine();

  // The equations; only their coefficient lines count for the screen pauses.
  const auto size = static_cast<std::size_t>(n);
  int counter = 0;
  for (int k = 1; k <= n; ++k) {
    if (n > kValuesPerLine) {
      WriteRowHeading(out, k);
    }
    counter += WriteValueLines(out, std::span(&problem.coefficients[k][1], size));
    PauseOnScreen(out, counter);
  }

  out.Write("RIGHT-HAND SIDES");
  out.NextLine();
  static_cast<void>(WriteValueLines(out, std::span(&problem.rightHandSides[1], size)));
}

void WriteSolution(ReportOutput& out, std::int16_t n, SolveOutcome outcome,
                   const VariableNames& variableNames, const Solution& solution) {
  if (outcome == SolveOutcome::NoSolution) {
    out.WriteLine("THE SIMULTANEOUS EQUATIONS HAVE NO SOLUTION");
    return;
  }
  out.WriteLine("THE SOLUTION");
  int counter = 0;
  ReportLine line(out);
  for (int j = 1; j <= n; ++j) {
    line.AddPaddedRight(variableNames[j].view(), 11);
    line.Add("= ");
    line.AddNumber(solution[j], 14, 4);
    out.WriteMargin();
    line.Write();
    out.EndLine();
    ++counter;
    PauseOnScreen(out, counter);
  }
}

Inaccuracy ComputeInaccuracy(std::int16_t n, const CoefficientTable& coefficients,
                             const RightHandSides& rightHandSides, const Solution& solution) {
  Inaccuracy result;
  const auto size = static_cast<std::size_t>(n);
  // The solution taken apart once for every row; each row's entries as they come.
  std::array<toolkit::Real6Operand, kMaxVariables> xs;
  static_cast<void>(toolkit::TakeApart(&solution[1], 1, std::span(xs).first(size)));
  for (int i = 1; i <= n; ++i) {
    const toolkit::Real6SumResult r =
        toolkit::SumOfProducts(std::span(&coefficients[i][1], size), xs.data());
    if (r.range == toolkit::Real6Range::kOverflow) {
      result.status = InaccuracyStatus::kOverflow;
      result.residuals[i] = Real6();
    } else {
      result.residuals[i] = toolkit::PackSum(r.sum);
    }
  }
  toolkit::Real6Arithmetic arithmetic;
  for (int i = 1; i <= n; ++i) {
    result.sum = arithmetic.Add(arithmetic.Sub(rightHandSides[i], result.residuals[i]).Magnitude(),
                                result.sum);
  }
  if (arithmetic.overflowed()) result.status = InaccuracyStatus::kOverflow;
  return result;
}

void WriteInaccuracy(ReportOutput& out, Real6 sum) {
  static const Real6 kWarningThreshold = Real6::Constant("0.1");
  if (out.ToScreen()) toolkit::PressToContinue(out.session());
  out.WriteMargin();
  ReportLine line(out);
  line.Add("INACCURACY OF THE SOLUTION = ");
  line.Add(toolkit::ExponentForm(sum, 17).view());
  line.Write();
  if (sum > kWarningThreshold) {
    if (out.ToScreen()) {
      platform::Console& console = out.session().console;
      console.SetTextColor(kBlinkingYellow);
      console.Write("   WARNING!");
      console.WriteLineEnd();
      console.SetTextColor(toolkit::kNormalColor);
      console.SetTextBackground(toolkit::kBackground);
      return;
    }
    out.Write("   WARNING!");
  }
  out.EndLine();
}

}  // namespace solver
