// Saving a file whole or not at all. Every file the program keeps (the panel
// state, configuration files, exports) is written through AtomicFile: the
// bytes go to a temporary file with a unique name beside the target, and
// Commit() flushes, syncs and renames it over the target. Until then the old
// file stays exactly as it was, and a reader never sees a half-written one;
// on any failure the temporary file is removed and the failure is named.
//
//   platform::AtomicFile f(path, platform::FileAccess::OwnerOnly);
//   f.Write("PIN=1234\r\n");            // buffered; false once anything failed
//   if (platform::SaveError e = f.Commit(); e != platform::SAVE_OK) ... report e
//
// Paths are the file system's (UTF-8); formatio's OpenFile converts the
// program's Windows-1252 paths before it gets here. One AtomicFile belongs to
// one thread at a time; different ones may be used on different threads.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class FileAccess {
  OwnerOnly,  // 0600: files that hold secrets (modem PIN, passwords)
  Shared,     // 0666 less the process's umask, like any new file
};

// Negative, named results; the first failure is kept.
enum SaveError : int {
  SAVE_OK = 0,
  SAVE_CREATE_FAILED = -1,   // no temporary file beside the target (folder missing, read-only, no permission)
  SAVE_WRITE_FAILED = -2,    // a write failed (disk full, I/O error)
  SAVE_SYNC_FAILED = -3,     // the data did not reach the disk
  SAVE_RENAME_FAILED = -4,   // the temporary file could not replace the target
  SAVE_NOT_OPEN = -5,        // committed or cancelled already
};
const char* SaveErrorName(SaveError error);

class AtomicFile {
 public:
  // Creates the temporary file at once; a failure shows in Error() and Commit().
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
  // failure the temporary file is gone and the target untouched.
  SaveError Commit();
  // Drops what was written; the target stays as it was.
  void Cancel();

  SaveError Error() const { return error_; }
  // The errno of the first failure (0 when none), for a message.
  int SystemError() const { return errno_; }
  const std::string& Target() const { return target_; }

 private:
  bool Flush();
  bool WriteOut(const char* data, std::size_t size);
  void Fail(SaveError error, int sysErrno);
  void RemoveTemporary();

  std::string target_;
  std::string temporary_;
  int fd_ = -1;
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
