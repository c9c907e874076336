// Saving a file whole or not at all. Every file the program keeps (the panel
// state, configuration files, exports) is written through AtomicFile: the
// bytes go to a temporary file with a unique name beside the target (the
// start of the target's name, as much as a name may hold), and Commit()
// flushes, syncs and renames it over the target. Until then the old
// file stays exactly as it was, and a reader never sees a half-written one;
// on any failure the temporary file is removed and the failure is named.
//
//   platform::AtomicFile f(path, platform::FileAccess::OwnerOnly);
//   f.Write("PIN=1234\r\n");            // buffered; false once anything failed
//   if (platform::SaveError e = f.Commit(); e != platform::SAVE_OK) ... report e
//
// Which file is replaced, and how:
// - A target that is a symbolic link (or a chain of them, relative ones read
//   from the link's folder) stays a link: the file it ends at is replaced, the
//   temporary file beside that one. A link that names no file yet creates it.
//   More than 40 links in a row (a loop) fail as SAVE_CREATE_FAILED (ELOOP).
//   The folder is held open from the look-up to the rename, so the rename
//   lands in the folder that was looked at, whatever is renamed meanwhile.
// - A file that exists keeps its permission bits (set-id bits are dropped)
//   and, where the process may give it, its group; where it may not, the
//   group's bits are dropped and others keep only what the old group had too
//   (its members are others now), so the new file is never readable by
//   anyone who could not read the old one (the temporary file is owner-only
//   until then).
//   An OwnerOnly file keeps them only as far as they are within 0600. A new
//   file gets the access's mode below. A file the process may not write (mode, owner) is refused as
//   SAVE_CREATE_FAILED (EACCES) and kept, as opening it for writing would
//   be; so is a name that ends at something other than a file or a folder (a
//   device, a FIFO).
// - A folder that takes no new file (no permission, read-only) while the
//   file in it may be written: the file is written in place instead, opened
//   without following links and only if it is a regular file. It is cut to
//   nothing when the first bytes go out (or at Commit), so until then, and
//   after a Cancel before that, it stays as it was; a failure after that
//   leaves it half written. That is the one case where a save is not whole
//   or nothing.
//
// Paths are the file system's (UTF-8); formatio's OpenFile converts the
// program's Windows-1252 paths before it gets here. One AtomicFile belongs to
// one thread at a time; different ones may be used on different threads.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

enum class FileAccess {
  OwnerOnly,  // 0600: files that hold secrets (modem PIN, passwords)
  Shared,     // 0666 less the process's umask, like any new file; a replaced file keeps its mode
};

// Negative, named results; the first failure is kept.
enum SaveError : int {
  SAVE_OK = 0,
  SAVE_CREATE_FAILED = -1,   // no temporary file beside the target (folder missing, read-only,
                             // no permission) nor a file to write in place; a link loop; a
                             // target that may not be written or is no file
  SAVE_WRITE_FAILED = -2,    // a write failed (disk full, I/O error)
  SAVE_SYNC_FAILED = -3,     // the data did not reach the disk
  SAVE_RENAME_FAILED = -4,   // the temporary file could not replace the target (a folder)
  SAVE_NOT_OPEN = -5,        // committed or cancelled already
};
const char* SaveErrorName(SaveError error);

class AtomicFile {
 public:
  // Finds the file to replace and creates the temporary file (or opens the
  // file to write in place) at once; a failure shows in Error() and Commit().
  AtomicFile(std::string target, FileAccess access);
  // Removes the temporary file unless it was committed.
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Buffered. False once any write (this one or an earlier one) has failed;
  // a failure that only shows when the buffer is written out is still
  // reported, by Commit() at the latest.
  bool Write(std::string_view bytes);
  // Flush, fsync, rename over the target, fsync of the folder. After any
  // failure the temporary file is gone and the target untouched (written in
  // place: as far as it got).
  SaveError Commit();
  // Drops what was written; the target stays as it was (written in place:
  // unless bytes went out already).
  void Cancel();

  SaveError Error() const { return error_; }
  // The errno of the first failure (0 when none), for a message.
  int SystemError() const { return errno_; }
  const std::string& Target() const { return target_; }
  // The file itself is written (its folder takes no new file): after a
  // failure its old content may be gone.
  bool InPlace() const { return in_place_; }

 private:
  bool CreateTemporary(mode_t mode, bool exact, gid_t group);
  bool OpenInPlace(bool ownerOnly);
  bool Flush();
  bool WriteOut(const char* data, std::size_t size);
  void Fail(SaveError error, int sysErrno);
  void RemoveTemporary();

  std::string target_;
  int folder_ = -1;          // the folder of the file replaced, held open
  std::string name_;         // the file's name in it, no link
  std::string temporary_;    // the temporary file's name in it
  int fd_ = -1;
  bool in_place_ = false;    // fd_ is the file itself
  bool cut_ = false;         // in place: the old content is gone
  std::string buffer_;
  std::size_t written_ = 0;        // bytes in the temporary file
  std::size_t write_back_at_ = 0;  // where the disk's write-back was last started
  SaveError error_ = SAVE_OK;
  int errno_ = 0;
  bool done_ = false;
};

// Makes a rename in the folder survive a power cut; best effort.
void SyncFolder(const std::string& folder);

// Writes contents to path whole or not at all.
SaveError SaveFileAtomically(const std::string& path, std::string_view contents,
                             FileAccess access);

}  // namespace platform
