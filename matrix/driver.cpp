#include "matrix/driver.h"

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/io_error_report.h"
#include "matrix/matrix_listing.h"
#include "matrix/matrix_product.h"
#include "platform/code_page.h"
#include "platform/devices.h"
#include "toolkit/banner.h"
#include "toolkit/clock.h"
#include "toolkit/file_names.h"
#include "toolkit/line_editor.h"
#include "toolkit/printing.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace matrix {
namespace {

using toolkit::CountedString;
using toolkit::Session;

constexpr char kTitle[] = "PRAXEN";
constexpr char kVersion[] = "1.1";
constexpr char kReleaseDate[] = "24-Mar-90";
constexpr char kEnterKey[] = "\xAE\xCD\xBC";  // a picture of the Enter key

void WriteLine(Session& session, std::string_view text) {
  session.console.Write(text);
  session.console.WriteLineEnd();
}

// The refusals of the checks: the message on a line of its own, a beep, the end of the run.
[[noreturn]] void RefuseName(Session& session, const std::string& message) {
  session.console.WriteLineEnd();
  WriteLine(session, message);
  toolkit::Beep(session);
  toolkit::EndProgram(0);
}

std::string Shown(const CountedString& name) { return toolkit::DisplayName(name).str(); }

// A command-line name as the host's bytes; one that a text cannot hold is refused, not cut.
CountedString NameArgument(Session& session, const std::string& argument, std::string_view use) {
  if (std::optional<CountedString> name = toolkit::HostName(argument)) return *name;
  RefuseName(session, "FILE NAME " + platform::DecodeTextToCp437(argument) +
                          " NOT ACCEPTABLE AS " + std::string(use));
}

void SetUpScreen(Session& session) {
  platform::Console& console = session.console;
  if (!console.EnterScreenMode()) toolkit::EndProgram(1);
  console.SetTextColor(toolkit::kNormalColor);
  console.SetTextBackground(toolkit::kBackground);
  console.ClearScreen();
  toolkit::ShowBanner(session, kTitle, kVersion, kReleaseDate);
  console.SetWindow(4, 24);
}

// The message of an empty matrix, then the stop when the read failed or found no row.
void CheckMatrixRead(Session& session, RunState& state, const MatrixBlock& m,
                     std::string_view noMatrix) {
  if (m.rows == 0) {
    toolkit::Beep(session);
    session.console.Write(noMatrix);
    if (state.inputFromFile) {
      session.console.Write("IN FILE ");
      session.console.Write(toolkit::DisplayName(state.inputFileName));
    }
    session.console.WriteLineEnd();
  }
  if (state.readFailed || m.rows == 0) StopAfterFailedRead(state);
}

// A write to the output that failed ends the run with the I/O error report.
void CheckOutput(Session& session, RunState& state) {
  if (state.outputFile && state.outputFile->Failed()) {
    const platform::IoError error = state.outputFile->LastError();
    state.outputFile.reset();
    toolkit::StopOnIoError(session, "WRITE", state.outputFileName, error);
  }
}

void PauseOnScreen(Session& session, const RunState& state) {
  if (!state.outputToFile) toolkit::PressToContinue(session);
}

}  // namespace

void ReadCommandLine(Session& session, const std::vector<std::string>& args,
                     CountedString& inputName, CountedString& outputName) {
  inputName = "CON";
  outputName = "CON";
  if (args.size() >= 3) {
    ShowUsage(session);
    toolkit::EndProgram(0);
  }
  if (args.size() == 1 && (args[0] == "?" || args[0] == "--help")) ShowInformation(session);
  if (args.size() == 1 && args[0] == "--version") {
    WriteLine(session, std::string("praxen ") + kVersion);
    toolkit::EndProgram(0);
  }
  if (args.size() >= 1) inputName = NameArgument(session, args[0], "INPUT");
  if (args.size() == 2) outputName = NameArgument(session, args[1], "OUTPUT");
}

void ShowUsage(Session& session) {
  session.console.WriteLineEnd();
  WriteLine(session, std::string("Usage: ") + kTitle +
                         " [optional input file name] [optional output file name]");
  WriteLine(session, std::string("   or: ") + kTitle + " ?");
}

