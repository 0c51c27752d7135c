// Output files: where a report goes when its name is a file, and how it takes the place of what
// was there, keeping what a shell's ">" would keep.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/signals.h"
#include "platform/text_file.h"
#include "platform/text_output_fd.h"

namespace platform {

namespace {

constexpr int kMaxLinkHops = 40;  // the kernel's own bound on a chain of links

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& directory, const std::string& base) {
  return directory == "/" ? "/" + base : directory + "/" + base;
}

// The directory's real path (links resolved); empty with errno when it cannot be had.
std::string RealDirectory(const std::string& path) {
  char* real = ::realpath(DirectoryOf(path).c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result(real);
  ::free(real);
  return result;
}

// /proc and /dev hold the processes' views and the devices: a link into them names a device (or
// another process's open file), never a file to be replaced.
bool InSystemTree(const std::string& realPath) {
  for (const std::string_view root : {"/proc", "/dev"}) {
    if (realPath.compare(0, root.size(), root) == 0 &&
        (realPath.size() == root.size() || realPath[root.size()] == '/')) {
      return true;
    }
  }
  return false;
}

// What an output name leads to.
struct OutputName {
  enum class Kind { kFile, kAsNamed, kFailed };
  Kind kind = Kind::kFailed;
  std::string path;      // the file to write: the final target of the links, by its real directory
  bool present = false;  // path is there (for a dangling link: the link itself)
  struct stat st {};     // of path, when present
  int errorNumber = 0;
};

OutputName Failed(int errorNumber) {
  OutputName failed;
  failed.errorNumber = errorNumber;
  return failed;
}

// Follows the name's links one hop at a time, as the kernel would, to the file it leads to.
OutputName ResolveOutputName(const std::string& hostPath) {
  OutputName name;
  const std::string base = BaseOf(hostPath);
  if (base.empty() || base == "." || base == "..") {
    // A directory by its spelling: opening it says so.
    name.kind = OutputName::Kind::kAsNamed;
    return name;
  }
  std::string hop = hostPath;
  std::string firstEntry;  // the name's own entry, by its real directory
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    const std::string directory = RealDirectory(hop);
    if (directory.empty()) return Failed(errno);
    const std::string entry = Joined(directory, BaseOf(hop));
    if (hops == 0) firstEntry = entry;
    // Reached through a link, or a process's view itself: written as named.
    if ((hops > 0 && InSystemTree(directory)) || directory.compare(0, 6, "/proc/") == 0 ||
        directory == "/proc") {
      name.kind = OutputName::Kind::kAsNamed;
      return name;
    }
    struct stat st {};
    if (::lstat(entry.c_str(), &st) != 0) {
      if (errno != ENOENT) return Failed(errno);
      name.kind = OutputName::Kind::kFile;
      if (hops == 0) {
        name.path = entry;  // a new file
      } else {
        // A dangling link: the link itself is replaced, its target is never created where the
        // link points.
        name.path = firstEntry;
        name.present = ::lstat(firstEntry.c_str(), &name.st) == 0;
      }
      return name;
    }
    if (!S_ISLNK(st.st_mode)) {
      name.kind = S_ISREG(st.st_mode) ? OutputName::Kind::kFile : OutputName::Kind::kAsNamed;
      name.path = entry;
      name.present = true;
      name.st = st;
      return name;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(entry.c_str(), target.data(), target.size());
    if (length < 0) return Failed(errno);
    target.resize(static_cast<std::size_t>(length));
    if (target.empty()) return Failed(ENOENT);
    hop = target.front() == '/' ? target : Joined(directory, target);
    if (InSystemTree(hop)) {
      name.kind = OutputName::Kind::kAsNamed;
      return name;
    }
  }
  return Failed(ELOOP);
}

// Whether the directory lets a file in it be replaced by a rename: written and searched by the
// user, not append-only or immutable, and (sticky) the user's own or the file's owner's.
bool DirectoryAllowsRename(const std::string& path, const struct stat& file) {
  const std::string directory = DirectoryOf(path);
  if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  struct stat st {};
  if (::stat(directory.c_str(), &st) != 0) return false;
  const uid_t user = ::geteuid();
  if ((st.st_mode & S_ISVTX) != 0 && user != 0 && st.st_uid != user && file.st_uid != user) {
    return false;
  }
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;  // searchable but not readable: its flags are not to be had
  int flags = 0;
  const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  ::close(fd);
  return !known || (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
}

// The start of the temporaries' names beside a file: "." and the file's name and ".".
std::string TemporaryPrefix(const std::string& path) {
  std::string base = BaseOf(path);
  if (base.size() > 200) base.clear();  // a component holds 255 bytes
  return "." + base + ".";
}

// A name for a temporary beside the file, different in every try.
std::string TemporaryName(const std::string& path, unsigned attempt) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^
                            (static_cast<std::uint64_t>(::getpid()) << 32) ^
                            (attempt * 0x9E3779B9u);
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08x", static_cast<unsigned>(mix ^ (mix >> 32)));
  return Joined(DirectoryOf(path), TemporaryPrefix(path) + tag + ".tmp");
}

// Whether a directory entry's name is one of TemporaryName's for the file.
bool IsTemporaryName(std::string_view entry, const std::string& prefix) {
  constexpr std::size_t kTag = 8;
  constexpr std::string_view kEnd = ".tmp";
  if (entry.size() != prefix.size() + kTag + kEnd.size() ||
      entry.substr(0, prefix.size()) != prefix || entry.substr(prefix.size() + kTag) != kEnd) {
    return false;
  }
  for (const char c : entry.substr(prefix.size(), kTag)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The names in a directory, read with getdents64 into a buffer of its own on the stack:
// opendir's buffer of 32 KiB comes from the heap, and growing the heap for it and trimming it
// again cost more than the whole scan of a usual folder.
class DirectoryNames {
 public:
  explicit DirectoryNames(const std::string& directory)
      : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK)) {}
  ~DirectoryNames() {
    if (fd_ >= 0) ::close(fd_);
  }
  DirectoryNames(const DirectoryNames&) = delete;
  DirectoryNames& operator=(const DirectoryNames&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // The next entry's name; null at the end of the listing (or where it cannot be read on).
  const char* Next() {
    if (at_ >= filled_) {
      const ssize_t got = ::getdents64(fd_, buffer_, sizeof buffer_);
      if (got <= 0) return nullptr;
      filled_ = static_cast<std::size_t>(got);
      at_ = 0;
    }
    const auto* entry = reinterpret_cast<const struct dirent64*>(buffer_ + at_);
    at_ += entry->d_reclen;
    return entry->d_name;
  }

 private:
  int fd_;
  std::size_t filled_ = 0;
  std::size_t at_ = 0;
  alignas(struct dirent64) char buffer_[4096];
};

// A temporary holds its writer's lock while it has a name: a named one whose lock is free was
// left by a writer that was killed (SIGKILL gives no chance to remove it) and is removed before
// the file is written again.
void RemoveLeftTemporaries(const std::string& path) {
  DirectoryNames listing(DirectoryOf(path));
  if (!listing.IsOpen()) return;
  const std::string prefix = TemporaryPrefix(path);
  while (const char* name = listing.Next()) {
    if (!IsTemporaryName(name, prefix)) continue;
    const int fd =
        ::openat(listing.Fd(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(listing.Fd(), name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
      ::unlinkat(listing.Fd(), name, 0);
    }
    ::close(fd);
  }
}

// Gives an unnamed temporary a name (linkat through /proc, or by its descriptor where /proc is
// missing); fails with EEXIST when the name is taken.
bool LinkUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT || ::access("/proc/self/fd", X_OK) == 0) return false;
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// The finished text of `from` written over the file at `path` in place: its inode, owner, group,
// mode and other links stay. The file is overwritten first and cut to length last, so that a
// shorter text needs no new space. The file must still be the one judged (same inode).
bool WriteInPlace(int from, const std::string& path, const struct stat& judged) {
  const int to = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (to < 0) return false;
  struct stat st {};
  bool ok = ::fstat(to, &st) == 0;
  if (ok && (st.st_dev != judged.st_dev || st.st_ino != judged.st_ino || !S_ISREG(st.st_mode))) {
    errno = EEXIST;  // another file has taken the name meanwhile: it is not the user's yes
    ok = false;
  }
  char chunk[8192];
  off_t offset = 0;
  while (ok) {
    const ssize_t n = ::pread(from, chunk, sizeof chunk, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; ok && done < n;) {
      const ssize_t w =
          ::pwrite(to, chunk + done, static_cast<std::size_t>(n - done), offset + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = EIO;
        ok = false;
      } else {
        done += w;
      }
    }
    offset += n;
  }
  if (ok && ::ftruncate(to, offset) != 0) ok = false;
  const int error = errno;
  if (::close(to) != 0 && ok) return false;
  errno = error;
  return ok;
}

// How the finished report takes its name.
enum class Placing {
  kLinkNew,  // an unnamed temporary, linked in under a name that is free
  kReplace,  // an unnamed temporary, linked beside the file and renamed over it
  kRename,   // a named temporary (a file system without unnamed ones), renamed over the name
  kInPlace,  // a temporary (memory file) written over the file in place
};

struct Temporary {
  int fd = -1;
  Placing placing = Placing::kInPlace;
  std::string path;        // a named temporary's name
  PendingRemoval pending;  // removes a named temporary when a signal ends the program first
};

// A temporary in the file's directory: unnamed where the file system has them, else named.
Temporary CreateTemporary(const std::string& path, bool present) {
  Temporary temp;
  const std::string directory = DirectoryOf(path);
  temp.fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (temp.fd >= 0) {
    (void)::flock(temp.fd, LOCK_EX);  // held while it may have a name (RemoveLeftTemporaries)
    temp.placing = present ? Placing::kReplace : Placing::kLinkNew;
    return temp;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return temp;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryName(path, attempt);
    temp.fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (temp.fd >= 0) {
      (void)::flock(temp.fd, LOCK_EX);
      temp.placing = Placing::kRename;
      temp.pending = PendingRemoval(name);
      temp.path = std::move(name);
      return temp;
    }
    if (errno != EEXIST) break;
  }
  return temp;
}

Temporary CreateMemoryTemporary() {
  Temporary temp;
  temp.fd = ::memfd_create("report", MFD_CLOEXEC);
  temp.placing = Placing::kInPlace;
  return temp;
}

// Whether a replacement made by a rename would keep the file's owner and group: the temporary
// takes them where the user may give them (root, or a group of the user's).
bool TakesOwnerAndGroup(int fd, const struct stat& file) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (st.st_uid == file.st_uid && st.st_gid == file.st_gid) return true;
  return ::fchown(fd, file.st_uid, file.st_gid) == 0;
}

// An output file written to a temporary and put in place at a Close without error; until then
// (and after any failure) the name keeps what it had.
class PlacedFileOutput final : public FdTextOutput {
 public:
  PlacedFileOutput(Temporary temp, std::string path, bool present, const struct stat& st,
                   bool mayReplace)
      : FdTextOutput(temp.fd),
        placing_(temp.placing),
        tempPath_(std::move(temp.path)),
        pending_(std::move(temp.pending)),
        path_(std::move(path)),
        present_(present),
        st_(st),
        mayReplace_(mayReplace) {}
  ~PlacedFileOutput() override {
    if (!placed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());  // never takes the name
    pending_.Forget();
  }

  bool FailedWithoutDelivery() override {
    askedAt_ = bytesTaken();
    return failedSoFar();
  }
  bool FailedBeforeUndeliveredQuestion() const override {
    return failedSoFar() && bytesWritten() < askedAt_;
  }

  bool Close() override {
    if (closed_) return placed_;
    closed_ = true;
    if (!Failed()) {
      if (PutInPlace()) {
        placed_ = true;
      } else {
        SetFailed(errno);
      }
    }
    if (!placed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
    pending_.Forget();  // only now: a signal before the rename still removes the temporary
    // The temporary's descriptor goes last: its text was needed up to here.
    const bool closed = FdTextOutput::Close();
    return placed_ && closed;
  }

 private:
  // The finished text takes the name; errno says why not.
  bool PutInPlace() {
    switch (placing_) {
      case Placing::kLinkNew:
        if (LinkUnnamed(fd(), path_)) return true;
        // Without the user's yes nothing that appeared meanwhile is replaced.
        if (errno != EEXIST || !mayReplace_) return false;
        return ReplaceByLink();
      case Placing::kReplace:
        return ReplaceByLink();
      case Placing::kRename:
        return RenameNamed();
      case Placing::kInPlace:
        return WriteInPlace(fd(), path_, st_);
    }
    return false;
  }

  // The unnamed temporary is linked beside the file under a temporary name (noted for removal)
  // and renamed over it.
  bool ReplaceByLink() {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      std::string name = TemporaryName(path_, attempt);
      PendingRemoval pending(name);
      if (!LinkUnnamed(fd(), name)) {
        if (errno == EEXIST) continue;
        return FallBackInPlace();
      }
      if (::rename(name.c_str(), path_.c_str()) == 0) return true;
      const int error = errno;
      ::unlink(name.c_str());
      errno = error;
      return FallBackInPlace();
    }
    errno = EEXIST;
    return false;
  }

  bool RenameNamed() {
    if (mayReplace_) {
      if (::rename(tempPath_.c_str(), path_.c_str()) == 0) return true;
      return FallBackInPlace();
    }
    if (::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a new link fails as well when the name is taken.
    if (::link(tempPath_.c_str(), path_.c_str()) != 0) return false;
    ::unlink(tempPath_.c_str());
    return true;
  }

  // The folder refused the rename (read-only, append-only, sticky): the file itself, which the
  // user may write, takes the finished text in place.
  bool FallBackInPlace() {
    const int error = errno;
    if (!present_ || !S_ISREG(st_.st_mode) || (error != EPERM && error != EACCES)) {
      errno = error;
      return false;
    }
    return WriteInPlace(fd(), path_, st_);
  }

  Placing placing_;
  std::string tempPath_;
  PendingRemoval pending_;
  std::string path_;
  bool present_;
  struct stat st_;
  bool mayReplace_;
  bool closed_ = false;
  bool placed_ = false;
  std::uint64_t askedAt_ = 0;  // the bytes taken at the last undelivered question
};

}  // namespace

OpenedOutput CreateOutputFile(const std::string& hostPath, bool mayReplace) {
  struct stat entry {};
  if (::lstat(hostPath.c_str(), &entry) == 0) {
    if (!mayReplace) {
      return {nullptr, {EEXIST}};
    }
  } else if (errno != ENOENT) {
    return {nullptr, {errno}};
  }
  const OutputName name = ResolveOutputName(hostPath);
  if (name.kind == OutputName::Kind::kFailed) {
    return {nullptr, {name.errorNumber}};
  }
  if (name.kind == OutputName::Kind::kAsNamed) {
    // A device, FIFO, terminal or a process's view takes the text as it comes; a directory is
    // refused here. Nothing is created.
    const int fd = OpenWithoutWaiting(hostPath, O_WRONLY);
    if (fd < 0) {
      return {nullptr, {errno}};
    }
    return {std::make_unique<FdTextOutput>(fd), {}};
  }
  const bool regular = name.present && S_ISREG(name.st.st_mode);
  // A file the user may not write is not the user's to replace, as a shell's ">" would find.
  if (regular && ::faccessat(AT_FDCWD, name.path.c_str(), W_OK, AT_EACCESS) != 0) {
    return {nullptr, {errno}};
  }
  RemoveLeftTemporaries(name.path);
  // Other links, or a folder that forbids the rename: the file is written in place at the end.
  bool inPlace = regular && (name.st.st_nlink > 1 || !DirectoryAllowsRename(name.path, name.st));
  Temporary temp = inPlace ? CreateMemoryTemporary() : CreateTemporary(name.path, name.present);
  if (temp.fd < 0 && regular && !inPlace && (errno == EACCES || errno == EPERM)) {
    inPlace = true;
    temp = CreateMemoryTemporary();
  }
  if (temp.fd < 0) {
    return {nullptr, {errno}};
  }
  if (regular && !inPlace) {
    // The replacement keeps the file's permissions, and its owner and group where the user may
    // give them; otherwise the file keeps them by being written in place.
    (void)::fchmod(temp.fd, name.st.st_mode & 0777);
    if (!TakesOwnerAndGroup(temp.fd, name.st)) {
      if (!temp.path.empty()) ::unlink(temp.path.c_str());
      ::close(temp.fd);
      temp = CreateMemoryTemporary();
      if (temp.fd < 0) {
        return {nullptr, {errno}};
      }
    }
  }
  return {std::make_unique<PlacedFileOutput>(std::move(temp), name.path, name.present, name.st,
                                             mayReplace),
          {}};
}

}  // namespace platform
