// Shared pieces of the praxen tests: the expected banner, the stamp pattern, listing lines.
#pragma once

#include <regex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/code_page.h"
#include "tests/support/file_printer.h"
#include "tests/support/screen_model.h"
#include "tests/support/test_doubles.h"
#include "toolkit/banner.h"
#include "toolkit/session.h"

namespace praxen_test {

// The banner rows as stream mode prints them (UTF-8).
inline std::string Banner() {
  platform::ScreenModel screen;
  platform::SystemClock clock;
  platform::FilePrinter printer{0x90, "/dev/null"};
  toolkit::Session session{screen, clock, printer, toolkit::Real6()};
  toolkit::ShowBanner(session, "PRAXEN", "1.1", "24-Mar-90");
  return platform::Cp437ToUtf8(screen.Transcript());
}

// The end-of-run stamp replaced by "<STAMP>", so transcripts of real runs compare exactly.
inline std::string Normalize(const std::string& out) {
  static const std::regex stamp(
      R"( DATE: [A-Z][a-z]{2}-[0-9]{1,2}-[A-Za-z]+-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}   ELAPSED: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2})");
  return std::regex_replace(out, stamp, "<STAMP>");
}

inline const std::string kEnterKey = "«═╝";
inline const std::string kPause = "TO CONTINUE: PRESS «═╝\n";
inline const std::string kHelpHint =
    "┌──────────────────┐\n"
    "│ Enter ? for help │\n"
    "└──────────────────┘\n";

// A listing line of the given values, each " " and a 12-character field.
inline std::string Line(const std::vector<std::string>& fields) {
  std::string text;
  for (const std::string& f : fields)
    text += " " + std::string(12 - std::min<std::size_t>(12, f.size()), ' ') + f;
  return text + "\n";
}

// The listing lines of one row of n columns: "ROW i" above more than 6 columns, six to a line.
inline std::string ListedRow(int i, const std::vector<long long>& values) {
  std::string text = values.size() > 6 ? "ROW " + std::to_string(i) + "\n" : "";
  std::vector<std::string> fields;
  for (std::size_t j = 0; j < values.size(); ++j) {
    fields.push_back(std::to_string(values[j]) + ".0000");
    if (fields.size() == 6 || j + 1 == values.size()) {
      text += Line(fields);
      fields.clear();
    }
  }
  return text;
}

// The example of the information screen.
inline const std::string kExample =
    "!Exclamation marks can be used for optional comments\n"
    "100  20  !First row of the first matrix\n"
    " 80  10  !Second row of the first matrix\n"
    "END\n"
    " 40  15  18    !First row of the second matrix\n"
    " 11  22 102    !Second row of the second matrix\n"
    "END\n";

// The rows of the example file as the reader shows them.
inline const std::string kExampleRows =
    "ROW01>!Exclamation marks can be used for optional comments\n"
    "ROW01>100  20  !First row of the first matrix\n"
    "ROW02> 80  10  !Second row of the first matrix\n"
    "ROW03>END\n";
inline const std::string kExampleSecondRows =
    "ROW01> 40  15  18    !First row of the second matrix\n"
    "ROW02> 11  22 102    !Second row of the second matrix\n"
    "ROW03>END\n";

inline const std::string kExampleListing =
    Line({"100.0000", "20.0000"}) + Line({"80.0000", "10.0000"}) +
    Line({"40.0000", "15.0000", "18.0000"}) + Line({"11.0000", "22.0000", "102.0000"}) +
    Line({"4220.0000", "1940.0000", "3840.0000"}) + Line({"3310.0000", "1420.0000", "2460.0000"});

// A fixed clock for in-process runs.
using testing_support::FixedClock;

}  // namespace praxen_test