void ShowInformation(Session& session) {
  toolkit::ShowBanner(session, kTitle, kVersion, kReleaseDate);
  ShowUsage(session);
  session.console.WriteLineEnd();
  WriteLine(session, "This program multiplies two matrixes.");
  session.console.WriteLineEnd();
  for (std::string_view line : {
           "The input can be taken from a file or the keyboard.",
           "An example of the input:",
           "   !Exclamation marks can be used for optional comments",
           "   100  20  !First row of the first matrix",
           "    80  10  !Second row of the first matrix",
           "   END",
           "    40  15  18    !First row of the second matrix",
           "    11  22 102    !Second row of the second matrix",
           "   END",
           "A row can be continued by using an & or a * at the end. E.g.",
           "   100 &",
           "    20  !First row",
       }) {
    WriteLine(session, line);
  }
  session.console.WriteLineEnd();
  session.console.WriteLineEnd();
  toolkit::EndProgram(0);
}

void ShowHelpHint(Session& session) {
  const std::string edge(18, '\xC4');
  session.console.SetTextColor(toolkit::kHelpColor);
  WriteLine(session, "\xDA" + edge + "\xBF");
  WriteLine(session, "\xB3 Enter ? for help \xB3");
  WriteLine(session, "\xC0" + edge + "\xD9");
  session.console.SetTextColor(toolkit::kNormalColor);
}

void CheckInputFile(Session& session, RunState& state) {
  CountedString& name = state.inputFileName;
  const CountedString upper = toolkit::UpperCaseAscii(name);
  state.inputFromFile = upper.view() != "CON";
  const bool device = toolkit::IsDeviceName(name);
  if (device && upper.view() != "CON" && upper.view() != "NUL") {
    RefuseName(session, "FILE NAME " + Shown(name) + " NOT ACCEPTABLE AS INPUT");
  }
  // The full path keeps the letter case as typed: file names are case-sensitive on this host.
  if (!device) name = toolkit::FullPath(name);
  if (!toolkit::FileExists(name)) RefuseName(session, "FILE " + Shown(name) + " NOT AVAILABLE");
}

void CheckOutputFile(Session& session, RunState& state) {
  CountedString& name = state.outputFileName;
  const CountedString upper = toolkit::UpperCaseAscii(name);
  state.outputToFile = upper.view() != "CON";
  state.outputToPrinter = upper.view() == "PRN";
  if (!toolkit::IsDeviceName(name)) name = toolkit::FullPath(name);
  // The same file under any spelling or link is the input itself.
  if (state.outputToFile && toolkit::SameFile(state.inputFileName, name)) {
    RefuseName(session, "DUPLICATE " + Shown(state.inputFileName));
  }
  if (state.outputToFile && toolkit::OutputExists(name) && upper.view() != "NUL" &&
      !state.outputToPrinter) {
    session.console.WriteLineEnd();
    WriteLine(session, "FILE " + Shown(name) + " ALREADY EXISTS");
    state.overwriteAnswer = toolkit::AskYesNoPlain(session, "OVERWRITE", 'N');
    if (!state.overwriteAnswer) toolkit::EndProgram(0);
  }
  if (state.outputToPrinter && toolkit::PrinterNotReady(session)) {
    session.console.WriteLineEnd();
    toolkit::Beep(session);
    WriteLine(session, "PRINTER NOT READY");
    toolkit::PressToContinue(session);
  }
}

void ReserveBlocks(Session& session, RunState& state, std::int64_t largestFreeBlock) {
  if (largestFreeBlock - kHeapReserve < kBlocksSize) {
    WriteLine(session, "HEAP AVAILABLE: " + toolkit::IntText(largestFreeBlock).str() +
                           ", REQUIRED: " + toolkit::IntText(kBlocksSize).str());
    toolkit::Beep(session);
    WriteLine(session, "OUT OF MEMORY");
    toolkit::EndProgram(0);
  }
  state.a = std::make_unique<MatrixBlock>();
  state.b = std::make_unique<MatrixBlock>();
  state.p = std::make_unique<MatrixBlock>();
  state.itemTable = std::make_unique<ItemTable>();
  state.rowValues = std::make_unique<RowValues>();
  state.rowRecall = std::make_unique<toolkit::RowRecall>();
}

void ReleaseBlocks(RunState& state) {
  state.rowRecall.reset();
  state.rowValues.reset();
  state.itemTable.reset();
  state.p.reset();
  state.b.reset();
  state.a.reset();
}

void StopAfterFailedRead(RunState& state) {
  if (state.inputFromFile) state.inputFile.reset();
  toolkit::EndProgram(0);
}

void WaitForEnter(Session& session) {
  toolkit::FlushKeyboard(session);
  toolkit::PausePlain(session, std::string("TO CONTINUE: PRESS ") + kEnterKey);
}

