#include "toolkit/directory_browser.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/code_page.h"
#include "platform/directory.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr std::size_t kFieldWidth = 15;
constexpr std::size_t kFieldsPerRow = 5;  // 75 columns: a row never passes column 80
constexpr std::size_t kRowWidth = 80;

// An entry's name directly followed by its marks. A name too long for a row with its marks is
// cut so that the marks end at column 80, its last character shown being "~".
std::string EntryText(const platform::DirectoryEntry& entry) {
  std::string marks;
  if (entry.directory) marks += 'd';
  if (entry.hidden) marks += 'h';
  if (entry.readOnly) marks += 'r';
  std::string name = entry.name;
  if (name.size() + marks.size() > kRowWidth) {
    name.resize(kRowWidth - marks.size());
    name.back() = '~';
  }
  return name + marks;
}

// The volume line of a drive. File systems here carry no volume label, so there is no volume
// line (and no legend).
void ShowVolume(Session& /*session*/, char /*drive*/) {}

}  // namespace

CountedString AskMask(Session& session, int normalColor, int normalBackground, int hintColor,
                      int hintBackground) {
  platform::Console& console = session.console;
  console.Write("Enter a directory mask, e.g. *.* (");
  console.SetTextColor(hintColor);
  console.SetTextBackground(hintBackground);
  console.Write("Enter 0 ");
  console.SetTextColor(normalColor);
  console.SetTextBackground(normalBackground);
  console.Write("to exit directory)");
  console.WriteLineEnd();
  console.Write("? ");
  // The letter case stays: names here are case-sensitive, and the directory typed is looked up
  // with its own spelling first.
  return SqueezeBlanks(ReadPlainLine(session));
}

MaskParts SplitMask(const CountedString& mask) {
  platform::SplitMaskResult split = platform::SplitMaskPath(mask.view());
  return {platform::FoundDirectory(split.directory), std::move(split.pattern)};
}

void ListDirectory(Session& session, std::string_view directoryPath, std::string_view pattern,
                   std::int16_t pauseInterval) {
  platform::Console& console = session.console;
  std::int32_t entries = 0, files = 0, directories = 0;
  std::size_t fieldsInRow = 0;
  auto endRow = [&] {
    if (fieldsInRow > 0) console.WriteLineEnd();
    fieldsInRow = 0;
  };

  platform::DirectorySearch search(directoryPath, pattern);
  platform::DirectoryEntry entry;
  while (search.Next(entry)) {
    ++(entry.directory ? directories : files);
    std::string text = EntryText(entry);
    // One field of 15 columns, filled exactly by a text of 15; a longer text takes as many whole
    // fields as it needs, so that the columns stay aligned; one that does not fit behind the
    // fields of the row starts the next one.
    const std::size_t fields =
        std::max<std::size_t>(1, (text.size() + kFieldWidth - 1) / kFieldWidth);
    if (fieldsInRow + fields > kFieldsPerRow) endRow();
    if (fields <= kFieldsPerRow) text.resize(fields * kFieldWidth, ' ');
    console.Write(text);
    if (text.size() == kRowWidth) {
      // The row is full to column 80: the screen has gone on to the next row; a console whose
      // rows are whole lines (stream mode) is given the line end.
      if (console.Column() != 1) console.WriteLineEnd();
      fieldsInRow = 0;
    } else {
      fieldsInRow += fields;
      if (fieldsInRow >= kFieldsPerRow) endRow();
    }
    ++entries;
    if (pauseInterval > 0 && entries % pauseInterval == 0) {
      endRow();
      PausePlain(session, "Return to continue ");
    }
  }
  endRow();

  console.Write(PadLeft(IntText(files), 4));
  console.Write(" files, ");
  console.Write(IntText(directories));
  console.Write(" directories");
  const platform::DiskSpace space = platform::SpaceOf(directoryPath);
  if (space.freeBytes != -1 && space.totalBytes != -1) {
    console.Write(", ");
    console.Write(IntText(space.freeBytes));
    console.Write(" bytes free of ");
    console.Write(IntText(space.totalBytes));
    console.Write(" on ");
    console.Write(space.mountPoint);
    console.Write(":");
  }
  console.WriteLineEnd();
}

void BrowseDirectory(Session& session, std::int16_t pauseInterval, int normalColor,
                     int normalBackground, int hintColor, int hintBackground) {
  for (;;) {
    const CountedString mask =
        AskMask(session, normalColor, normalBackground, hintColor, hintBackground);
    const auto [directoryPath, pattern] = SplitMask(mask);
    if (mask == CountedString("0")) return;
    ShowVolume(session, directoryPath.empty() ? '/' : directoryPath[0]);
    session.console.Write("Directory using mask ");
    session.console.Write(platform::DecodeTextToCp437(directoryPath));  // the host's bytes, shown
    session.console.Write(pattern);
    session.console.WriteLineEnd();
    ListDirectory(session, directoryPath, pattern, pauseInterval);
  }
}

}  // namespace toolkit
