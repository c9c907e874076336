// Text formatting and file services: splitting texts by a format, pattern
// search, and line-oriented text files. Texts are Windows-1252 bytes.
// Where a whole text is meant (Scan's source, a count of -1) the text ends at
// its first NUL byte, as the C buffers of the logger's world did.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

using ScanTarget = std::variant<int*, double*, std::string*>;

// Splits source by format into the targets, in order; returns how many
// targets were converted. The formats in use:
//   "%s>%s[xt61]%d"  text before the first '=', the '=' dropped, then an integer
//   "%s>%s[xt61]%s"  text before '=', then the rest
//   "%s>%s[xt44]%s"  text before the first ',', then the rest (more [xt44] fields likewise)
//   "%s>%d,%x,%x,%s" decimal, hexadecimal, hexadecimal, then text
//   "%s>%d,%f,%f,%f,%f" an integer and four reals
// "%s>" names the source; "[xtNN]" ends a text field at the character NN
// (decimal) and drops it; a literal character must match; a final "%s"
// takes the rest of the source, blanks included.
int ScanTargets(std::string_view source, std::string_view format,
                std::initializer_list<ScanTarget> targets);
template <typename... T>
int Scan(std::string_view source, std::string_view format, T*... targets) {
  return ScanTargets(source, format, {ScanTarget(targets)...});
}

// Index of the first occurrence of pattern in buffer[start, start+count)
// (count -1: to the end), or -1.
int FindPattern(std::string_view buffer, int start, int count, std::string_view pattern,
                int caseSensitive, int searchFromRight);
// Sets count bytes from start to value, growing the buffer if needed.
void FillBytes(std::string* buffer, int start, int count, int value);
// target := count characters of source from start (clipped to the source).
void CopyString(std::string* target, int targetIndex, std::string_view source, int start,
                int count);

enum FileMode : int { VAL_READ_WRITE = 0, VAL_READ_ONLY = 1, VAL_WRITE_ONLY = 2 };
enum FileAction : int { VAL_TRUNCATE = 0, VAL_APPEND = 1, VAL_OPEN_AS_IS = 2 };
enum FileType : int { VAL_ASCII = 0, VAL_BINARY = 1 };

// Added to the action of a writing open (VAL_WRITE_ONLY with VAL_TRUNCATE
// for VAL_WHOLE_OR_NOTHING; any writing open for VAL_OWNER_ONLY):
//   VAL_WHOLE_OR_NOTHING  the lines go to a temporary file beside the target
//     (platform/atomic_file.h); CloseFile replaces the target with it, and
//     until then, or when anything failed, the old file stays as it was
//     (but see WritesInPlace). A write error shows at WriteLine or at the
//     latest as CloseFile's result.
//   VAL_OWNER_ONLY  the file is readable and writable by its owner only
//     (0600, or an older file's mode where that is stricter, such as 0400),
//     also when it existed before: for files holding secrets.
inline constexpr int VAL_WHOLE_OR_NOTHING = 0x100;
inline constexpr int VAL_OWNER_ONLY = 0x200;

// A handle > 0, or -1 when the file cannot be opened.
int OpenFile(std::string_view path, int mode, int action, int type);
// One line without its line end, at most maxChars characters (the rest of a
// longer line is dropped); returns the characters read, -2 at the end of the
// file, -1 on error (also when there is no memory for the line).
int ReadLine(int handle, std::string* line, int maxChars);
// Up to count bytes from where the file stands, as they are on disk in either
// mode, into *buffer; returns how many (fewer only at the end of the file, 0
// there), or -1 on a read error or when there is no memory for them. The
// buffer grows with what arrives, not with count, so count may bound a read
// of a file that is far larger.
int ReadFile(int handle, std::string* buffer, int count);
// Writes count characters of text (-1: all) and a line end ("\r\n" in text
// mode, so other programs of the logger's world read the files); returns the
// bytes written or a negative value on error.
int WriteLine(int handle, std::string_view text, int count);
// 0, -1 for an unknown handle, or for a VAL_WHOLE_OR_NOTHING file the
// SaveError (negative) that kept the target as it was.
int CloseFile(int handle);
// True for a VAL_WHOLE_OR_NOTHING file written in place because its folder
// takes no new file: a failure may leave it half written.
bool WritesInPlace(int handle);
// Closes the handle; a VAL_WHOLE_OR_NOTHING file is dropped, its target left
// as it was. 0, or -1 for an unknown handle.
int DiscardFile(int handle);

// Closes its handle on every way out of a scope. Close() commits and returns
// CloseFile's result, which a writer must look at; a scope left without it
// (an error path) discards a VAL_WHOLE_OR_NOTHING file.
class FileHandle {
 public:
  explicit FileHandle(int handle) : handle_(handle) {}
  ~FileHandle() {
    if (handle_ > 0) DiscardFile(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  int get() const { return handle_; }
  bool ok() const { return handle_ > 0; }
  int Close() {
    int h = handle_;
    handle_ = -1;
    return h > 0 ? CloseFile(h) : -1;
  }

 private:
  int handle_;
};
