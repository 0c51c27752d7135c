#include "toolkit/directory_browser.h"

#include <string>

#include "platform/directory.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr int kFieldWidth = 15;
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

void SplitMask(const CountedString& mask, CountedString& directoryPath, CountedString& pattern) {
  const platform::SplitMaskResult split = platform::SplitMaskPath(mask.view());
  directoryPath = CountedString(split.directory);
  pattern = CountedString(split.pattern);
}

void ShowVolume(Session& /*session*/, char /*drive*/) {
  // File systems here carry no volume label, so there is no volume line (and no legend).
}

void ListDirectory(Session& session, const CountedString& directoryPath,
                   const CountedString& pattern, std::int16_t pauseInterval) {
  platform::Console& console = session.console;
  std::int32_t entries = 0, files = 0, directories = 0;

  platform::DirectorySearch search(directoryPath.view(), pattern.view());
  platform::DirectoryEntry entry;
  while (search.Next(entry)) {
    std::string marks;
    if (entry.directory) {
      marks += 'd';
      ++directories;
    } else {
      ++files;
    }
    if (entry.hidden) marks += 'h';
    if (entry.readOnly) marks += 'r';
    console.Write(PadRight(CountedString(entry.name + marks), kFieldWidth));
    ++entries;
    if (entries % kFieldsPerRow == 0) console.WriteLineEnd();
    if (pauseInterval > 0 && entries % pauseInterval == 0) {
      console.Write("Return to continue ");
      ReadPlainLine(session);
    }
  }
  if (entries % kFieldsPerRow != 0) console.WriteLineEnd();

  console.Write(PadLeft(IntText(files), 4));
  console.Write(" files, ");
  console.Write(IntText(directories));
  console.Write(" directories");
  const platform::DiskSpace space = platform::SpaceOf(directoryPath.view());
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
    CountedString directoryPath, pattern;
    SplitMask(mask, directoryPath, pattern);
    if (mask == CountedString("0")) return;
    ShowVolume(session, directoryPath.empty() ? '/' : static_cast<char>(directoryPath[0]));
    session.console.Write("Directory using mask ");
    session.console.Write(directoryPath);
    session.console.Write(pattern);
    session.console.WriteLineEnd();
    ListDirectory(session, directoryPath, pattern, pauseInterval);
  }
}

}  // namespace toolkit
