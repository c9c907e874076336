#include "platform/excel_report.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/desktop_open.h"
#include "platform/encoding.h"
#include "platform/keep_alive.h"

namespace {

// The longest text one cell holds.
constexpr std::size_t kMaxCellText = 32767;
constexpr double kClosePollSeconds = 0.01;

struct CellRef {
  lxw_row_t row = 0;  // from 0
  lxw_col_t col = 0;
};

// "B12" -> row 11, column 1. Upper-case letters, a row without leading zeros.
bool ParseCell(std::string_view name, CellRef* ref) {
  std::size_t i = 0;
  long col = 0;
  while (i < name.size() && i < 3 && name[i] >= 'A' && name[i] <= 'Z') {
    col = col * 26 + (name[i] - 'A' + 1);
    ++i;
  }
  if (i == 0 || col > kExcelMaxColumns) return false;
  if (i >= name.size() || name[i] < '1' || name[i] > '9' || name.size() - i > 7) return false;
  long row = 0;
  for (; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    row = row * 10 + (name[i] - '0');
  }
  if (row > kExcelMaxRows) return false;
  ref->row = static_cast<lxw_row_t>(row - 1);
  ref->col = static_cast<lxw_col_t>(col - 1);
  return true;
}

struct PendingCell {
  lxw_col_t col = 0;
  enum Kind { Blank, Number, Text } kind = Blank;
  double number = 0;
  std::string text;  // UTF-8
  lxw_format* format = nullptr;
};

struct Sheet {
  int workbook = 0;
  lxw_worksheet* worksheet = nullptr;
  // The row being filled; it reaches the file when a later row starts.
  long row = -1;
  std::vector<PendingCell> cells;
};

struct Book {
  lxw_workbook* workbook = nullptr;
  std::string folder;
  std::string temporary;  // written here, renamed to its dated name when whole
  std::map<std::string, lxw_format*, std::less<>> formats;
  std::vector<int> sheets;
};

std::mutex g_mutex;
std::set<int> g_applications;
std::map<int, std::unique_ptr<Book>> g_books;  // fixed in memory: the writer keeps their texts
std::map<int, Sheet> g_sheets;
int g_nextHandle = 1;

int NewHandle() { return g_nextHandle++; }

Sheet* FindSheet(int handle) {
  auto it = g_sheets.find(handle);
  return it == g_sheets.end() || !it->second.worksheet ? nullptr : &it->second;
}

void WriteRow(Sheet& sheet) {
  if (sheet.row < 0) return;
  auto row = static_cast<lxw_row_t>(sheet.row);
  for (const PendingCell& c : sheet.cells) {
    switch (c.kind) {
      case PendingCell::Number:
        worksheet_write_number(sheet.worksheet, row, c.col, c.number, c.format);
        break;
      case PendingCell::Text:
        worksheet_write_string(sheet.worksheet, row, c.col, c.text.c_str(), c.format);
        break;
      case PendingCell::Blank:
        worksheet_write_blank(sheet.worksheet, row, c.col, c.format);
        break;
    }
  }
  sheet.cells.clear();
}

// The pending cell that a name addresses, starting its row when it is new.
int PendingAt(int worksheet, std::string_view name, PendingCell** cell) {
  Sheet* sheet = FindSheet(worksheet);
  if (!sheet) return ER_BAD_HANDLE;
  CellRef ref;
  if (!ParseCell(name, &ref)) return ER_BAD_CELL;
  if (static_cast<long>(ref.row) < sheet->row) return ER_ROW_ORDER;
  if (static_cast<long>(ref.row) > sheet->row) {
    WriteRow(*sheet);
    sheet->row = ref.row;
  }
  for (PendingCell& c : sheet->cells) {
    if (c.col == ref.col) {
      *cell = &c;
      return 0;
    }
  }
  PendingCell& added = sheet->cells.emplace_back();
  added.col = ref.col;
  *cell = &added;
  return 0;
}

bool MakeFolder(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

std::string WorkbookFolder() {
  // Relative paths in these variables are to be ignored, as the desktop's
  // folder conventions say.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::string folder;
  if (cache && cache[0] == '/') {
    folder = std::string(cache) + "/ostrell-config";
  } else if (home && home[0] == '/') {
    folder = std::string(home) + "/.cache/ostrell-config";
  }
  if (MakeFolder(folder)) return folder;
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
}

bool SyncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Gives the whole temporary file its dated name, never replacing a file that
// is there (another export of the same second, or anything else).
std::string Publish(const std::string& temporary, const std::string& folder) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  for (int n = 1; n < 1000; ++n) {
    std::string name = folder + "/ostrell-export-" + stamp +
                       (n > 1 ? "-" + std::to_string(n) : std::string()) + ".xlsx";
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
      platform::SyncFolder(folder);
      return name;
    }
    if (errno == EEXIST) continue;
    // A file system without the no-replace rename: look first, then rename.
    if (errno != EINVAL && errno != ENOSYS) return "";
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0) continue;
    if (::rename(temporary.c_str(), name.c_str()) != 0) return "";
    platform::SyncFolder(folder);
    return name;
  }
  return "";
}

