#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/code_page.h"
#include "platform/devices.h"

namespace platform {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// "*" any run of characters, "?" exactly one, letter case ignored.
bool MatchesPart(std::string_view text, std::string_view pattern) {
  std::size_t t = 0, p = 0;
  std::size_t starPattern = std::string_view::npos, starText = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(text[t]))) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starText = t;
    } else if (starPattern != std::string_view::npos) {
      p = starPattern + 1;
      t = ++starText;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Name part and extension part, split at the last dot.
std::pair<std::string_view, std::string_view> NameAndExtension(std::string_view name) {
  if (IsDotEntry(name)) return {name, {}};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string_view WithoutDrive(std::string_view mask) {
  if (mask.size() >= 2 && mask[1] == ':' &&
      ((mask[0] >= 'A' && mask[0] <= 'Z') || (mask[0] >= 'a' && mask[0] <= 'z'))) {
    mask.remove_prefix(2);
  }
  return mask;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Below(const std::string& hostDirectory, std::string_view hostName) {
  std::string path = hostDirectory;
  if (path.empty() || path.back() != '/') path += '/';
  path += hostName;
  return path;
}

// The host path of the longest leading part of a full directory path (code page 437) that
// exists, each component found without regard to letter case (its exact spelling first).
// complete tells whether every component was found.
std::string ResolveDirectory(std::string_view directory, bool& complete) {
  std::vector<std::string> components;
  std::string part;
  for (char c : directory) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) components.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) components.push_back(part);

  std::string host = "/";
  complete = true;
  for (const std::string& component : components) {
    const std::string exact = Below(host, Cp437ToUtf8(component));
    if (IsDirectory(exact)) {
      host = exact;
      continue;
    }
    std::string found;
    if (DIR* dir = ::opendir(host.c_str())) {
      while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (IsDotEntry(name)) continue;
        if (!SameIgnoringCase(DecodeTextToCp437(name), component)) continue;
        const std::string candidate = Below(host, name);
        if (IsDirectory(candidate)) {
          found = candidate;
          break;
        }
      }
      ::closedir(dir);
    }
    if (found.empty()) {
      complete = false;
      return host;
    }
    host = found;
  }
  return host;
}

}  // namespace

SplitMaskResult SplitMaskPath(std::string_view mask) {
  SplitMaskResult result;
  if (WithoutDrive(mask).empty()) {
    result.directory = FullPathOf("");
    if (result.directory.empty() || result.directory.back() != '/') result.directory += '/';
    result.pattern = "*.*";
    return result;
  }
  const std::string full = FullPathOf(mask);
  const std::size_t slash = full.rfind('/');
  result.directory = full.substr(0, slash + 1);
  result.pattern = full.substr(slash + 1);
  if (result.pattern.empty()) result.pattern = "*.*";
  return result;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  const auto [namePart, extension] = NameAndExtension(name);
  const auto [namePattern, extensionPattern] = NameAndExtension(pattern);
  return MatchesPart(namePart, namePattern) && MatchesPart(extension, extensionPattern);
}

struct DirectorySearch::Handle {
  DIR* dir = nullptr;
  ~Handle() {
    if (dir != nullptr) ::closedir(dir);
  }
};

DirectorySearch::DirectorySearch(std::string_view directory, std::string_view pattern)
    : handle_(std::make_unique<Handle>()), pattern_(pattern) {
  bool complete = false;
  const std::string host = ResolveDirectory(directory, complete);
  if (complete) handle_->dir = ::opendir(host.c_str());
}

DirectorySearch::~DirectorySearch() = default;

bool DirectorySearch::Next(DirectoryEntry& entry) {
  DIR* dir = handle_->dir;
  if (dir == nullptr) return false;
  const int fd = ::dirfd(dir);
  auto describe = [&](const char* hostName, std::string name) {
    entry = DirectoryEntry{};
    entry.name = std::move(name);
    struct stat st {};
    entry.directory = ::fstatat(fd, hostName, &st, 0) == 0 && S_ISDIR(st.st_mode);
    entry.hidden = entry.name.size() > 0 && entry.name[0] == '.' && !IsDotEntry(entry.name);
    // Only a refusal counts: a dangling link is not "read-only".
    entry.readOnly = ::faccessat(fd, hostName, W_OK, 0) != 0 && (errno == EACCES || errno == EROFS);
  };
  // "." and ".." come first, as the system's search gives them in every subdirectory.
  while (dotEntriesGiven_ < 2) {
    const char* dot = dotEntriesGiven_ == 0 ? "." : "..";
    ++dotEntriesGiven_;
    if (MatchesPattern(dot, pattern_)) {
      describe(dot, dot);
      return true;
    }
  }
  while (const dirent* e = ::readdir(dir)) {
    if (IsDotEntry(e->d_name)) continue;
    std::string name = DecodeTextToCp437(e->d_name);
    if (!MatchesPattern(name, pattern_)) continue;
    describe(e->d_name, std::move(name));
    return true;
  }
  return false;
}

DiskSpace SpaceOf(std::string_view directory) {
  DiskSpace space;
  bool complete = false;
  std::string host = ResolveDirectory(directory, complete);
  if (char* real = ::realpath(host.c_str(), nullptr)) {
    host = real;
    std::free(real);
  }
  struct statvfs fs {};
  if (::statvfs(host.c_str(), &fs) != 0) return space;
  space.freeBytes = static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
  space.totalBytes = static_cast<std::int64_t>(fs.f_blocks) * static_cast<std::int64_t>(fs.f_frsize);

  // The mount point: the highest parent still on the same device.
  struct stat st {};
  std::string mount = host;
  if (::stat(host.c_str(), &st) == 0) {
    const dev_t device = st.st_dev;
    while (mount != "/") {
      std::size_t slash = mount.rfind('/');
      const std::string parent = slash == 0 ? "/" : mount.substr(0, slash);
      struct stat up {};
      if (::stat(parent.c_str(), &up) != 0 || up.st_dev != device) break;
      mount = parent;
    }
  }
  space.mountPoint = DecodeTextToCp437(mount);
  return space;
}

}  // namespace platform
