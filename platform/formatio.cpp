#include "platform/formatio.h"

#include "platform/atomic_file.h"
#include "platform/encoding.h"
#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// Texts that came from fixed C buffers may still carry their terminator and
// the cleared bytes behind it; whole-text operations end at the first NUL as
// those buffers did.
std::string_view UpToNul(std::string_view s) {
  std::size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// ---- Scan ----------------------------------------------------------------------

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct FormatField {
  char conversion = 0;              // 's', 'd', 'x', 'f'; 0 for a literal
  char literal = 0;
  std::optional<char> terminator;   // [xtNN]
};

// Splits the format after its "%s>" into fields and literal characters.
// Returns nothing when the format holds something this scanner does not know,
// so a typo in a format shows up as "nothing converted" and not as junk.
std::optional<std::vector<FormatField>> ParseFormat(std::string_view format) {
  if (format.substr(0, 3) == "%s>") format.remove_prefix(3);
  std::vector<FormatField> out;
  std::size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      out.push_back({0, c, std::nullopt});
      ++i;
      continue;
    }
    if (i + 1 >= format.size()) return std::nullopt;
    char conv = format[i + 1];
    if (conv != 's' && conv != 'd' && conv != 'x' && conv != 'f') return std::nullopt;
    i += 2;
    FormatField f{conv, 0, std::nullopt};
    while (i < format.size() && format[i] == '[') {
      std::size_t close = format.find(']', i);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view mod = format.substr(i + 1, close - i - 1);
      if (mod.substr(0, 2) != "xt" || mod.size() < 3) return std::nullopt;
      int code = 0;
      auto [p, ec] = std::from_chars(mod.data() + 2, mod.data() + mod.size(), code);
      if (ec != std::errc() || p != mod.data() + mod.size() || code < 0 || code > 255) {
        return std::nullopt;
      }
      // Only text fields end at a character; a number ends where its digits do.
      if (conv != 's') return std::nullopt;
      f.terminator = static_cast<char>(static_cast<unsigned char>(code));
      i = close + 1;
    }
    out.push_back(f);
  }
  return out;
}

std::size_t SkipBlanks(std::string_view s, std::size_t pos) {
  while (pos < s.size() && IsBlank(s[pos])) ++pos;
  return pos;
}

// "%d": blanks skipped, an optional sign, then decimal digits. A value that
// does not fit an int is not converted rather than silently clipped.
std::optional<int> ScanDecimal(std::string_view s, std::size_t& pos) {
  std::size_t p = SkipBlanks(s, pos);
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  std::size_t digitsStart = p;
  long long value = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    value = value * 10 + (s[p] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    ++p;
  }
  if (p == digitsStart) return std::nullopt;
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return std::nullopt;
  pos = p;
  return static_cast<int>(value);
}

// "%x": blanks skipped, an optional sign and "0x", then hexadecimal digits of
// either case; up to 32 bits, stored as the int of that bit pattern.
std::optional<int> ScanHex(std::string_view s, std::size_t& pos) {
  std::size_t p = SkipBlanks(s, pos);
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  if (p + 2 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X') &&
      HexDigit(s[p + 2]) >= 0) {
    p += 2;
  }
  std::size_t digitsStart = p;
  std::uint64_t value = 0;
  while (p < s.size() && HexDigit(s[p]) >= 0) {
    value = value * 16 + static_cast<std::uint64_t>(HexDigit(s[p]));
    if (value > 0xFFFFFFFFull) return std::nullopt;
    ++p;
  }
  if (p == digitsStart) return std::nullopt;
  auto bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  pos = p;
  return static_cast<int>(bits);
}

// "%f": blanks skipped, then a real in the C locale's form whatever the
// process locale is, so a "." in a reply is always the decimal mark.
std::optional<double> ScanReal(std::string_view s, std::size_t& pos) {
  std::size_t p = SkipBlanks(s, pos);
  bool negative = false;
  if (p < s.size() && s[p] == '+') {
    ++p;
  } else if (p < s.size() && s[p] == '-') {
    negative = true;
    ++p;
  }
  // from_chars takes no sign of its own after ours.
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data() + p, s.data() + s.size(), value);
  if (ec != std::errc()) return std::nullopt;
  pos = static_cast<std::size_t>(end - s.data());
  return negative ? -value : value;
}

}  // namespace

