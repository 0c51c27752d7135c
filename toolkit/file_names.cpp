#include "toolkit/file_names.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/devices.h"
#include "toolkit/text.h"

namespace toolkit {

namespace {

// The characters a file name may hold. "/" separates directories on this host, so it is
// allowed beside "\".
bool AllowedInFileName(unsigned char c) {
  return c == 33 || (c >= 35 && c <= 41) || c == 45 || c == 46 || c == 47 || (c >= 48 && c <= 58) ||
         (c >= 64 && c <= 90) || c == 92 || (c >= 95 && c <= 123) || c == 125 || c == 126 ||
         (c >= 128 && c <= 254);
}

constexpr std::size_t kMaxComponentBytes = 255;

bool IsPathBreak(unsigned char c) { return c == '\\' || c == '/' || c == ':'; }

void Refuse(Session& session, std::string_view message) { session.console.WriteLine(message); }

}  // namespace

std::optional<std::string> FileNameRefusal(const CountedString& name) {
  // Positions count from 1, 0 meaning none: s is the last separator, d the last "." behind it.
  const std::size_t n = name.size();
  std::size_t s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (IsPathBreak(name[i])) s = i + 1;
  }
  if (n == s) {
    return "NO FILENAME";
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!AllowedInFileName(name[i])) {
      std::string message = "CHARACTER ";
      message += static_cast<char>(name[i]);
      message += " NOT ALLOWED IN FILENAME ";
      message += name.str();
      return message;
    }
  }
  // The host takes a component of up to 255 bytes, with any extension; the component is
  // measured as the host spells it.
  if (platform::Cp437ToUtf8(name.view().substr(s)).size() > kMaxComponentBytes) {
    return "FILENAME " + name.str() + " TOO LONG";
  }
  if (name.view() == "." || name.view() == ".." || LowerCaseAscii(name).view() == "clock$") {
    return "FILENAME " + name.str() + " ILLEGAL";
  }
  return std::nullopt;
}

bool CheckFileName(Session& session, const CountedString& name) {
  const std::optional<std::string> refusal = FileNameRefusal(name);
  if (refusal) Refuse(session, *refusal);
  return !refusal;
}

bool FileExists(const CountedString& name) { return platform::CanOpenForReading(name.view()); }

bool IsDeviceName(const CountedString& name) { return platform::IsDeviceName(name.view()); }

bool IsConsole(const CountedString& name) { return LowerCaseAscii(name).view() == "con"; }

bool IsPrinterName(const CountedString& name) { return UpperCaseAscii(name).view() == "PRN"; }

bool PrinterNotReady(Session& session) {
  session.printer.Wait(1000);
  const int status = session.printer.StatusByte();
  const bool notBusy = (status & 0x80) != 0;
  const bool selected = (status & 0x10) != 0;
  const bool ioError = (status & 0x08) != 0;
  return (selected || ioError) && !notBusy;
}

CountedString FullPath(const CountedString& name) {
  std::string full = platform::HostFullPath(name.view());
  // A full path cut to 255 characters would name another file; the name as typed still names
  // the right one from the current directory.
  if (full.size() > CountedString::kMaxLength) return name;
  return CountedString(full);
}

std::optional<CountedString> HostName(std::string_view bytes) {
  if (bytes.size() > CountedString::kMaxLength) return std::nullopt;
  return CountedString(bytes);
}

std::optional<CountedString> HostNameOfTyped(const CountedString& typed) {
  return HostName(platform::Cp437ToUtf8(typed.view()));
}

CountedString DisplayName(const CountedString& name) {
  return CountedString(platform::DecodeTextToCp437(name.view()));
}

bool OutputExists(const CountedString& name) {
  if (IsDeviceName(name)) return FileExists(name);
  return platform::EntryExists(name.view());
}

bool SameFile(const CountedString& input, const CountedString& output) {
  if (IsDeviceName(input) || IsDeviceName(output)) {
    return UpperCaseAscii(input) == UpperCaseAscii(output);
  }
  return platform::SameFile(input.view(), output.view());
}

}  // namespace toolkit
