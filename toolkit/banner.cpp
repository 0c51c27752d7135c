#include "toolkit/banner.h"

#include <string>

namespace toolkit {

namespace {

constexpr char kAuthor[] = "the zolta developers";
constexpr char kCreditsLead[] = "  written by ";
constexpr char kAddress[] = "The zolta and praxen project - console tools for linear algebra";
constexpr int kDateColumns = 13;      // the date ends this many columns behind the address
constexpr char kDoubleRule = '\xCD';  // code page 437: double horizontal line

}  // namespace

CountedString AuthorName() { return CountedString(kAuthor); }

void ShowBanner(Session& session, const CountedString& title, const CountedString& version,
                const CountedString& releaseDate) {
  platform::Console& console = session.console;
  console.Write(title);
  console.Write(", Ver ");
  console.Write(version);
  console.Write(kCreditsLead);
  console.Write(AuthorName());
  console.WriteLineEnd();

  console.Write(kAddress);
  const int gap = kDateColumns - static_cast<int>(releaseDate.size());
  if (gap > 0) console.Write(std::string(static_cast<std::size_t>(gap), ' '));
  console.Write(releaseDate);
  console.WriteLineEnd();

  // 80 characters fill the row; the screen itself moves on to the next row, a console whose
  // rows are whole lines (stream mode) is given the line end.
  console.Write(std::string(platform::kScreenColumns, kDoubleRule));
  if (console.Column() != 1) console.WriteLineEnd();
}

}  // namespace toolkit
