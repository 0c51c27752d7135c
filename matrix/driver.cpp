#include "matrix/driver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "matrix/help_texts.h"
#include "matrix/matrix_listing.h"
#include "matrix/matrix_product.h"
#include "platform/code_page.h"
#include "platform/devices.h"
#include "platform/exit_status.h"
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

namespace matrix {
namespace {

using platform::ExitStatus;
using toolkit::CountedString;

constexpr toolkit::ProgramIdentity kIdentity{"PRAXEN", "1.1", "24-Mar-90"};
// The six blocks as the program counts them (a Real6 takes 6 bytes, a text 256: 255
// characters behind their length): the three matrices of 25 by 25 numbers, the items and the
// values of a row of up to 25 items, and the rows' recall texts. The free-block test asks for
// their sum beyond its reserve, and the heap line shows it.
constexpr std::int64_t kRealBytes = 6;
constexpr std::int64_t kTextBytes = 256;
constexpr std::int64_t kMatrixBytes = kMaxRows * kMaxColumns * kRealBytes;  // 3750
constexpr std::int64_t kBlocksSize = 3 * kMatrixBytes + kMaxItems * kTextBytes +
                                     kMaxItems * kRealBytes + toolkit::kRecallSlots * kTextBytes;
static_assert(kBlocksSize == 22920);

std::string Shown(const CountedString& name) { return toolkit::DisplayName(name).str(); }

}  // namespace

Driver::Driver(platform::Host& host)
    : host_(host), session_{host.console, host.clock, host.printer, toolkit::Real6()} {}

ExitStatus Driver::Run(const std::vector<std::string>& args) {
  session_.startTime = toolkit::SecondsSinceMidnight(host_.clock);
  ReadCommandLine(args);
  CheckInputFile();
  CheckOutputFile();

  SetUpScreen();
  ReserveBlocks();
  for (CountedString& recall : *storage_.rowRecall) recall.Clear();

  if (!state_.inputFromFile) ShowHelpHint(session_);
  if (state_.inputFromFile) OpenInput();
  ReadMatrices();
  if (state_.outputToFile) CreateOutput();
  const ExitStatus listed = ListAll();
  if (state_.outputToFile) CloseOutput();
  // A listing sent to the screen because its output could not be created is an I/O error.
  return toolkit::EndOfRun(session_, state_.outputCreateFailed ? ExitStatus::kIoError : listed);
}

void Driver::ReadCommandLine(const std::vector<std::string>& args) {
  state_.inputFileName = "CON";
  state_.outputFileName = "CON";
  if (args.size() >= 3) {
    ShowUsage();
    toolkit::EndProgram(ExitStatus::kNotDone);
  }
  if (args.size() == 1 && (args[0] == "?" || args[0] == "--help" || args[0] == "-h")) {
    ShowInformation();
  }
  if (args.size() == 1 && (args[0] == "--version" || args[0] == "-V")) {
    session_.console.WriteLine(std::string("praxen ") + kIdentity.version);
    toolkit::EndProgram(ExitStatus::kDone);
  }
  if (args.size() >= 1) state_.inputFileName = NameArgument(args[0], "INPUT");
  if (args.size() == 2) state_.outputFileName = NameArgument(args[1], "OUTPUT");
}

// A command-line name as the host's bytes; one that a text cannot hold is refused, not cut.
CountedString Driver::NameArgument(const std::string& argument, std::string_view use) {
  // RefuseName ends the run, so no value has to be returned after it.
  if (std::optional<CountedString> name = toolkit::HostName(argument)) return *name;
  RefuseName("FILE NAME " + platform::DecodeTextToCp437(argument) + " NOT ACCEPTABLE AS " +
             std::string(use));
}

void Driver::ShowUsage() { toolkit::WriteLines(session_, UsageLines()); }

void Driver::ShowInformation() {
  toolkit::ShowBanner(session_, kIdentity.title, kIdentity.version, kIdentity.releaseDate);
  toolkit::WriteLines(session_, UsageLines());
  toolkit::WriteLines(session_, InformationLines());
  toolkit::EndProgram(ExitStatus::kDone);
}

void Driver::CheckInputFile() {
  CountedString& name = state_.inputFileName;
  // The upper-case copy serves the comparisons only: "con" is recognised as CON while the name
  // itself keeps its letters.
  const CountedString upper = toolkit::UpperCaseAscii(name);
  // NUL counts as file input too; only CON means the keyboard.
  state_.inputFromFile = upper.view() != "CON";
  const bool device = toolkit::IsDeviceName(name);
  // Of the device names only CON and NUL can be read from; PRN, for example, is refused.
  if (device && upper.view() != "CON" && upper.view() != "NUL") {
    RefuseName("FILE NAME " + Shown(name) + " NOT ACCEPTABLE AS INPUT");
  }
  // The full path keeps the letter case as typed: file names are case-sensitive on this host.
  if (!device) name = toolkit::FullPath(name);
  if (!toolkit::FileExists(name)) RefuseName("FILE " + Shown(name) + " NOT AVAILABLE");
}

void Driver::CheckOutputFile() {
  CountedString& name = state_.outputFileName;
  const CountedString upper = toolkit::UpperCaseAscii(name);
  state_.outputToFile = upper.view() != "CON";
  state_.outputToPrinter = toolkit::IsPrinterName(name);
  if (!toolkit::IsDeviceName(name)) name = toolkit::FullPath(name);
  // The same file under any spelling or link is the input itself.
  if (state_.outputToFile && toolkit::SameFile(state_.inputFileName, name)) {
    RefuseName("DUPLICATE " + Shown(state_.inputFileName));
  }
  if (state_.outputToFile && toolkit::OutputExists(name) && upper.view() != "NUL" &&
      !state_.outputToPrinter) {
    session_.console.WriteLineEnd();
    session_.console.WriteLine("FILE " + Shown(name) + " ALREADY EXISTS");
    state_.outputMayReplace = toolkit::AskYesNoPlain(session_, "OVERWRITE", 'N');
    if (!state_.outputMayReplace) toolkit::EndProgram(ExitStatus::kNotDone);
  }
  if (state_.outputToPrinter && toolkit::PrinterNotReady(session_)) {
    session_.console.WriteLineEnd();
    toolkit::Beep(session_);
    session_.console.WriteLine("PRINTER NOT READY");
    toolkit::PressToContinue(session_);
  }
}

// The refusals of the checks: the message on a line of its own, a beep, the end of the run.
void Driver::RefuseName(const std::string& message) {
  session_.console.WriteLineEnd();
  session_.console.WriteLine(message);
  toolkit::Beep(session_);
  toolkit::EndProgram(ExitStatus::kNotDone);
}

void Driver::SetUpScreen() {
  if (!session_.console.EnterScreenMode()) toolkit::EndProgram(ExitStatus::kNotDone);
  toolkit::SetUpScreen(session_, kIdentity);
}

// The heap line only when the storage is short.
void Driver::ReserveBlocks() {
  toolkit::CheckFreeBlock(session_, toolkit::LargestFreeBlock(host_), kBlocksSize,
                          toolkit::HeapLine::kWhenShort);
  toolkit::ReserveBlocks(storage_.InOrder());
}

void Driver::OpenInput() {
  platform::OpenedInput opened = platform::OpenForReading(state_.inputFileName.view());
  if (!opened.file) toolkit::StopOnIoError(session_, "OPEN", state_.inputFileName, opened.error);
  state_.inputFile = std::move(opened.file);
}

// Both matrices, with the pauses between them on the screen; the input is closed after them.
void Driver::ReadMatrices() {
  toolkit::RowSource source;
  source.file = state_.inputFile ? &*state_.inputFile : nullptr;
  source.fileName = toolkit::DisplayName(state_.inputFileName);
  source.recall = storage_.rowRecall.get();
  MatrixReader reader{session_,
                      MatrixRowProfile(),
                      source,
                      *storage_.itemTable,
                      *storage_.rowValues,
                      toolkit::RowBuffer{}};

  state_.readFailed = ReadMatrix(reader, *storage_.a) == MatrixReadStatus::kFailed;
  CheckMatrixRead(*storage_.a, "NO MATRIX ");
  if (!state_.outputToFile) WaitForEnter();

  state_.readFailed = ReadMatrix(reader, *storage_.b) == MatrixReadStatus::kFailed;
  CheckMatrixRead(*storage_.b, "NO SECOND MATRIX ");
  PauseOnScreen();

  if (state_.inputFromFile) {
    source.file = nullptr;
    state_.inputFile.reset();
  }
}

// The message of an empty matrix, then the stop when the read failed or found no row.
void Driver::CheckMatrixRead(const MatrixBlock& m, std::string_view noMatrix) {
  // The text passed in ends with a blank, so file input gives "NO MATRIX IN FILE " and the name. A
  // read that failed after some rows gets no message here but still stops below.
  if (m.rows == 0) {
    toolkit::Beep(session_);
    session_.console.Write(noMatrix);
    if (state_.inputFromFile) {
      session_.console.Write("IN FILE ");
      session_.console.Write(toolkit::DisplayName(state_.inputFileName));
    }
    session_.console.WriteLineEnd();
  }
  if (state_.readFailed || m.rows == 0) StopAfterFailedRead();
}

void Driver::StopAfterFailedRead() {
  if (state_.inputFromFile) state_.inputFile.reset();
  toolkit::EndProgram(ExitStatus::kNotDone);
}

void Driver::WaitForEnter() {
  toolkit::FlushKeyboard(session_);
  toolkit::PausePlain(session_, std::string("TO CONTINUE: PRESS ") + toolkit::kEnterKeyPicture);
}

// A failed creation sends everything to the screen from here on.
void Driver::CreateOutput() {
  state_.outputFile =
      platform::OpenForWriting(state_.outputFileName.view(), session_.console, session_.printer,
                               state_.outputMayReplace,
                               toolkit::PrintJobLabelOf("praxen", state_.inputFileName))
          .file;
  if (state_.outputFile) return;
  toolkit::Beep(session_);
  session_.console.WriteLine("I/O ERROR IN WRITING TO " + Shown(state_.outputFileName));
  toolkit::PressToContinue(session_);
  state_.outputToFile = false;
  state_.outputCreateFailed = true;
}

// Both matrices, then the product or the reason it is not listed (the job not done).
ExitStatus Driver::ListAll() {
  toolkit::OutputTarget target(session_, state_.outputToFile ? state_.outputFile.get() : nullptr,
                               state_.outputFileName);
  ListMatrix(target, storage_.a->rows, storage_.a->columns, storage_.a->elements);
  target.CheckWrites();
  PauseOnScreen();
  ListMatrix(target, storage_.b->rows, storage_.b->columns, storage_.b->elements);
  target.CheckWrites();
  PauseOnScreen();

  if (storage_.a->columns != storage_.b->rows) {
    toolkit::Beep(session_);
    // "MATRIXES", as in the help texts: the program's own messages, kept character for
    // character because users and scripts match them.
    session_.console.WriteLine("INCOMPATIBLE DIMENSIONS, THE MATRIXES CANNOT BE MULTIPLIED");
    return ExitStatus::kNotDone;
  }
  if (!MultiplyMatrices(*storage_.a, *storage_.b, *storage_.p)) {
    toolkit::Beep(session_);
    session_.console.WriteLine("ARITHMETIC OVERFLOW, THE PRODUCT CANNOT BE COMPUTED");
    return ExitStatus::kNotDone;
  }
  ListMatrix(target, storage_.p->rows, storage_.p->columns, storage_.p->elements);
  target.CheckWrites();
  return ExitStatus::kDone;
}

void Driver::PauseOnScreen() {
  if (!state_.outputToFile) toolkit::PressToContinue(session_);
}

void Driver::CloseOutput() {
  toolkit::CloseOutput(session_, state_.outputFileName, std::move(state_.outputFile));
  session_.console.WriteLine("FILE " + Shown(state_.outputFileName) + " READY");
}

ExitStatus RunPraxen(platform::Host& host, const std::vector<std::string>& args) {
  Driver driver(host);
  return driver.Run(args);
}

}  // namespace matrix