// The same file, unchanged since `before` was taken.
bool SameFile(const struct stat& now, const struct stat& before) {
  return now.st_dev == before.st_dev && now.st_ino == before.st_ino &&
         now.st_size == before.st_size && now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

}  // namespace

int ExcelRpt_ApplicationNew(int, int* application) {
  if (!platform::DesktopOpenerAvailable()) return ER_NO_OPENER;
  std::lock_guard lock(g_mutex);
  int handle = NewHandle();
  g_applications.insert(handle);
  if (application) *application = handle;
  return 0;
}

int ExcelRpt_WorkbookNew(int application, int* workbook) {
  std::string folder = WorkbookFolder();
  std::lock_guard lock(g_mutex);
  if (!g_applications.count(application)) return ER_BAD_HANDLE;
  auto book = std::make_unique<Book>();
  book->folder = folder;
  book->temporary = folder + "/.ostrell-export-XXXXXX";
  int fd = ::mkstemp(book->temporary.data());
  if (fd < 0) return ER_WRITE_FAILED;
  ::close(fd);
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  // The rows wait on disk beside the workbook, not in a /tmp that may be memory.
  options.tmpdir = book->folder.data();
  book->workbook = workbook_new_opt(book->temporary.c_str(), &options);
  if (!book->workbook) {
    ::unlink(book->temporary.c_str());
    return ER_WRITE_FAILED;
  }
  int handle = NewHandle();
  g_books.emplace(handle, std::move(book));
  if (workbook) *workbook = handle;
  return 0;
}

int ExcelRpt_WorksheetNew(int workbook, int, int* worksheet) {
  std::lock_guard lock(g_mutex);
  auto it = g_books.find(workbook);
  if (it == g_books.end()) return ER_BAD_HANDLE;
  lxw_worksheet* ws = workbook_add_worksheet(it->second->workbook, nullptr);
  if (!ws) return ER_WRITE_FAILED;
  int handle = NewHandle();
  Sheet& sheet = g_sheets[handle];
  sheet.workbook = workbook;
  sheet.worksheet = ws;
  it->second->sheets.push_back(handle);
  if (worksheet) *worksheet = handle;
  return 0;
}

int ExcelRpt_SetCellRangeAttribute(int worksheet, std::string_view range, int attribute,
                                   double value) {
  std::lock_guard lock(g_mutex);
  Sheet* sheet = FindSheet(worksheet);
  if (!sheet) return ER_BAD_HANDLE;
  CellRef ref;
  if (!ParseCell(range, &ref)) return ER_BAD_CELL;
  if (attribute != ER_CR_ATTR_COLUMN_WIDTH) return ER_BAD_ATTRIBUTE;
  if (!std::isfinite(value) || value < 0) return ER_BAD_VALUE;
  return worksheet_set_column(sheet->worksheet, ref.col, ref.col, value, nullptr) == LXW_NO_ERROR
             ? 0
             : ER_BAD_VALUE;
}

