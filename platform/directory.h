// Directories on this host for the directory browser: the split of a mask into a directory and
// a name pattern, the directory search by pattern, and the space of a file system. Directory
// paths are the host's bytes (never decoded, or a folder the code page cannot show would become
// another one); masks, patterns and entry names are code page 437 text, as typed and shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A mask (code page 437) as a full directory path (the host's bytes) ending with "/" and a name
// pattern (code page 437). An empty mask (or a
// drive alone) is the current directory with the pattern "*.*"; so is a mask ending with a
// separator, in the directory it names. Nothing is looked up: this is text only.
struct SplitMaskResult {
  std::string directory;
  std::string pattern;
};
SplitMaskResult SplitMaskPath(std::string_view mask);

// Whether a name matches a pattern by the DOS rules, letter case ignored: name and pattern are
// split into a name part and an extension part at their last dot ("." and ".." have no
// extension), and "*" and "?" stand for any run of characters and for one character within
// each part; "*" and "*.*" match every name.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// The spelling found on disk for a full directory path (the host's bytes, ending with "/"): each
// component as typed when that exists, otherwise the first entry in byte order that differs from
// it only in letter case. A path that is not found comes back as typed.
std::string FoundDirectory(std::string_view directory);

struct DirectoryEntry {
  std::string name;  // code page 437, spelled as on disk
  bool directory = false;
  bool hidden = false;    // the name begins with "." (other than "." and "..")
  bool readOnly = false;  // the owner-write bit of its mode is clear, whoever looks
};

// The entries of a directory that match a pattern, sorted by name without regard to letter case
// ("." and ".." first). The directory is found as FoundDirectory finds it; a directory that is
// not found has no entries.
class DirectorySearch {
 public:
  DirectorySearch(std::string_view directory, std::string_view pattern);

  // False when no entry is left.
  bool Next(DirectoryEntry& entry);

 private:
  std::vector<DirectoryEntry> entries_;
  std::size_t next_ = 0;
};

// The free space (what the user may still take) and the total space in bytes of the file
// system that holds the directory, or its nearest existing parent, with that file system's
// mount point; -1 for both sizes when the system cannot tell.
struct DiskSpace {
  std::int64_t freeBytes = -1;
  std::int64_t totalBytes = -1;
  std::string mountPoint;  // code page 437
};
DiskSpace SpaceOf(std::string_view directory);

}  // namespace platform