int ScanTargets(std::string_view source, std::string_view format,
                std::initializer_list<ScanTarget> targets) {
  auto fields = ParseFormat(format);
  if (!fields) return 0;
  source = UpToNul(source);

  const ScanTarget* target = targets.begin();
  int converted = 0;
  std::size_t pos = 0;
  // Set when a text field ran to the end of the source without meeting its
  // terminator: the fields after it are missing, not empty.
  bool exhausted = false;

  for (std::size_t k = 0; k < fields->size(); ++k) {
    const FormatField& f = (*fields)[k];
    if (f.conversion == 0) {
      if (exhausted || pos >= source.size() || source[pos] != f.literal) return converted;
      ++pos;
      continue;
    }
    if (exhausted || target == targets.end()) return converted;

    switch (f.conversion) {
      case 's': {
        auto* out = std::get_if<std::string*>(target);
        if (!out || !*out) return converted;
        std::size_t end = source.size();
        if (f.terminator) {
          end = source.find(*f.terminator, pos);
        } else if (k + 1 < fields->size() && (*fields)[k + 1].conversion == 0) {
          // A text field followed by a literal ends where that literal occurs.
          end = source.find((*fields)[k + 1].literal, pos);
        }
        if (end == std::string_view::npos) {
          end = source.size();
          if (f.terminator) exhausted = true;
        }
        **out = std::string(source.substr(pos, end - pos));
        pos = end;
        if (f.terminator && !exhausted) ++pos;  // the terminator is dropped
        break;
      }
      case 'd':
      case 'x': {
        auto* out = std::get_if<int*>(target);
        if (!out || !*out) return converted;
        auto v = f.conversion == 'd' ? ScanDecimal(source, pos) : ScanHex(source, pos);
        if (!v) return converted;
        **out = *v;
        break;
      }
      case 'f': {
        auto* out = std::get_if<double*>(target);
        if (!out || !*out) return converted;
        auto v = ScanReal(source, pos);
        if (!v) return converted;
        **out = *v;
        break;
      }
    }
    ++converted;
    ++target;
  }
  return converted;
}

// ---- strings -------------------------------------------------------------------

namespace {

// The part of buffer that a (start, count) pair names, clipped to the buffer.
std::string_view Window(std::string_view buffer, int start, int count, std::size_t* offset) {
  if (count < 0) buffer = UpToNul(buffer);
  std::size_t s = start < 0 ? 0 : static_cast<std::size_t>(start);
  if (s > buffer.size()) s = buffer.size();
  std::size_t n = buffer.size() - s;
  if (count >= 0 && static_cast<std::size_t>(count) < n) n = static_cast<std::size_t>(count);
  *offset = s;
  return buffer.substr(s, n);
}

}  // namespace

int FindPattern(std::string_view buffer, int start, int count, std::string_view pattern,
                int caseSensitive, int searchFromRight) {
  std::size_t offset = 0;
  std::string_view hay = Window(buffer, start, count, &offset);
  pattern = UpToNul(pattern);
  if (pattern.empty() || pattern.size() > hay.size()) return -1;

  auto matchesAt = [&](std::size_t i) {
    for (std::size_t k = 0; k < pattern.size(); ++k) {
      auto a = static_cast<unsigned char>(hay[i + k]);
      auto b = static_cast<unsigned char>(pattern[k]);
      if (caseSensitive ? a != b : platform::text::FoldCase(a) != platform::text::FoldCase(b)) {
        return false;
      }
    }
    return true;
  };
  std::size_t last = hay.size() - pattern.size();
  if (searchFromRight) {
    for (std::size_t i = last + 1; i-- > 0;) {
      if (matchesAt(i)) return static_cast<int>(offset + i);
    }
  } else {
    for (std::size_t i = 0; i <= last; ++i) {
      if (matchesAt(i)) return static_cast<int>(offset + i);
    }
  }
  return -1;
}

void FillBytes(std::string* buffer, int start, int count, int value) {
  if (!buffer || start < 0 || count <= 0) return;
  std::size_t s = static_cast<std::size_t>(start);
  std::size_t end = s + static_cast<std::size_t>(count);
  if (buffer->size() < end) buffer->resize(end);
  std::fill(buffer->begin() + static_cast<std::ptrdiff_t>(s),
            buffer->begin() + static_cast<std::ptrdiff_t>(end), static_cast<char>(value));
}

void CopyString(std::string* target, int targetIndex, std::string_view source, int start,
                int count) {
  if (!target) return;
  std::size_t offset = 0;
  std::string_view piece = Window(UpToNul(source), start, count, &offset);
  std::size_t at = targetIndex < 0 ? 0 : static_cast<std::size_t>(targetIndex);
  // The copy is terminated, so whatever stood behind it in the target goes.
  target->resize(at);
  target->append(piece);
}