int ExcelRpt_SetCellRangeAttribute(int worksheet, std::string_view range, int attribute,
                                   std::string_view value) {
  std::lock_guard lock(g_mutex);
  if (attribute != ER_CR_ATTR_NUMBER_FORMAT) return ER_BAD_ATTRIBUTE;
  PendingCell* cell = nullptr;
  if (int e = PendingAt(worksheet, range, &cell)) return e;
  Book& book = *g_books.at(g_sheets.at(worksheet).workbook);
  auto it = book.formats.find(value);
  if (it == book.formats.end()) {
    lxw_format* format = workbook_add_format(book.workbook);
    std::string code = platform::text::Cp1252ToUtf8(value);
    format_set_num_format(format, code.c_str());
    it = book.formats.emplace(std::string(value), format).first;
  }
  cell->format = it->second;
  return 0;
}

int ExcelRpt_SetCellValue(int worksheet, std::string_view cell, double value) {
  // The file's numbers are finite: an infinity or NaN would damage the workbook.
  if (!std::isfinite(value)) return ER_BAD_VALUE;
  std::lock_guard lock(g_mutex);
  PendingCell* c = nullptr;
  if (int e = PendingAt(worksheet, cell, &c)) return e;
  c->kind = PendingCell::Number;
  c->number = value;
  c->text.clear();
  return 0;
}

int ExcelRpt_SetCellValue(int worksheet, std::string_view cell, std::string_view text) {
  if (text.size() > kMaxCellText) return ER_BAD_VALUE;
  std::lock_guard lock(g_mutex);
  PendingCell* c = nullptr;
  if (int e = PendingAt(worksheet, cell, &c)) return e;
  c->kind = PendingCell::Text;
  c->text = platform::text::Cp1252ToUtf8(text);
  return 0;
}

int ExcelRpt_WorkbookShow(int workbook, std::function<void()> not_opened) {
  std::unique_ptr<Book> owned;
  bool rowsWritten = true;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_books.find(workbook);
    if (it == g_books.end()) return ER_BAD_HANDLE;
    for (int s : it->second->sheets) {
      if (Sheet* sheet = FindSheet(s)) {
        WriteRow(*sheet);
        // The rows wait in a temporary file whose write errors the library
        // does not check: a full disk would give a workbook that lacks rows
        // and says nothing. Its stream remembers them.
        if (FILE* rows = sheet->worksheet->optimize_tmpfile) {
          rowsWritten = rowsWritten && std::fflush(rows) == 0 && !std::ferror(rows);
        }
      }
      g_sheets.erase(s);
    }
    owned = std::move(it->second);
    g_books.erase(it);
  }
  const Book& book = *owned;
  // Closing writes the file (the rows compressed into it: seconds for a big
  // read-out) and frees the workbook, whatever its result. It runs on a
  // thread of its own while this one keeps the window painting.
  std::future<bool> closing = std::async(std::launch::async, [&book, rowsWritten] {
    return workbook_close(book.workbook) == LXW_NO_ERROR && rowsWritten &&
           SyncFile(book.temporary);
  });
  while (closing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    platform::WaitKeepingAlive(kClosePollSeconds);
  }
  bool written = closing.get();
  std::string file = written ? Publish(book.temporary, book.folder) : "";
  if (file.empty()) {
    ::unlink(book.temporary.c_str());
    return ER_WRITE_FAILED;
  }
  // The opener's verdict may come long after this returns. By then the
  // workbook may be the user's own: a program that took it may have saved
  // into it before the opener ended with an error (an opener that ran the
  // program in the foreground reports that program's failure). Only the
  // file as it was written is removed, and only then is the failure told.
  struct stat as_written {};
  if (::lstat(file.c_str(), &as_written) != 0) {
    ::unlink(file.c_str());
    return ER_WRITE_FAILED;
  }
  auto failed = [file, as_written, not_opened = std::move(not_opened)] {
    struct stat now {};
    if (::lstat(file.c_str(), &now) != 0 || !SameFile(now, as_written)) return;
    ::unlink(file.c_str());
    if (not_opened) not_opened();
  };
  if (platform::OpenWithDesktop(file, std::move(failed)) != platform::OPEN_OK) {
    ::unlink(file.c_str());
    return ER_NO_OPENER;
  }
  return 0;
}

std::string ExcelRpt_WorkbookFolder() { return WorkbookFolder(); }
