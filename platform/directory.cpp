#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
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
    if (p < pattern.size() &&
        (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(text[t]))) {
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

// The longest leading part of a full directory path (the host's bytes) that exists: each component
// with the spelling typed when that exists, otherwise the first entry in byte order that differs
// from it only in letter case. complete tells whether every component was found.
struct ResolvedDirectory {
  std::string hostPath;  // the host's path of the part found
  bool complete = true;
};

ResolvedDirectory ResolveDirectory(std::string_view directory) {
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

  ResolvedDirectory resolved{"/", true};
  for (const std::string& component : components) {
    const std::string exact = Below(resolved.hostPath, component);
    if (IsDirectory(exact)) {
      resolved.hostPath = exact;
      continue;
    }
    std::string found;
    if (DIR* dir = ::opendir(resolved.hostPath.c_str())) {
      while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (IsDotEntry(name)) continue;
        if (!found.empty() && name >= std::string_view(found)) continue;
        if (!SameIgnoringCase(name, component)) continue;
        if (IsDirectory(Below(resolved.hostPath, name))) found = name;
      }
      ::closedir(dir);
    }
    if (found.empty()) {
      resolved.complete = false;
      return resolved;
    }
    resolved.hostPath = Below(resolved.hostPath, found);
  }
  return resolved;
}

// Listing order: by name without regard to letter case ("." and ".." first, as the system's
// search gives them); names that differ in case only, in byte order.
bool ListedBefore(const DirectoryEntry& a, const DirectoryEntry& b) {
  const bool aDot = IsDotEntry(a.name), bDot = IsDotEntry(b.name);
  if (aDot != bDot) return aDot;
  const std::size_t common = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(UpperAscii(a.name[i]));
    const auto y = static_cast<unsigned char>(UpperAscii(b.name[i]));
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

}  // namespace

SplitMaskResult SplitMaskPath(std::string_view mask) {
  SplitMaskResult result;
  // The typed mask becomes the host's bytes once; the current directory in front is used as its
  // own bytes, so a folder whose name code page 437 cannot show is still the one listed.
  const std::string full = HostFullPath(Cp437ToUtf8(mask));
  if (WithoutDrive(mask).empty()) {
    result.directory = full;
    if (result.directory.empty() || result.directory.back() != '/') result.directory += '/';
    result.pattern = "*.*";
    return result;
  }
  const std::size_t slash = full.rfind('/');
  result.directory = full.substr(0, slash + 1);
  result.pattern = DecodeTextToCp437(full.substr(slash + 1));
  if (result.pattern.empty()) result.pattern = "*.*";
  return result;
}

std::string FoundDirectory(std::string_view directory) {
  const ResolvedDirectory resolved = ResolveDirectory(directory);
  if (!resolved.complete) return std::string(directory);
  std::string found = resolved.hostPath;
  if (found.back() != '/') found += '/';
  return found;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Both stand for every name here, with a dot or without (most names of this host have none).
  if (pattern == "*" || pattern == "*.*") return true;
  const auto [namePart, extension] = NameAndExtension(name);
  const auto [namePattern, extensionPattern] = NameAndExtension(pattern);
  return MatchesPart(namePart, namePattern) && MatchesPart(extension, extensionPattern);
}

namespace {

// An entry's marks from the entry itself (a link: what it leads to, when it leads anywhere).
DirectoryEntry Describe(int directoryFd, const char* hostName, std::string name) {
  DirectoryEntry entry;
  entry.name = std::move(name);
  struct stat st {};
  if (::fstatat(directoryFd, hostName, &st, 0) == 0 ||
      ::fstatat(directoryFd, hostName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    entry.directory = S_ISDIR(st.st_mode);
    entry.readOnly = (st.st_mode & S_IWUSR) == 0;
  }
  // "." and ".." name the directory itself and its parent, not hidden entries.
  entry.hidden = !entry.name.empty() && entry.name[0] == '.' && !IsDotEntry(entry.name);
  return entry;
}

}  // namespace

DirectorySearch::DirectorySearch(std::string_view directory, std::string_view pattern) {
  const ResolvedDirectory resolved = ResolveDirectory(directory);
  if (!resolved.complete) return;
  DIR* dir = ::opendir(resolved.hostPath.c_str());
  if (dir == nullptr) return;
  const int fd = ::dirfd(dir);
  // "." and ".." are there in every directory, also where the system's list lacks them.
  for (const char* dot : {".", ".."}) {
    if (MatchesPattern(dot, pattern)) entries_.push_back(Describe(fd, dot, dot));
  }
  while (const dirent* e = ::readdir(dir)) {
    if (IsDotEntry(e->d_name)) continue;
    std::string name = DecodeTextToCp437(e->d_name);
    if (MatchesPattern(name, pattern)) entries_.push_back(Describe(fd, e->d_name, std::move(name)));
  }
  ::closedir(dir);
  std::sort(entries_.begin(), entries_.end(), ListedBefore);
}

bool DirectorySearch::Next(DirectoryEntry& entry) {
  if (next_ >= entries_.size()) return false;
  entry = std::move(entries_[next_++]);
  return true;
}

DiskSpace SpaceOf(std::string_view directory) {
  DiskSpace space;
  std::string host = ResolveDirectory(directory).hostPath;
  if (char* real = ::realpath(host.c_str(), nullptr)) {
    host = real;
    std::free(real);
  }
  struct statvfs fs {};
  if (::statvfs(host.c_str(), &fs) != 0) return space;
  space.freeBytes = static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
  space.totalBytes =
      static_cast<std::int64_t>(fs.f_blocks) * static_cast<std::int64_t>(fs.f_frsize);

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