// ---- files ---------------------------------------------------------------------

namespace {

struct OpenedFile {
  std::mutex mutex;       // one operation at a time on this file
  std::FILE* file = nullptr;
  std::unique_ptr<platform::AtomicFile> atomic;  // instead of file: whole or nothing
  bool text = true;
  bool lastWasWrite = false;
};

std::mutex g_filesMutex;
std::map<int, std::shared_ptr<OpenedFile>> g_files;
int g_nextHandle = 1;

std::shared_ptr<OpenedFile> Lookup(int handle) {
  std::lock_guard lock(g_filesMutex);
  auto it = g_files.find(handle);
  return it == g_files.end() ? nullptr : it->second;
}

// A stdio stream must be repositioned between reading and writing.
void SwitchDirection(OpenedFile& f, bool write) {
  if (f.lastWasWrite != write) {
    std::fseek(f.file, 0, SEEK_CUR);
    f.lastWasWrite = write;
  }
}

int Register(std::shared_ptr<OpenedFile> entry) {
  std::lock_guard lock(g_filesMutex);
  // Handles are not reused while the counter lasts, so a stale handle of a
  // closed file never reaches a file opened later.
  int handle = g_nextHandle;
  while (g_files.count(handle)) handle = handle == INT_MAX ? 1 : handle + 1;
  g_nextHandle = handle == INT_MAX ? 1 : handle + 1;
  g_files.emplace(handle, std::move(entry));
  return handle;
}

}  // namespace

int OpenFile(std::string_view path, int mode, int action, int type) {
  if (path.empty() || path.find('\0') != std::string_view::npos) return -1;
  const bool wholeOrNothing = (action & VAL_WHOLE_OR_NOTHING) != 0;
  const bool ownerOnly = (action & VAL_OWNER_ONLY) != 0;
  action &= ~(VAL_WHOLE_OR_NOTHING | VAL_OWNER_ONLY);
  if (mode != VAL_READ_WRITE && mode != VAL_READ_ONLY && mode != VAL_WRITE_ONLY) return -1;
  if (action != VAL_TRUNCATE && action != VAL_APPEND && action != VAL_OPEN_AS_IS) return -1;
  if (type != VAL_ASCII && type != VAL_BINARY) return -1;
  if (ownerOnly && mode == VAL_READ_ONLY) return -1;
  if (wholeOrNothing && (mode != VAL_WRITE_ONLY || action != VAL_TRUNCATE)) return -1;

  int flags = 0;
  const char* fmode = "rb";
  if (mode == VAL_READ_ONLY) {
    flags |= O_RDONLY;
  } else {
    flags |= (mode == VAL_WRITE_ONLY ? O_WRONLY : O_RDWR) | O_CREAT;
    if (action == VAL_TRUNCATE) flags |= O_TRUNC;
    if (action == VAL_APPEND) flags |= O_APPEND;
    if (mode == VAL_WRITE_ONLY) {
      fmode = action == VAL_APPEND ? "ab" : "wb";
    } else {
      fmode = action == VAL_APPEND ? "a+b" : "r+b";
    }
  }
  // Paths are the program's Windows-1252 text like every other; the file
  // system names files in UTF-8.
  std::string p = platform::text::Cp1252ToUtf8(path);
  if (wholeOrNothing) {
    auto entry = std::make_shared<OpenedFile>();
    entry->atomic = std::make_unique<platform::AtomicFile>(
        p, ownerOnly ? platform::FileAccess::OwnerOnly : platform::FileAccess::Shared);
    if (entry->atomic->Error() != platform::SAVE_OK) return -1;
    entry->text = type == VAL_ASCII;
    return Register(std::move(entry));
  }
  // A FIFO of that name cannot hang the caller; only plain files are accepted.
  // A file that existed before keeps its mode through open(); a secret must
  // not stay readable by others because an older file was.
  int fd = platform::OpenRegularFile(p.c_str(), flags, ownerOnly ? 0600 : 0666, ownerOnly);
  if (fd < 0) return -1;
  // fdopen must not truncate again; "wb" with fdopen does not.
  std::FILE* f = ::fdopen(fd, fmode);
  if (!f) {
    ::close(fd);
    return -1;
  }

  auto entry = std::make_shared<OpenedFile>();
  entry->file = f;
  entry->text = type == VAL_ASCII;
  entry->lastWasWrite = false;
  return Register(std::move(entry));
}

