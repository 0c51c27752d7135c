#include "solver/driver.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/code_page.h"
#include "platform/devices.h"
#include "platform/exit_status.h"
#include "solver/equation_parser.h"
#include "solver/help_texts.h"
#include "solver/io_selection.h"
#include "solver/linear_solver.h"
#include "solver/report.h"
#include "toolkit/banner.h"
#include "toolkit/clock.h"
#include "toolkit/file_names.h"
#include "toolkit/io_error_report.h"
#include "toolkit/line_editor.h"
#include "toolkit/output_target.h"
#include "toolkit/printing.h"
#include "toolkit/program_screen.h"
#include "toolkit/questions.h"
#include "toolkit/storage_reservation.h"
#include "toolkit/text.h"

namespace solver {

using platform::ExitStatus;
using toolkit::CountedString;

namespace {

constexpr toolkit::ProgramIdentity kIdentity{"ZOLTA", "1.1", "24-Mar-90"};

// The parameters of a command tail: its words, separated by characters of code 32 or less.
std::vector<std::string> CommandWords(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  // Each argument is split by itself, so a word never spans two of them: {"--help ", " "} gives
  // the single word "--help", and blanks alone give no word.
  for (const std::string& arg : args) {
    std::string word;
    for (char c : arg) {
      // Without the cast a byte from 128 up would be negative where char is signed, and would
      // count as a separator.
      if (static_cast<unsigned char>(c) <= 32) {
        if (!word.empty()) words.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
    // The last word of an argument has no separator behind it; without this line "?" would give no
    // words and start the dialogue.
    if (!word.empty()) words.push_back(word);
  }
  return words;
}

}  // namespace

toolkit::RowReaderProfile ZoltaRowProfile() { return ZoltaRowProfile(EquationHelp); }

Driver::Driver(platform::Host& host)
    : host_(host), session_{host.console, host.clock, host.printer, toolkit::Real6()} {}

ExitStatus Driver::Run(const std::vector<std::string>& args) {
  session_.startTime = toolkit::SecondsSinceMidnight(host_.clock);
  const std::optional<Task> task = AnswerCommandLine(args);
  if (!host_.console.EnterScreenMode()) toolkit::EndProgram(ExitStatus::kNotDone);
  StartRun(!task);
  if (task) return RunTask(*task);
  return RunDialogue();
}

// "?", --help, --version and wrong arguments are answered in the screen as the program found
// it, and end the run; an input name (and an output name) make the run one task.
std::optional<Driver::Task> Driver::AnswerCommandLine(const std::vector<std::string>& args) {
  const std::vector<std::string> words = CommandWords(args);
  if (words.empty()) return std::nullopt;
  const bool single = words.size() == 1;
  if (single && (words[0] == "--version" || words[0] == "-V")) {
    session_.console.WriteLine(std::string("zolta ") + kIdentity.version);
    toolkit::EndProgram(ExitStatus::kDone);
  }
  if (single && (words[0] == "?" || words[0] == "--help" || words[0] == "-h")) {
    toolkit::ShowBanner(session_, kIdentity.title, kIdentity.version, kIdentity.releaseDate);
    toolkit::WriteLines(session_, UsageLines());
    toolkit::WriteLines(session_, InformationLines());
    toolkit::EndProgram(ExitStatus::kDone);
  }
  // Each name one argument of its own: a word split off an argument with blanks in it would
  // name another file.
  if (words.size() <= 2 && words == args) {
    const std::optional<ArgumentName> input = NameArgument(words[0]);
    const std::optional<ArgumentName> output =
        words.size() == 2 ? NameArgument(words[1]) : std::nullopt;
    if (input && IsAcceptableFileName(input->typed) && (words.size() == 1 || output)) {
      return Task{*input, output};
    }
  }
  toolkit::WriteLines(session_, UsageLines());
  toolkit::EndProgram(ExitStatus::kNotDone);
}

// A command-line name as the screen shows it and as the host's bytes; none when a text cannot
// hold it.
std::optional<Driver::ArgumentName> Driver::NameArgument(const std::string& argument) {
  std::optional<CountedString> host = toolkit::HostName(argument);
  const std::string typed = platform::DecodeTextToCp437(argument);
  if (!host || typed.size() > CountedString::kMaxLength) return std::nullopt;
  return ArgumentName{CountedString(typed), *host};
}

// The screen, the run's first values, the storage and (in the dialogue) the help box.
void Driver::StartRun(bool dialogue) {
  toolkit::SetUpScreen(session_, kIdentity);
  state_.inputFromFile = true;
  state_.outputToPrinter = false;
  state_.headerComment.Clear();
  state_.integerRecall.Clear();
  state_.inputNameRecall.Clear();
  state_.outputNameRecall.Clear();
  // Ctrl-C reaches the line editor (which asks to confirm the abort) for the whole run.
  host_.console.SetInterruptKey(false);
  ReserveBlocks();
  storage_.rowRecall->fill(CountedString());
  if (dialogue) ShowHelpBox(session_);
}

ExitStatus Driver::RunDialogue() {
  for (;;) {
    const CycleEnd end = RunCycle();
    if (end == CycleEnd::kEndOfRun) break;
    if (end == CycleEnd::kNextCycle) host_.console.ClearScreen();
  }
  return toolkit::EndOfRun(session_, runStatus_);
}

// The one problem of the command line: its input, the output (the screen without a name, the
// printer with margin 0) and the report, with the refusals of the dialogue ending the run.
ExitStatus Driver::RunTask(const Task& task) {
  if (!TakeInputFileName(session_, state_, task.input.typed, task.input.host)) {
    return toolkit::EndOfRun(session_, ExitStatus::kNotDone);
  }
  const ProblemRead read = ReadProblem();
  if (read == ProblemRead::kNoTask) WriteNoTask();
  if (read != ProblemRead::kRead) return toolkit::EndOfRun(session_, ExitStatus::kNotDone);
  const CountedString typed = task.output ? task.output->typed : CountedString();
  const std::optional<CountedString> host =
      task.output ? std::optional<CountedString>(task.output->host) : std::nullopt;
  if (!TakeOutputTarget(session_, state_, typed, host))
    return toolkit::EndOfRun(session_, ExitStatus::kNotDone);
  state_.leftMargin = 0;
  if (state_.outputToFile) CreateOutput();
  const ExitStatus reported = ReportProblem();
  CloseOutput();
  return toolkit::EndOfRun(session_, reported);
}

void Driver::ReserveBlocks() {
  toolkit::CheckFreeBlock(session_, toolkit::LargestFreeBlock(host_), kRequiredBytes,
                          toolkit::HeapLine::kAlways);
  toolkit::ReserveBlocks(storage_.InOrder());
}

// The status of the run follows its problems: each refused, unsolved or solved problem sets it;
// NO TASK leaves it as it stands.
Driver::CycleEnd Driver::RunCycle() {
  if (!AskInputSource(session_, state_)) {
    runStatus_ = ExitStatus::kNotDone;
    const bool again = AskAgain("AGAIN (from beginning)", 'Y');
    return again ? CycleEnd::kNextCycleSameScreen : CycleEnd::kEndOfRun;
  }

  const ProblemRead read = ReadProblem();
  if (read == ProblemRead::kRejected) {
    runStatus_ = ExitStatus::kNotDone;
  } else if (read == ProblemRead::kNoTask) {
    WriteNoTask();
    return CycleEnd::kEndOfRun;
  } else {
    if (!ChooseOutput()) return CycleEnd::kEndOfRun;
    AskMargin();
    if (state_.outputToFile) CreateOutput();
    runStatus_ = ReportProblem();
    CloseOutput();
  }

  const bool again = AskAgain("AGAIN (from beginning)", 'N');
  return again ? CycleEnd::kNextCycle : CycleEnd::kEndOfRun;
}

// Opens the input (from a file), reads the problem and closes the input; a rejected file
// problem names its file.
Driver::ProblemRead Driver::ReadProblem() {
  if (state_.inputFromFile) OpenInput();
  ClearProblemTables(*storage_.coefficientTable, *storage_.rightHandSides);
  // Each problem brings its own "!!" header or none, so that a report never shows the header
  // of an earlier input.
  state_.headerComment.Clear();
  toolkit::RowSource source;
  source.file = state_.inputFile ? &*state_.inputFile : nullptr;
  source.fileName = toolkit::DisplayName(state_.inputFileName);
  source.recall = storage_.rowRecall.get();
  const EquationsRead read = ReadEquations(session_, ZoltaRowProfile(), source,
                                           {*storage_.coefficientTable, *storage_.rightHandSides,
                                            *storage_.variableNames, *storage_.rowCoefficients});
  state_.inputFile.reset();
  state_.equationCount = read.equationCount;
  if (read.header) state_.headerComment = *read.header;

  if (read.status == EquationsStatus::kFailed) {
    if (state_.inputFromFile) {
      session_.console.WriteLine("ERROR IN THE DATA IN FILE " +
                                 toolkit::DisplayName(state_.inputFileName).str());
    }
    return ProblemRead::kRejected;
  }
  return state_.equationCount == 0 ? ProblemRead::kNoTask : ProblemRead::kRead;
}

void Driver::WriteNoTask() {
  toolkit::Beep(session_);
  session_.console.WriteLine("NO TASK");
}

// An again-question: the end of the input here leaves the run's status as it stands.
bool Driver::AskAgain(const CountedString& question, char defaultLetter) {
  session_.inputEndStatus = runStatus_;
  const bool again = toolkit::AskYesNo(session_, question, defaultLetter);
  session_.inputEndStatus = ExitStatus::kNotDone;
  return again;
}

void Driver::OpenInput() {
  platform::OpenedInput opened = platform::OpenForReading(state_.inputFileName.view());
  if (!opened.file) toolkit::StopOnIoError(session_, "OPEN", state_.inputFileName, opened.error);
  state_.inputFile = std::move(opened.file);
}

// An output choice not completed leaves the problem not done, unless a later choice is.
bool Driver::ChooseOutput() {
  for (;;) {
    if (AskOutputTarget(session_, state_, state_.inputFromFile)) return true;
    runStatus_ = ExitStatus::kNotDone;
    if (!AskAgain("AGAIN (from the output choice)", 'Y')) return false;
  }
}

void Driver::AskMargin() {
  // Reset first, because the question is asked only for output to both file and printer; otherwise
  // the margin of an earlier cycle would carry over.
  state_.leftMargin = 0;
  if (!(state_.outputToFile && state_.outputToPrinter)) return;
  for (;;) {
    const toolkit::IntegerReply margin = toolkit::AskInteger(session_, "LEFT MARGIN (DEFAULT = 0)",
                                                             0, 20, "0", state_.integerRecall);
    if (margin.status == toolkit::IntegerStatus::kValue) {
      state_.leftMargin = margin.value;
      return;
    }
    MarginHelp(session_);
  }
}

void Driver::CreateOutput() {
  platform::OpenedOutput opened = platform::OpenForWriting(
      state_.outputFileName.view(), host_.console, host_.printer, state_.outputMayReplace,
      toolkit::PrintJobLabelOf("zolta", state_.inputFileName));
  if (!opened.file) {
    toolkit::StopOnIoError(session_, "CREATE", state_.outputFileName, opened.error);
  }
  state_.outputFile = std::move(opened.file);
}

// Done when the solution and its inaccuracy were reported.
ExitStatus Driver::ReportProblem() {
  ReportOutput out(session_, state_);
  const std::int16_t n = state_.equationCount;
  WriteEquationListing(
      out, {state_.inputFileName, state_.headerComment, state_.outputToPrinter},
      {n, *storage_.coefficientTable, *storage_.rightHandSides, *storage_.variableNames});
  if (out.ToScreen()) toolkit::PressToContinue(session_);

  const SolveResult solved = SolveSystem(n, *storage_.coefficientTable, *storage_.rightHandSides);
  ExitStatus status = ExitStatus::kNotDone;
  switch (solved.outcome) {
    case SolveOutcome::Solved: {
      // Only entries 1..n are the solver's; the residuals are checked first, so that no line
      // of a solution is written whose inaccuracy cannot be computed.
      for (int c = 1; c <= n; ++c) (*storage_.solution)[c] = solved.solution[c];
      const Inaccuracy inaccuracy = ComputeInaccuracy(n, *storage_.coefficientTable,
                                                      *storage_.rightHandSides, *storage_.solution);
      *storage_.residuals = inaccuracy.residuals;
      if (inaccuracy.status == InaccuracyStatus::kOverflow) {
        ReportOverflow();
        break;
      }
      WriteSolution(out, n, solved.outcome, *storage_.variableNames, *storage_.solution);
      WriteInaccuracy(out, inaccuracy.sum);
      status = ExitStatus::kDone;
      break;
    }
    case SolveOutcome::NoEquations:
      out.WriteLine("NO TASK");
      break;
    case SolveOutcome::NoSolution:
      WriteSolution(out, n, solved.outcome, *storage_.variableNames, *storage_.solution);
      break;
    case SolveOutcome::Overflow:
      ReportOverflow();
      break;
  }
  out.TestDelayedWriteFailure();
  return status;
}

void Driver::ReportOverflow() {
  ReportOutput out(session_, state_);
  if (!out.ToScreen()) out.WriteLine("ARITHMETIC OVERFLOW");
  out.TestDelayedWriteFailure();  // before the screen says more
  toolkit::Beep(session_);
  session_.console.WriteLine("ARITHMETIC OVERFLOW");
}

void Driver::CloseOutput() {
  if (!state_.outputToFile) return;
  toolkit::CloseOutput(session_, state_.outputFileName, std::move(state_.outputFile));
  if (!toolkit::IsPrinterName(state_.outputFileName)) {
    session_.console.WriteLine("FILE " + toolkit::DisplayName(state_.outputFileName).str() +
                               " READY");
  }
}

ExitStatus RunZolta(platform::Host& host, const std::vector<std::string>& args) {
  Driver driver(host);
  return driver.Run(args);
}

}  // namespace solver
