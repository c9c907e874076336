#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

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
  if (target_.empty() || target_.back() == '/') {
    Fail(SAVE_CREATE_FAILED, EISDIR);
    return;
  }
  mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
  std::string stem = FolderOf(target_) + "/." + NameOf(target_) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem + UniqueSuffix() + ".tmp";
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    mode);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = std::move(candidate);
      buffer_.reserve(kBufferSize);
      return;
    }
    if (errno != EEXIST) break;
  }
  Fail(SAVE_CREATE_FAILED, errno);
}

AtomicFile::~AtomicFile() {
  if (!done_) Cancel();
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
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  buffer_.clear();
}

// A long file starts going to the disk while the rest is still written, so
// that Commit's fsync waits only for its last part.
bool AtomicFile::WriteOut(const char* data, std::size_t size) {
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
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail(SAVE_RENAME_FAILED, errno);
    return error_;
  }
  temporary_.clear();
  // Makes the rename itself survive a power cut. The new file is in place
  // whatever this returns, so a failure here is no failed save.
  SyncFolder(FolderOf(target_));
  return SAVE_OK;
}

void AtomicFile::Cancel() {
  done_ = true;
  RemoveTemporary();
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

SaveError SaveFileAtomically(const std::string& path, std::string_view contents,
                             FileAccess access) {
  AtomicFile file(path, access);
  file.Write(contents);
  return file.Commit();
}

}  // namespace platform