int ReadLine(int handle, std::string* line, int maxChars) {
  auto entry = Lookup(handle);
  if (!entry || !line) return -1;
  std::lock_guard lock(entry->mutex);
  if (!entry->file) return -1;
  SwitchDirection(*entry, false);
  std::FILE* f = entry->file;

  std::size_t limit = maxChars < 0 ? 0 : static_cast<std::size_t>(maxChars);
  std::string out;
  bool any = false;
  try {
    for (;;) {
      int c = getc_unlocked(f);
      if (c == EOF) break;
      any = true;
      if (c == '\n') break;
      if (c == '\r' && entry->text) {
        int next = getc_unlocked(f);
        if (next == '\n') break;
        // A lone CR is part of the line's text.
        if (next != EOF) ungetc(next, f);
      }
      if (out.size() < limit) out.push_back(static_cast<char>(c));
    }
  } catch (const std::bad_alloc&) {
    return -1;  // a line longer than memory is a read that failed, not the program's end
  } catch (const std::length_error&) {
    return -1;
  }
  if (std::ferror(f)) {
    std::clearerr(f);
    return -1;
  }
  if (!any) {
    line->clear();
    return -2;
  }
  *line = std::move(out);
  return static_cast<int>(line->size());
}

int ReadFile(int handle, std::string* buffer, int count) {
  auto entry = Lookup(handle);
  if (!entry || !buffer || count < 0) return -1;
  std::lock_guard lock(entry->mutex);
  if (!entry->file) return -1;
  SwitchDirection(*entry, false);
  std::string out;
  try {
    char chunk[65536];
    while (out.size() < static_cast<std::size_t>(count)) {
      std::size_t want = std::min(sizeof chunk, static_cast<std::size_t>(count) - out.size());
      std::size_t got = std::fread(chunk, 1, want, entry->file);
      out.append(chunk, got);
      if (got < want) break;
    }
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::length_error&) {
    return -1;
  }
  if (std::ferror(entry->file)) {
    std::clearerr(entry->file);
    return -1;
  }
  *buffer = std::move(out);
  return static_cast<int>(buffer->size());
}

int WriteLine(int handle, std::string_view text, int count) {
  auto entry = Lookup(handle);
  if (!entry) return -1;
  std::lock_guard lock(entry->mutex);
  if (!entry->file && !entry->atomic) return -1;
  if (entry->file) SwitchDirection(*entry, true);

  if (count < 0) {
    text = UpToNul(text);
  } else if (static_cast<std::size_t>(count) < text.size()) {
    text = text.substr(0, static_cast<std::size_t>(count));
  }
  std::string_view end = entry->text ? "\r\n" : "\n";
  if (entry->atomic) {
    // Buffered: a failure that only shows later is CloseFile's result.
    if (!entry->atomic->Write(text) || !entry->atomic->Write(end)) return -1;
    return static_cast<int>(text.size() + end.size());
  }
  std::FILE* f = entry->file;
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
      std::fwrite(end.data(), 1, end.size(), f) != end.size() || std::fflush(f) != 0) {
    // Flushed per line so that a full disk shows at the line that failed and
    // not only when the file is closed.
    std::clearerr(f);
    return -1;
  }
  return static_cast<int>(text.size() + end.size());
}

namespace {

std::shared_ptr<OpenedFile> Unregister(int handle) {
  std::lock_guard lock(g_filesMutex);
  auto it = g_files.find(handle);
  if (it == g_files.end()) return nullptr;
  std::shared_ptr<OpenedFile> entry = std::move(it->second);
  g_files.erase(it);
  return entry;
}

}  // namespace

int DiscardFile(int handle) {
  std::shared_ptr<OpenedFile> entry = Unregister(handle);
  if (!entry) return -1;
  std::lock_guard lock(entry->mutex);
  if (entry->atomic) {
    entry->atomic->Cancel();
    entry->atomic.reset();
    return 0;
  }
  if (!entry->file) return -1;
  std::fclose(entry->file);
  entry->file = nullptr;
  return 0;
}

bool WritesInPlace(int handle) {
  auto entry = Lookup(handle);
  if (!entry) return false;
  std::lock_guard lock(entry->mutex);
  return entry->atomic && entry->atomic->InPlace();
}

int CloseFile(int handle) {
  std::shared_ptr<OpenedFile> entry = Unregister(handle);
  if (!entry) return -1;
  std::lock_guard lock(entry->mutex);
  if (entry->atomic) {
    platform::SaveError result = entry->atomic->Commit();
    entry->atomic.reset();
    return result;
  }
  if (!entry->file) return -1;
  int r = std::fclose(entry->file);
  entry->file = nullptr;
  return r == 0 ? 0 : -1;
}
