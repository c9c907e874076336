/*
 * Opens with O_NONBLOCK so a FIFO or device cannot stall the open, then checks the descriptor
 * itself is a regular file before restoring blocking mode.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

int OpenRegularFileAt(int folder, const char* name, int flags, mode_t mode, bool ownerOnly) {
  int fd = ::openat(folder, name, flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else if (ownerOnly && (st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0600) != 0) {
    error = errno;
  } else if ((flags & O_NONBLOCK) == 0) {
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) error = errno;
  }
  if (error != 0) {
    ::close(fd);
    // close may overwrite errno, so the saved error is restored after it.
    errno = error;
    return -1;
  }
  return fd;
}

int OpenRegularFile(const char* path, int flags, mode_t mode, bool ownerOnly) {
  return OpenRegularFileAt(AT_FDCWD, path, flags, mode, ownerOnly);
}

}  // namespace platform
