// Opening a name that should be a file without waiting on whatever stands
// there instead: opening a FIFO for reading waits for a writer, for good when
// none comes, and a device may wait for its hardware. Every file the program
// reads or writes by name is opened here, through formatio's OpenFile, which
// opens through here, or by the atomic file, which does too. Safe on any
// thread.
#pragma once

#include <sys/types.h>

namespace platform {

// open(2) with `flags` and `mode` (for O_CREAT), non-blocking for the open
// only: the descriptor of a regular file, in blocking mode and closed on
// exec, or -1 with errno set: EISDIR for a folder, EINVAL for anything else
// that is no regular file (a FIFO, a device, a socket), else the system's
// own. With ownerOnly, a file that existed before and that others could read
// is first narrowed to its owner's bits (0600 at most), since it is about to
// hold secrets; a file that cannot be narrowed is not opened.
int OpenRegularFile(const char* path, int flags, mode_t mode = 0, bool ownerOnly = false);
// The same for `name` in the folder `folder` (a descriptor), as openat(2).
int OpenRegularFileAt(int folder, const char* name, int flags, mode_t mode = 0,
                      bool ownerOnly = false);

}  // namespace platform
