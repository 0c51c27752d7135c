// Arbitrary bytes through the row reader, as an input file or as typed keys, under either
// program's profile. A row is never empty, never over the combined limit, holds no comment and no
// continuation mark, and the buffer behind it is blank. Keyboard reading ends only with the end of
// the keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "matrix/matrix_reader.h"
#include "platform/clock.h"
#include "platform/text_file.h"
#include "solver/equation_parser.h"
#include "tests/support/file_printer.h"
#include "tests/support/screen_model.h"
#include "toolkit/row_reader.h"
#include "toolkit/session.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "row_reader_fuzz: %s\n", what);
  std::abort();
}

void CheckRow(const toolkit::RowReaderProfile& profile, const toolkit::RowBuffer& row,
              std::int16_t length) {
  if (length < 1 || length > profile.capacity - 1) Fail("row length out of range");
  for (int i = 1; i <= length; ++i) {
    const unsigned char c = row.At(i);
    if (c == '!') Fail("comment left in a row");
    if (c == '&' || c == '*') Fail("continuation mark left in a row");
    if (profile.dropAllBlanks && c <= 32) Fail("blank left in a zolta row");
    if (c >= 'a' && c <= 'z') Fail("lower-case letter left in a row");
  }
  for (std::size_t i = static_cast<std::size_t>(length) + 1; i < row.chars.size(); ++i) {
    if (row.chars[i] != ' ') Fail("buffer not blank behind the row");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool zolta = (data[0] & 1) != 0;
  const bool fromFile = (data[0] & 2) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  platform::ScreenModel screen(fromFile ? std::string() : std::string(bytes));
  platform::SystemClock clock;
  platform::FilePrinter printer(0x90, "/dev/null");
  toolkit::Session session{screen, clock, printer, {}};
  auto help = [](toolkit::Session& s) {
    s.console.Write("HELP");
    s.console.WriteLineEnd();
  };
  const toolkit::RowReaderProfile profile =
      zolta ? solver::ZoltaRowProfile(help) : matrix::PraxenRowProfile(help);

  toolkit::RowRecall recall{};
  platform::TextInput file = platform::TextInput::FromBytes(fromFile ? bytes : std::string_view());
  toolkit::RowSource source;
  source.file = fromFile ? &file : nullptr;
  source.fileName = "in.dat";
  source.recall = &recall;
  toolkit::RowBuffer row;

  try {
    // Each call takes at least one line (a keyboard restart at least one key), so the
    // number of calls is bounded by the input.
    for (std::int16_t n = 1; n <= 1000; ++n) {
      const toolkit::SourceRow read = toolkit::ReadSourceRow(session, profile, source, n, row);
      if (read.header && (!profile.captureHeader || n != 1)) Fail("a header not asked for");
      if (read.status == toolkit::RowStatus::kFailed && !fromFile) Fail("keyboard input failed");
      if (read.status != toolkit::RowStatus::kRow) {
        if (read.length != 0) Fail("a length without a row");
        return 0;
      }
      CheckRow(profile, row, read.length);
    }
    if (size > 1000) return 0;
    Fail("more rows than the input can hold");
  } catch (const toolkit::ProgramExit& exit) {
    if (fromFile) Fail("the run ended during file input");
    // The keys end (or an abort is confirmed): the run ends as not done.
    if (exit.exitCode != 1) Fail("an exit status other than 1 at the end of the keys");
  }
  return 0;
}
