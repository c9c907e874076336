// Opening a name that should be a file without waiting on whatever stands
// there instead: opening a FIFO for reading waits for a writer, for good when
// none comes, and a device may wait for its hardware. Every file the program
// reads or writes by name is opened here or through formatio's OpenFile,
// which opens through here. Safe on any thread.
#pragma once

#include <sys/types.h>

namespace platform {

// open(2) with `flags` and `mode` (for O_CREAT), non-blocking for the open
// only: the descriptor of a regular file, in blocking mode and closed on
// exec, or -1 with errno set: EISDIR for a folder, EINVAL for anything else
// that is no regular file (a FIFO, a device, a socket), else open's own.
int OpenRegularFile(const char* path, int flags, mode_t mode = 0);

}  // namespace platform
