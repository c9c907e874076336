#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

#include "platform/regular_file.h"

namespace platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name no other saver (another thread, another copy of the program) picks
// at the same moment; O_EXCL settles the rare clash.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  char out[64];
  std::snprintf(out, sizeof out, "%ld.%u.%08llx", static_cast<long>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned long long>(random() & 0xFFFFFFFFull));
  return out;
}

// The part of the target's name that the temporary name repeats: all of it
// where the file system takes the longer name, else its start, so that every
// name that can be saved has room for its temporary file beside it.
std::string TemporaryStem(int folder, const std::string& name) {
  // The dots around the stem, UniqueSuffix() and ".tmp", with room to spare.
  constexpr long kSuffixRoom = 2 + 40;
  long longest = ::fpathconf(folder, _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  std::size_t keep = static_cast<std::size_t>(std::max(longest - kSuffixRoom, 0L));
  if (name.size() <= keep) return name;
  // Not inside a character of a UTF-8 name.
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep);
}

bool WriteAll(int fd, const char* data, std::size_t size, int* sysErrno) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      *sysErrno = errno;
      return false;
    }
    if (n == 0) {
      *sysErrno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The kernel's own bound on the links of one path.
constexpr int kMaxLinks = 40;

// Where a save lands: a name that is no link, in a folder held open.
struct Place {
  int folder = -1;
  std::string name;
  bool exists = false;
  struct stat st {};
  int error = 0;
};

// Follows the target's last part through its links, each relative one from
// the folder of the link that holds it; the folders on the way are the file
// system's business.
Place Locate(const std::string& target) {
  Place place;
  std::string path = target;
  for (int links = 0;; ++links) {
    if (path.empty() || path.back() == '/') {
      place.error = EISDIR;
      return place;
    }
    int base = place.folder >= 0 ? place.folder : AT_FDCWD;
    int folder = ::openat(base, FolderOf(path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
      place.error = errno;
      return place;
    }
    if (place.folder >= 0) ::close(place.folder);
    place.folder = folder;
    place.name = NameOf(path);
    if (::fstatat(folder, place.name.c_str(), &place.st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) place.error = errno;
      place.st = {};
      return place;
    }
    if (!S_ISLNK(place.st.st_mode)) {
      place.exists = true;
      return place;
    }
    if (links == kMaxLinks) {
      place.error = ELOOP;
      return place;
    }
    char link[PATH_MAX];
    ssize_t n = ::readlinkat(folder, place.name.c_str(), link, sizeof link);
    if (n < 0 || static_cast<std::size_t>(n) == sizeof link) {
      place.error = n < 0 ? errno : ENAMETOOLONG;
      return place;
    }
    path.assign(link, static_cast<std::size_t>(n));
  }
}

void SyncFolderAt(int base, const std::string& folder) {
  int fd = ::openat(base, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A mode for a file that cannot stand in its old group (see CreateTemporary).
mode_t OutOfItsGroup(mode_t mode) {
  mode_t others = mode & (mode >> 3) & 07;
  return (mode & ~static_cast<mode_t>(077)) | others;
}

}  // namespace

const char* SaveErrorName(SaveError error) {
  switch (error) {
    case SAVE_OK: return "saved";
    case SAVE_CREATE_FAILED: return "cannot create a file in that folder";
    case SAVE_WRITE_FAILED: return "write failed";
    case SAVE_SYNC_FAILED: return "sync to disk failed";
    case SAVE_RENAME_FAILED: return "cannot replace the file";
    case SAVE_NOT_OPEN: return "file not open";
  }
  return "unknown error";
}

AtomicFile::AtomicFile(std::string target, FileAccess access) : target_(std::move(target)) {
  Place place = Locate(target_);
  folder_ = place.folder;
  name_ = std::move(place.name);
  if (place.error != 0) {
    Fail(SAVE_CREATE_FAILED, place.error);
    return;
  }
  const bool ownerOnly = access == FileAccess::OwnerOnly;
  mode_t mode = ownerOnly ? 0600 : 0666;
  bool exact = false;
  if (place.exists) {
    const struct stat& st = place.st;
    // A folder is left to the rename, which refuses it like any other save
    // over a folder; a device or a FIFO is no file to replace.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      Fail(SAVE_CREATE_FAILED, EINVAL);
      return;
    }
    if (S_ISREG(st.st_mode)) {
      // The rename would replace a file that opening for writing refuses.
      if (::faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
        Fail(SAVE_CREATE_FAILED, errno);
        return;
      }
      mode = st.st_mode & (ownerOnly ? 0600 : 0777);
      exact = true;
    }
  }
  if (CreateTemporary(mode, exact, place.st.st_gid)) return;
  int createErrno = errno;
  bool folderRefuses = createErrno == EACCES || createErrno == EPERM || createErrno == EROFS;
  if (folderRefuses && place.exists && S_ISREG(place.st.st_mode) && OpenInPlace(ownerOnly)) return;
  Fail(SAVE_CREATE_FAILED, createErrno);
}

// The file is created owner-only and widened to its final mode only once it
// stands in the old file's group, so no one who could not read the old file
// reads the new one, not even between create and rename. Where the group
// cannot be given (its owner is no member of it), the group's bits are
// dropped, since the group the file lands in is not the one they were meant
// for; and "others" keep only what the old group had as well, since the old
// group's members are "others" now (a file of mode 0604 kept them out).
// Both steps are best effort: a file system may not keep them, and then the
// file stays owner-only.
bool AtomicFile::CreateTemporary(mode_t mode, bool exact, gid_t group) {
  const std::string stem = "." + TemporaryStem(folder_, name_) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem + UniqueSuffix() + ".tmp";
    int fd = ::openat(folder_, candidate.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      exact ? mode & 0700 : mode);
    if (fd >= 0) {
      if (exact) {
        struct stat st {};
        bool inGroup = ::fstat(fd, &st) == 0 &&
                       (st.st_gid == group || ::fchown(fd, static_cast<uid_t>(-1), group) == 0);
        ::fchmod(fd, inGroup ? mode : OutOfItsGroup(mode));
      }
      fd_ = fd;
      temporary_ = std::move(candidate);
      buffer_.reserve(kBufferSize);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Without following a link, so that whatever took the file's place since it
// was looked at cannot send the save elsewhere, and only if it is a regular
// file; secrets are not written into a file others may read.
bool AtomicFile::OpenInPlace(bool ownerOnly) {
  int fd = OpenRegularFileAt(folder_, name_.c_str(), O_WRONLY | O_NOFOLLOW, 0, ownerOnly);
  if (fd < 0) return false;
  fd_ = fd;
  in_place_ = true;
  buffer_.reserve(kBufferSize);
  return true;
}

AtomicFile::~AtomicFile() {
  if (!done_) Cancel();
  if (folder_ >= 0) ::close(folder_);
}

void AtomicFile::Fail(SaveError error, int sysErrno) {
  if (error_ == SAVE_OK) {
    error_ = error;
    errno_ = sysErrno;
  }
  RemoveTemporary();
}

void AtomicFile::RemoveTemporary() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlinkat(folder_, temporary_.c_str(), 0);
    temporary_.clear();
  }
  buffer_.clear();
}

// A long file starts going to the disk while the rest is still written, so
// that Commit's fsync waits only for its last part.
bool AtomicFile::WriteOut(const char* data, std::size_t size) {
  if (in_place_ && !cut_) {
    if (::ftruncate(fd_, 0) != 0) {
      Fail(SAVE_WRITE_FAILED, errno);
      return false;
    }
    cut_ = true;
  }
  int sysErrno = 0;
  if (!WriteAll(fd_, data, size, &sysErrno)) {
    Fail(SAVE_WRITE_FAILED, sysErrno);
    return false;
  }
  written_ += size;
  constexpr std::size_t kWriteBackStep = 1 << 20;
  if (written_ - write_back_at_ >= kWriteBackStep) {
    // Only a hint: errors of the write-back still come from the fsync.
    ::sync_file_range(fd_, static_cast<off_t>(write_back_at_),
                      static_cast<off_t>(written_ - write_back_at_), SYNC_FILE_RANGE_WRITE);
    write_back_at_ = written_;
  }
  return true;
}

bool AtomicFile::Flush() {
  if (fd_ < 0) return false;
  if (!WriteOut(buffer_.data(), buffer_.size())) return false;
  buffer_.clear();
  return true;
}

bool AtomicFile::Write(std::string_view bytes) {
  if (error_ != SAVE_OK || fd_ < 0) return false;
  if (buffer_.size() + bytes.size() > kBufferSize) {
    if (!Flush()) return false;
    if (bytes.size() >= kBufferSize) return WriteOut(bytes.data(), bytes.size());
  }
  buffer_.append(bytes);
  return true;
}

SaveError AtomicFile::Commit() {
  if (error_ != SAVE_OK) {
    done_ = true;
    return error_;
  }
  if (done_ || fd_ < 0) return SAVE_NOT_OPEN;
  done_ = true;
  if (!Flush()) return error_;
  if (::fsync(fd_) != 0) {
    Fail(SAVE_SYNC_FAILED, errno);
    return error_;
  }
  // close() is where some file systems (NFS) report a failed write-back.
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    Fail(SAVE_WRITE_FAILED, errno);
    return error_;
  }
  if (in_place_) return SAVE_OK;
  if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0) {
    Fail(SAVE_RENAME_FAILED, errno);
    return error_;
  }
  temporary_.clear();
  // Makes the rename itself survive a power cut. The new file is in place
  // whatever this returns, so a failure here is no failed save.
  SyncFolderAt(folder_, ".");
  return SAVE_OK;
}

void AtomicFile::Cancel() {
  done_ = true;
  RemoveTemporary();
}

void SyncFolder(const std::string& folder) { SyncFolderAt(AT_FDCWD, folder); }

SaveError SaveFileAtomically(const std::string& path, std::string_view contents,
                             FileAccess access) {
  AtomicFile file(path, access);
  file.Write(contents);
  return file.Commit();
}

}  // namespace platform
