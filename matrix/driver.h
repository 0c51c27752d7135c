// The main routine of praxen: command line, name checks, screen and storage, the two matrices,
// the listings and the product, and the end of the run.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "matrix/matrix_reader.h"
#include "platform/host.h"
#include "platform/text_file.h"
#include "toolkit/counted_string.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"

namespace matrix {

inline constexpr std::int64_t kBlocksSize = 22920;  // the six blocks together
inline constexpr std::int64_t kHeapReserve = 8096;  // kept free beyond them

struct RunState {
  // The host's bytes: a device name as given, or a file's full path (shown with DisplayName).
  toolkit::CountedString inputFileName{"CON"};
  toolkit::CountedString outputFileName{"CON"};
  bool inputFromFile = false;
  bool outputToFile = false;
  bool outputToPrinter = false;
  bool readFailed = false;
  bool overwriteAnswer = false;  // also: the output may replace what has its name
  std::optional<platform::TextInput> inputFile;
  std::unique_ptr<platform::TextOutput> outputFile;

  // The storage blocks, reserved once after the screen is set up.
  std::unique_ptr<MatrixBlock> a, b, p;
  std::unique_ptr<ItemTable> itemTable;
  std::unique_ptr<RowValues> rowValues;
  std::unique_ptr<toolkit::RowRecall> rowRecall;
};

// The input and output names from the arguments, as the host's bytes. "?" alone shows the
// information screen and three or more arguments the usage lines; both end the run, as does a
// name longer than a text holds (refused as not acceptable).
void ReadCommandLine(toolkit::Session& session, const std::vector<std::string>& args,
                     toolkit::CountedString& inputName, toolkit::CountedString& outputName);
void ShowUsage(toolkit::Session& session);
[[noreturn]] void ShowInformation(toolkit::Session& session);
void ShowHelpHint(toolkit::Session& session);

// The checks of the names, before the screen is set up; they end the run on a refusal.
void CheckInputFile(toolkit::Session& session, RunState& state);
void CheckOutputFile(toolkit::Session& session, RunState& state);

// Reserves the six blocks when the largest free block leaves 8096 bytes beyond them; otherwise
// "HEAP AVAILABLE: ..., REQUIRED: 22920", beep, "OUT OF MEMORY" and the end of the run.
void ReserveBlocks(toolkit::Session& session, RunState& state, std::int64_t largestFreeBlock);
void ReleaseBlocks(RunState& state);

[[noreturn]] void StopAfterFailedRead(RunState& state);
void WaitForEnter(toolkit::Session& session);

// The whole program on a host; args are the command-line arguments as the host gives them
// (UTF-8), without the program name. Returns the exit code of a normal end; the other ends
// throw toolkit::ProgramExit.
int RunPraxen(platform::Host& host, const std::vector<std::string>& args);

}  // namespace matrix
