#include "toolkit/directory_browser.h"

#include <string>
#include <utility>

#include "platform/directory.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr std::size_t kFieldWidth = 15;
constexpr int kFieldsPerRow = 5;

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
  return UpperCaseAscii(SqueezeBlanks(ReadPlainLine(session)));
}

void SplitMask(const CountedString& mask, std::string& directoryPath, std::string& pattern) {
  platform::SplitMaskResult split = platform::SplitMaskPath(mask.view());
  directoryPath = std::move(split.directory);
  pattern = std::move(split.pattern);
}

void ShowVolume(Session& /*session*/, char /*drive*/) {
  // File systems here carry no volume label, so there is no volume line (and no legend).
}

void ListDirectory(Session& session, std::string_view directoryPath, std::string_view pattern,
                   std::int16_t pauseInterval) {
  platform::Console& console = session.console;
  std::int32_t entries = 0, files = 0, directories = 0;

  platform::DirectorySearch search(directoryPath, pattern);
  platform::DirectoryEntry entry;
  while (search.Next(entry)) {
    // The name whole, as on disk, even where it is longer than a field (or 255 characters).
    std::string field = entry.name;
    if (entry.directory) {
      field += 'd';
      ++directories;
    } else {
      ++files;
    }
    if (entry.hidden) field += 'h';
    if (entry.readOnly) field += 'r';
    if (field.size() < kFieldWidth) field.append(kFieldWidth - field.size(), ' ');
    console.Write(field);
    ++entries;
    if (entries % kFieldsPerRow == 0) console.WriteLineEnd();
    if (pauseInterval > 0 && entries % pauseInterval == 0) {
      PausePlain(session, "Return to continue ");
    }
  }
  if (entries % kFieldsPerRow != 0) console.WriteLineEnd();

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
    std::string directoryPath, pattern;
    SplitMask(mask, directoryPath, pattern);
    if (mask == CountedString("0")) return;
    ShowVolume(session, directoryPath.empty() ? '/' : directoryPath[0]);
    session.console.Write("Directory using mask ");
    session.console.Write(directoryPath);
    session.console.Write(pattern);
    session.console.WriteLineEnd();
    ListDirectory(session, directoryPath, pattern, pauseInterval);
  }
}

}  // namespace toolkit
