#include "matrix/matrix_reader.h"

#include <algorithm>
#include <string>
#include <utility>

#include "matrix/help_texts.h"
#include "matrix/number_syntax.h"
#include "toolkit/counted_string.h"
#include "toolkit/line_editor.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace matrix {
namespace {

using toolkit::CountedString;
using toolkit::Session;

// Blank and comma are the only separators. No character above the comma is one, so a single
// comparison settles digits, points, "-" and letters.
bool IsSeparator(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code <= ',' && (code == ' ' || code == ',');
}

}  // namespace

toolkit::RowReaderProfile PraxenRowProfile(std::function<void(Session&)> helpRoutine) {
  return toolkit::RowReaderProfile{
      .capacity = kRowCapacity,
      .dropAllBlanks = false,
      .nordicLetters = false,
      .jointText = ",",
      .captureHeader = false,
      .helpRoutine = std::move(helpRoutine),
      .helpRestartsRow = false,
      .beepOnFileErrors = true,
  };
}

toolkit::RowReaderProfile MatrixRowProfile() { return PraxenRowProfile(ShowMatrixHelp); }

SplitRow SplitItems(Session& session, std::string_view combinedRow, ItemTable& items) {
  // The copy with the end marker: a blank, so that the scan of an item stops there at the
  // latest and needs no test of the end for each character.
  if (combinedRow.size() >= items.row.size()) ReportProgramFailure(session);
  char* const begin = items.row.data();
  char* const end = std::copy(combinedRow.begin(), combinedRow.end(), begin);
  *end = ' ';
  int itemCount = 0;
  const char* p = begin;
  while (true) {
    while (p != end && IsSeparator(*p)) ++p;
    if (p == end) return {SplitStatus::kSplit, itemCount};
    if (itemCount == kMaxItems) {
      session.console.WriteLine("OVER " + toolkit::IntText(kMaxItems).str() + " ITEMS ON A ROW");
      return {SplitStatus::kTooManyItems, itemCount};
    }
    const char* const start = p;
    while (!IsSeparator(*p)) ++p;
    const auto length = std::min(static_cast<std::size_t>(p - start), CountedString::kMaxLength);
    items[static_cast<std::size_t>(itemCount)] = std::string_view(start, length);
    ++itemCount;
    if (p == end) return {SplitStatus::kSplit, itemCount};
    if (p > end) ReportProgramFailure(session);  // the scan passed the marker
  }
}

bool ConvertItems(Session& session, int itemCount, const ItemTable& items, RowValues& values) {
  for (int k = 0; k < itemCount; ++k) {
    // An item that begins with "." is read and shown with a "0" in front.
    const std::string_view text = items[static_cast<std::size_t>(k)];
    char withZero[CountedString::kMaxLength + 1];
    std::string_view item = text;
    if (!text.empty() && text[0] == '.') {
      // An item holds at most 255 characters, so that with its "0" it fits the buffer.
      const std::string_view kept = text.substr(0, CountedString::kMaxLength);
      withZero[0] = '0';
      std::copy(kept.begin(), kept.end(), withZero + 1);
      item = std::string_view(withZero, kept.size() + 1);
    }
    const ItemConversion converted = ConvertNumber(item);
    if (converted.status == ItemStatus::kRefused) {
      session.console.WriteLine("ERROR IN VALUE");
      session.console.WriteLine(item);
      session.console.WriteLine(
          std::string(static_cast<std::size_t>(converted.errorPosition - 1), ' ') + "^");
      return false;
    }
    values[static_cast<std::size_t>(k)] = converted.value;
  }
  return true;
}

MatrixReadStatus ReadMatrix(MatrixReader& reader, MatrixBlock& m) {
  Session& session = reader.session;
  const bool inputFromFile = reader.source.FromFile();
  m.rows = 0;
  m.columns = 0;
  while (true) {
    const toolkit::SourceRow read = toolkit::ReadSourceRow(
        session, reader.profile, reader.source, static_cast<std::int16_t>(m.rows + 1), reader.row);
    if (read.status == toolkit::RowStatus::kEnd) return MatrixReadStatus::kRead;
    if (read.status == toolkit::RowStatus::kFailed) return MatrixReadStatus::kFailed;
    const std::int16_t length = read.length;

    const std::string_view combined =
        std::string_view(reader.row.chars).substr(1, static_cast<std::size_t>(length));
    const SplitRow split = SplitItems(session, combined, reader.items);
    if (split.status == SplitStatus::kTooManyItems) {
      if (!inputFromFile) continue;
      return MatrixReadStatus::kFailed;
    }
    const int itemCount = split.itemCount;
    if (!ConvertItems(session, itemCount, reader.items, reader.values)) {
      toolkit::Beep(session);
      if (!inputFromFile) continue;
      return MatrixReadStatus::kFailed;
    }
    if (m.rows == 0) m.columns = static_cast<std::int16_t>(itemCount);
    if (m.rows == kMaxRows) {
      session.console.WriteLine("MAXIMUM NUMBER " + toolkit::IntText(kMaxRows).str() +
                                " OF ROWS EXCEEDED");
      toolkit::Beep(session);
      return MatrixReadStatus::kFailed;
    }
    if (itemCount != m.columns) {
      toolkit::Beep(session);
      session.console.WriteLine("EXACTLY " + toolkit::IntText(m.columns).str() +
                                " ELEMENTS EXPECTED ON ROW " + toolkit::IntText(m.rows + 1).str());
      if (!inputFromFile) continue;
      return MatrixReadStatus::kFailed;
    }
    ++m.rows;
    for (int j = 1; j <= itemCount; ++j) {
      m.elements.At(m.rows, j) = reader.values[static_cast<std::size_t>(j - 1)];
    }
  }
}

void ReportProgramFailure(Session& session) {
  session.console.WriteLine("PROGRAM FAILURE");
  session.console.WriteLine("PLEASE DOCUMENT THE DETAILS AND NOTIFY THE AUTHOR");
  // The input file is closed when the run's state is dropped.
  toolkit::Beep(session);
  toolkit::EndProgram(platform::ExitStatus::kInternalError);
}

}  // namespace matrix