int RunPraxen(platform::Host& host, const std::vector<std::string>& args) {
  Session session{host.console, host.clock, host.printer, toolkit::Real6(), {}};
  session.startTime = toolkit::SecondsSinceMidnight(host.clock);
  RunState state;

  ReadCommandLine(session, args, state.inputFileName, state.outputFileName);
  CheckInputFile(session, state);
  CheckOutputFile(session, state);

  SetUpScreen(session);
  session.releaseBlocks = [&state] { ReleaseBlocks(state); };
  ReserveBlocks(session, state, host.largestFreeBlock ? host.largestFreeBlock() : 0);
  for (CountedString& recall : *state.rowRecall) recall.Clear();

  if (!state.inputFromFile) ShowHelpHint(session);
  if (state.inputFromFile) {
    platform::IoError error;
    state.inputFile = platform::OpenForReading(state.inputFileName.view(), error);
    if (!state.inputFile) toolkit::StopOnIoError(session, "OPEN", state.inputFileName, error);
  }

  toolkit::RowSource source;
  source.file = state.inputFile ? &*state.inputFile : nullptr;
  source.fileName = toolkit::DisplayName(state.inputFileName);
  source.recall = state.rowRecall.get();
  MatrixReader reader{session, MatrixRowProfile(), source, *state.itemTable, *state.rowValues,
                      toolkit::RowBuffer{}};

  state.readFailed =
      ReadMatrix(reader, state.inputFromFile, *state.a) == MatrixReadStatus::kFailed;
  CheckMatrixRead(session, state, *state.a, "NO MATRIX ");
  if (!state.outputToFile) WaitForEnter(session);

  state.readFailed =
      ReadMatrix(reader, state.inputFromFile, *state.b) == MatrixReadStatus::kFailed;
  CheckMatrixRead(session, state, *state.b, "NO SECOND MATRIX ");
  PauseOnScreen(session, state);

  if (state.inputFromFile) {
    source.file = nullptr;
    state.inputFile.reset();
  }

  if (state.outputToFile) {
    platform::IoError error;
    state.outputFile = platform::OpenForWriting(
        state.outputFileName.view(), session.console, session.printer, state.overwriteAnswer,
        error, toolkit::PrintJobLabelOf("praxen", state.inputFileName));
    if (!state.outputFile) {
      toolkit::Beep(session);
      WriteLine(session, "I/O ERROR IN WRITING TO " + Shown(state.outputFileName));
      toolkit::PressToContinue(session);
      state.outputToFile = false;
    }
  }

  platform::TextOutput* output = state.outputToFile ? state.outputFile.get() : nullptr;
  ListMatrix(session, output, state.a->rows, state.a->columns, state.a->elements);
  CheckOutput(session, state);
  PauseOnScreen(session, state);
  ListMatrix(session, output, state.b->rows, state.b->columns, state.b->elements);
  CheckOutput(session, state);
  PauseOnScreen(session, state);

  if (state.a->columns != state.b->rows) {
    toolkit::Beep(session);
    WriteLine(session, "INCOMPATIBLE DIMENSIONS, THE MATRIXES CANNOT BE MULTIPLIED");
  } else if (!MultiplyMatrices(*state.a, *state.b, *state.p)) {
    toolkit::Beep(session);
    WriteLine(session, "ARITHMETIC OVERFLOW, THE PRODUCT CANNOT BE COMPUTED");
  } else {
    ListMatrix(session, output, state.p->rows, state.p->columns, state.p->elements);
    CheckOutput(session, state);
  }

  if (state.outputToFile && toolkit::IsPrinterDevice(state.outputFileName)) {
    // Ends the run when the report cannot be printed.
    toolkit::FinishPrintJob(session, state.outputFileName, *state.outputFile);
    state.outputFile.reset();
    WriteLine(session, "FILE " + state.outputFileName.str() + " READY");
  } else if (state.outputToFile) {
    const bool closed = state.outputFile->Close();
    const platform::IoError error = state.outputFile->LastError();
    state.outputFile.reset();
    if (!closed) toolkit::StopOnIoError(session, "CLOSE", state.outputFileName, error);
    WriteLine(session, "FILE " + Shown(state.outputFileName) + " READY");
  }

  ReleaseBlocks(state);
  session.console.Write(" ");
  toolkit::WriteDateLine(session);
  session.console.Write("   ");
  toolkit::WriteElapsed(session, session.startTime);
  return 0;
}

}  // namespace matrix
