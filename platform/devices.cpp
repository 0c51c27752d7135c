#include "platform/devices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/text_output_fd.h"

namespace platform {

namespace {

struct DeviceEntry {
  std::string_view name;
  DeviceKind kind;
  const char* hostPath;  // for a printer: its spooler destination
};

constexpr std::array<DeviceEntry, 12> kDevices{{
    {"CON", DeviceKind::kConsole, ""},
    {"PRN", DeviceKind::kPrinter, ""},
    {"NUL", DeviceKind::kNull, "/dev/null"},
    {"LPT1", DeviceKind::kPrinter, ""},
    {"LPT2", DeviceKind::kPrinter, "LPT2"},
    {"LPT3", DeviceKind::kPrinter, "LPT3"},
    {"COM1", DeviceKind::kPort, "/dev/ttyS0"},
    {"COM2", DeviceKind::kPort, "/dev/ttyS1"},
    {"COM3", DeviceKind::kPort, "/dev/ttyS2"},
    {"COM4", DeviceKind::kPort, "/dev/ttyS3"},
    {"AUX", DeviceKind::kPort, "/dev/ttyS0"},
    {"CLOCK$", DeviceKind::kClock, ""},
}};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameUpperCase(std::string_view name, std::string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (UpperAscii(name[i]) != upper[i]) return false;
  }
  return true;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The name without a drive prefix "X:" (the host has one tree).
std::string_view WithoutDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  return name;
}

// The current directory; none when it has been removed or cannot be named.
std::optional<std::string> CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

bool CanOpen(const std::string& hostPath, int access) {
  // Closed at once: it need not be made blocking again.
  int fd = ::open(hostPath.c_str(), access | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return ok;
}

class ConsoleTextOutput final : public TextOutput {
 public:
  explicit ConsoleTextOutput(Console& console) : console_(console) {}
  void Write(std::string_view cp437) override { console_.Write(cp437); }
  void WriteLineEnd() override { console_.WriteLineEnd(); }
  bool Failed() override { return false; }
  IoError LastError() const override { return {}; }
  bool Close() override { return true; }

 private:
  Console& console_;
};

}  // namespace

bool IsDeviceName(std::string_view name) {
  for (const DeviceEntry& entry : kDevices) {
    if (SameUpperCase(name, entry.name)) return true;
  }
  return false;
}

std::optional<Device> FindDevice(std::string_view name) {
  for (const DeviceEntry& entry : kDevices) {
    if (SameUpperCase(name, entry.name)) {
      if (entry.kind == DeviceKind::kPrinter) return Device{entry.kind, "", entry.hostPath};
      return Device{entry.kind, entry.hostPath};
    }
  }
  return std::nullopt;
}

namespace {

// The absolute path of a name, the current directory joined as its bytes.
std::string NormalisedPath(std::string_view name) {
  name = WithoutDrive(name);
  std::string whole;
  bool absolute = true;
  if (name.empty() || !IsSeparator(name.front())) {
    if (auto cwd = CurrentDirectory()) {
      whole = *cwd + '/';
    } else {
      absolute = false;  // without a current directory the name stays relative to it
    }
  }
  whole += name;

  std::vector<std::string> parts;
  std::string part;
  auto finishPart = [&] {
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (char c : whole) {
    if (IsSeparator(c)) {
      finishPart();
    } else {
      part += c;
    }
  }
  finishPart();

  std::string result;
  for (const std::string& p : parts) result += (absolute || !result.empty() ? "/" : "") + p;
  if (result.empty()) return absolute ? "/" : ".";
  if (!name.empty() && IsSeparator(name.back())) result += '/';
  return result;
}

}  // namespace

std::string HostFullPath(std::string_view name) { return NormalisedPath(name); }

std::string HostPathOf(std::string_view name) {
  // The host cannot name a file with a NUL in it; cut there it would name another file.
  if (name.find('\0') != std::string_view::npos) return {};
  std::string path(WithoutDrive(name));
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

bool EntryExists(std::string_view name) {
  std::string path = HostPathOf(name);
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

bool SameFile(std::string_view a, std::string_view b) {
  const std::string pathA = HostPathOf(a);
  const std::string pathB = HostPathOf(b);
  struct stat stA {
  }, stB{};
  if (!pathA.empty() && !pathB.empty() && ::stat(pathA.c_str(), &stA) == 0 &&
      ::stat(pathB.c_str(), &stB) == 0) {
    return stA.st_dev == stB.st_dev && stA.st_ino == stB.st_ino;
  }
  return HostFullPath(a) == HostFullPath(b);
}

bool CanOpenForReading(std::string_view name) {
  if (auto device = FindDevice(name)) {
    switch (device->kind) {
      case DeviceKind::kConsole:
        return true;
      case DeviceKind::kNull:
      case DeviceKind::kPort:
        return CanOpen(device->hostPath, O_RDONLY);
      case DeviceKind::kPrinter:
        // The default destination takes any job (its readiness is asked apart); a named one
        // must exist.
        return device->destination.empty() || SpoolerHasDestination(device->destination);
      case DeviceKind::kClock:
        return false;
    }
  }
  std::string path = HostPathOf(name);
  if (path.empty()) return false;
  return CanOpen(path, O_RDONLY);
}

OpenedInput OpenForReading(std::string_view name) {
  if (auto device = FindDevice(name)) {
    switch (device->kind) {
      case DeviceKind::kNull:
        return {TextInput::FromBytes({}), {}};
      case DeviceKind::kClock:
        return {std::nullopt, {ENODEV}};
      default:
        // A keyboard, a printer or a port has no end to read a whole text up to.
        return {std::nullopt, {EINVAL}};
    }
  }
  std::string path = HostPathOf(name);
  if (path.empty()) {
    return {std::nullopt, {ENOENT}};
  }
  return TextInput::Open(path);
}

OpenedOutput OpenForWriting(std::string_view name, Console& console, Printer& printer,
                            bool mayReplace, const PrintJobLabel& job) {
  if (auto device = FindDevice(name)) {
    switch (device->kind) {
      case DeviceKind::kConsole:
        return {std::make_unique<ConsoleTextOutput>(console), {}};
      case DeviceKind::kPrinter: {
        PrintJobLabel label = job;
        label.destination = device->destination;
        return printer.OpenJob(label);
      }
      case DeviceKind::kClock:
        return {nullptr, {ENODEV}};
      case DeviceKind::kNull:
      case DeviceKind::kPort: {
        int fd = OpenWithoutWaiting(device->hostPath, O_WRONLY);  // never creates a file in /dev
        if (fd < 0) {
          return {nullptr, {errno}};
        }
        return {std::make_unique<FdTextOutput>(fd), {}};
      }
    }
  }
  std::string path = HostPathOf(name);
  if (path.empty()) {
    return {nullptr, {ENOENT}};
  }
  return CreateOutputFile(path, mayReplace);
}

}  // namespace platform
