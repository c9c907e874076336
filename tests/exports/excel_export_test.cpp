// The spreadsheet export through the real callback: the workbook it writes is
// read back with a real reader (openpyxl), and it is "opened" by a stand-in
// for the desktop's opener on PATH that records the file it was given.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/lease.h"
#include "platform/encoding.h"
#include "tests/support/app_fixture.h"
#include "tests/support/disk_full.h"
#include "tests/support/env_var.h"
#include "tests/support/work_dir.h"

namespace {

using platform::W;
using platform::ui::PopupRecord;
using testsupport::EnvVar;
namespace fs = std::filesystem;

const std::string kTimeStampFormat = "DD.MM.YYYY HH:MM:SS";

struct SheetCell {
  std::string type, value, format;
};

struct Workbook {
  std::string file;
  int sheets = 0;
  std::string width_a;
  std::map<std::string, SheetCell> cells;  // by name, "B3"
};

class ExcelExport : public testsupport::AppFixture {
 protected:
  testsupport::WorkDir dir;
  fs::path bin = dir.path() / "bin";
  fs::path cache = dir.path() / "cache";
  fs::path record = dir.path() / "opened.txt";
  fs::path pids = dir.path() / "openers.txt";
  std::unique_ptr<EnvVar> path_, cache_;

  void SetUp() override {
    fs::create_directories(bin);
    cache_ = std::make_unique<EnvVar>("XDG_CACHE_HOME", cache.string());
    SetPath(bin.string() + ":/usr/bin:/bin");
  }
  void SetPath(const std::string& value) {
    path_.reset();  // the old value back first
    path_ = std::make_unique<EnvVar>("PATH", value);
  }
  void TearDown() override {
    // No opener outlives its test, and none tells its end to the next one.
    for (pid_t pid : Openers()) {
      if (!Reaped(pid)) ::kill(pid, SIGKILL);
    }
    AwaitOpeners(Openers().size());
    AppFixture::TearDown();
    path_.reset();
    cache_.reset();
  }
  // The desktop's opener, as a stand-in that records its arguments and its
  // process id, and then runs the given shell commands.
  void InstallOpener(const std::string& then) {
    SetPath(bin.string() + ":/usr/bin:/bin");
    fs::path opener = bin / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record.string()
                          << "'\necho $$ >> '" << pids.string() << "'\n" << then << "\n";
    fs::permissions(opener, fs::perms::owner_all);
  }
  void InstallOpener(int status) { InstallOpener("exit " + std::to_string(status)); }
  // No opener anywhere on PATH.
  void NoOpener() {
    fs::remove(bin / "xdg-open");
    SetPath(bin.string());
  }
  // Before a case of a table: no opener or workbook of an earlier case counts.
  void FreshCase() {
    AwaitOpeners(Openers().size());
    fs::remove(record);
    fs::remove(pids);
    fs::remove_all(cache);
  }

  // The openers started so far, each once its record is whole.
  std::vector<pid_t> Openers() {
    std::ifstream in(pids);
    std::vector<pid_t> found;
    for (std::string l; std::getline(in, l) && !in.eof();) found.push_back(std::stoi(l));
    return found;
  }
  static bool Reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }
  template <typename Condition>
  static bool WaitUntil(Condition done, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // Waits until `count` openers have started and each has ended and been
  // reaped: the program has then dealt with every end.
  void AwaitOpeners(std::size_t count, double seconds = 10) {
    bool done = WaitUntil(
        [&] {
          std::vector<pid_t> started = Openers();
          return started.size() >= count &&
                 std::all_of(started.begin(), started.end(), [](pid_t p) { return Reaped(p); });
        },
        seconds);
    EXPECT_TRUE(done) << "openers started: " << Openers().size() << " of " << count;
  }

  void Start(int lang, int dateFormat = 0) {
    StartApp(lang);
    SetCtrlVal(tab_readout, TAB_READOUT_DATE_FORMAT, dateFormat);
  }
  void Export(const std::string& view) {
    ResetTextBox(tab_readout, TAB_READOUT_DATA, view);
    platform::ui::UserPress(tab_readout, TAB_READOUT_EXCEL);
  }
  std::vector<std::string> Opened() {
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  std::vector<std::string> CacheFiles() {
    std::vector<std::string> names;
    if (!fs::exists(cache / "ostrell-config")) return names;
    for (const auto& e : fs::directory_iterator(cache / "ostrell-config")) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
  std::vector<PopupRecord> Messages() { return front->Popups(); }

  // The one workbook the last export opened, as the reader sees it.
  Workbook Opened1() {
    Workbook wb;
    AwaitOpeners(1);
    std::vector<std::string> opened = Opened();
    EXPECT_EQ(opened.size(), 1u);
    if (opened.size() != 1) return wb;
    wb.file = opened[0];
    // Debian's Python, which has Debian's openpyxl.
    std::string command = "/usr/bin/python3 '" OSTRELL_TEST_DATA "/exports/read_workbook.py' '" +
                          wb.file + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    EXPECT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << out;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) {
      if (l.rfind("sheets ", 0) == 0) {
        wb.sheets = std::stoi(l.substr(7));
      } else if (l.rfind("width A ", 0) == 0) {
        wb.width_a = l.substr(8);
      } else {
        std::vector<std::string> f;
        std::istringstream fields(l);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        EXPECT_EQ(f.size(), 4u) << l;
        if (f.size() == 4) wb.cells[f[0]] = {f[1], f[2], f[3]};
      }
    }
    return wb;
  }
};

// Numbers as the file holds them: 16 significant digits, the form its
// writer prints them in (the programs show at most 15).
std::string Number(double v) {
  char b[40];
  std::snprintf(b, sizeof b, "%.16g", v);
  return b;
}
// A value as the export reads it: single precision, widened.
std::string Single(float v) { return Number(static_cast<double>(v)); }

TEST_F(ExcelExport, SheetLayoutReadBackCellByCell) {
  InstallOpener(0);
  Start(0);
  Export("12.03.2021 10:15:00,1.5,20.25\r\n"           // row 1
         "Loggerspeicher ist leer!\r\n"                // no comma: no row
         "12.03.2021 10:30:00,7,\r\n"                  // final comma and CR: no cell for it
         "12.03.2021 10:45:00,7,\n"                    // final comma, no CR: 0
         "12.03.2021 11:00:00,1,,2\r\n"                // empty field: 0
         "12.03.2021 11:15:00,0.1, 2.5V,abc\r\n"       // single precision; blanks, units
         "12.03.2021 11:30:00,+1.50-2.25+3.00\r\n"     // SDI-12 values in one field
         "12.03.2021 11:45:00,1e39,nan,3\r\n"          // no number the file can hold
         "M\xFC" "ller 12:00,-4.5e-3\r\n");            // Windows-1252 text
  EXPECT_TRUE(Messages().empty());
  Workbook wb = Opened1();
  EXPECT_EQ(wb.sheets, 1);
  // Width 20 as the file stores it, with the cell padding the programs add.
  EXPECT_EQ(wb.width_a, "20.7109375");

  std::map<std::string, SheetCell> expected = {
      {"A1", {"s", "12.03.2021 10:15:00", kTimeStampFormat}},
      {"B1", {"n", Number(1.5), "General"}},
      {"C1", {"n", Number(20.25), "General"}},
      {"A2", {"s", "12.03.2021 10:30:00", kTimeStampFormat}},
      {"B2", {"n", Number(7), "General"}},
      {"A3", {"s", "12.03.2021 10:45:00", kTimeStampFormat}},
      {"B3", {"n", Number(7), "General"}},
      {"C3", {"n", Number(0), "General"}},
      {"A4", {"s", "12.03.2021 11:00:00", kTimeStampFormat}},
      {"B4", {"n", Number(1), "General"}},
      {"C4", {"n", Number(0), "General"}},
      {"D4", {"n", Number(2), "General"}},
      {"A5", {"s", "12.03.2021 11:15:00", kTimeStampFormat}},
      {"B5", {"n", Single(0.1f), "General"}},
      {"C5", {"n", Number(2.5), "General"}},
      {"D5", {"n", Number(0), "General"}},
      {"A6", {"s", "12.03.2021 11:30:00", kTimeStampFormat}},
      {"B6", {"n", Number(1.5), "General"}},
      {"A7", {"s", "12.03.2021 11:45:00", kTimeStampFormat}},
      {"D7", {"n", Number(3), "General"}},
      {"A8", {"s", "M\\xfcller 12:00", kTimeStampFormat}},
      {"B8", {"n", Single(-4.5e-3f), "General"}},
  };
  for (const auto& [name, cell] : expected) {
    auto it = wb.cells.find(name);
    ASSERT_NE(it, wb.cells.end()) << name;
    EXPECT_EQ(it->second.type, cell.type) << name;
    EXPECT_EQ(it->second.value, cell.value) << name;
    EXPECT_EQ(it->second.format, cell.format) << name;
  }
  for (const auto& [name, cell] : wb.cells) {
    EXPECT_TRUE(expected.count(name)) << "unexpected cell " << name << " = " << cell.value;
  }
  EXPECT_EQ(Single(0.1f).substr(0, 14), "0.100000001490");
  // The opened file is the user's: it stays, in the cache folder, named by date.
  EXPECT_EQ(fs::path(wb.file).parent_path(), cache / "ostrell-config");
  EXPECT_EQ(fs::path(wb.file).filename().string().rfind("ostrell-export-", 0), 0u);
  EXPECT_EQ(fs::path(wb.file).extension(), ".xlsx");
  EXPECT_EQ(CacheFiles().size(), 1u);
}

TEST_F(ExcelExport, DateStepInTheTimeStampOnly) {
  InstallOpener(0);
  Start(1, 1);
  Export("12.03.2021 10:15:00,1.5,20.25\r\n");
  Workbook wb = Opened1();
  EXPECT_EQ(wb.cells["A1"].value, "2021-03-12 10:15:00");
  EXPECT_EQ(wb.cells["A1"].format, kTimeStampFormat);
  EXPECT_EQ(wb.cells["C1"].value, Number(20.25));
}

TEST_F(ExcelExport, ValuesUpToColumnZWithTheNoticeOnce) {
  auto values = [](int count, const std::string& tail) {
    std::string line = "t";
    for (int v = 1; v <= count; ++v) line += "," + std::to_string(v);
    return line + tail + "\r\n";
  };
  struct Case {
    const char* what;
    std::string view;
    bool notice;
  } cases[] = {
      {"25 values", values(25, ""), false},
      {"26 values", values(26, ""), true},
      {"25 values and a final comma", values(25, ","), true},
      {"twice 30 values", values(30, "") + values(30, ""), true},
  };
  for (const Case& c : cases) {
    FreshCase();
    InstallOpener(0);
    Start(1);
    Export(c.view);
    Workbook wb = Opened1();
    EXPECT_EQ(wb.cells["Z1"].value, Number(25)) << c.what;
    EXPECT_EQ(wb.cells.count("AA1"), 0u) << c.what;
    std::vector<PopupRecord> m = Messages();
    if (c.notice) {
      ASSERT_EQ(m.size(), 1u) << c.what;
      EXPECT_EQ(m[0].title, "Info");
      EXPECT_EQ(m[0].text,
                "Data was imported up to column Z. Your Excel version does not support a "
                "higher column index for the import function!");
    } else {
      EXPECT_TRUE(m.empty()) << c.what;
    }
    AppFixture::TearDown();
  }
}

TEST_F(ExcelExport, NoDataNoOpenerOrOpenerFailing) {
  const std::string noData = std::string(W("Keine Messdaten vorhanden! Bitte zuerst Logger auslesen!").view());
  const std::string startFailed =
      "Error during Excel-Launch!\n\nPlease make sure that Microsoft Excel is installed! Excel "
      "version 2000 or newer is supported!";
  struct Case {
    const char* what;
    int language;
    std::string view;
    int opener;  // -1 none on PATH, else its exit status
    std::string title, text;
    bool opened;
  } cases[] = {
      {"no data (German)", 0, "", 0, "Info", noData, false},
      {"no data (English)", 1, "", 0, "Error!", "No data available! Please read data from logger first!", false},
      {"no opener", 1, "t,1\r\n", -1, "Error", startFailed, false},
      {"opener finds no program", 1, "t,1\r\n", 3, "Error", startFailed, true},
      {"opener finds no program (German)", 0, "t,1\r\n", 4, "Error!",
       std::string(W("Fehler beim Start von Excel!\n\nBitte sicherstellen, dass Microsoft Excel "
                     "installiert ist! Excel Version 2000 oder neuer wird unterstützt!").view()),
       true},
  };
  for (const Case& c : cases) {
    FreshCase();
    if (c.opener < 0) {
      NoOpener();
    } else {
      InstallOpener(c.opener);
    }
    Start(c.language);
    Export(c.view);
    AwaitOpeners(c.opened ? 1 : 0);
    std::vector<PopupRecord> m = Messages();
    ASSERT_EQ(m.size(), 1u) << c.what;
    EXPECT_EQ(m[0].title, c.title) << c.what;
    EXPECT_EQ(m[0].text, c.text) << c.what;
    EXPECT_EQ(Opened().size(), c.opened ? 1u : 0u) << c.what;
    // A workbook no program took is not left behind.
    EXPECT_TRUE(CacheFiles().empty()) << c.what;
    AppFixture::TearDown();
  }
}

// The desktop's opener tells at length what it tried ("x-www-browser: not
// found" and more); none of it reaches the program's own output, and it
// waits on no input of the program's terminal.
TEST_F(ExcelExport, TheOpenersOwnOutputStaysOutOfTheProgramsOwn) {
  const fs::path where = bin / "where";
  // Read in a command substitution, whose own output does not change the
  // stand-in's.
  InstallOpener("w=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2)\nprintf '%s\\n' \"$w\" > '" +
                where.string() + "'\necho 'x-www-browser: not found' >&2\nexit 3");
  Start(1);
  Export("t,1\r\n");
  AwaitOpeners(1);
  std::ifstream in(where);
  std::vector<std::string> streams;
  for (std::string l; std::getline(in, l);) streams.push_back(l);
  EXPECT_EQ(streams, std::vector<std::string>(3, "/dev/null"));
  EXPECT_EQ(Messages().size(), 1u) << "the failure is still told";
}

// The opener is judged by how it ends, however long that takes: an exit with
// an error, even after seconds (a busy desktop that finds no program), is
// told and takes the workbook away; an exit without error, or an opener that
// runs on (one that keeps the spreadsheet program in the foreground), has
// opened it. The export waits for none of it, and lets the line go as it
// returns.
TEST_F(ExcelExport, TheOpenerIsJudgedByHowItEndsWheneverThatIs) {
  const std::string startFailed =
      std::string(W("Fehler beim Start von Excel!\n\nBitte sicherstellen, dass Microsoft Excel "
                    "installiert ist! Excel Version 2000 oder neuer wird unterstützt!").view());
  struct Case {
    const char* what;
    std::string opener;  // what the stand-in does once it has recorded itself
    bool running;        // still running when the export is done
    bool failed;         // the popup shown and the workbook removed
  } cases[] = {
      {"fails after 6 s", "sleep 6\nexit 4", true, true},
      {"succeeds at once", "exit 0", false, false},
      {"keeps running until ended", "exec sleep 600", true, false},
      // The program it ran saved into the workbook, then ended with an error:
      // the file is the user's now.
      {"fails after the workbook was saved", "printf saved >> \"$1\"\nexit 4", false, false},
  };
  for (const Case& c : cases) {
    FreshCase();
    InstallOpener(c.opener);
    Start(0);
    Export("12.03.2021 10:15:00,1.5\r\n");
    ASSERT_TRUE(WaitUntil([&] { return Openers().size() == 1; }, 10)) << c.what;
    const pid_t opener = Openers()[0];
    if (c.running) {
      EXPECT_FALSE(Reaped(opener)) << c.what;
      bool lineFree = false;
      std::thread([&] { lineFree = static_cast<bool>(take_line()); }).join();
      EXPECT_TRUE(lineFree) << c.what;
      EXPECT_TRUE(Messages().empty()) << c.what;
      EXPECT_EQ(CacheFiles().size(), 1u) << c.what;
      if (!c.failed) ::kill(opener, SIGTERM);
    }
    AwaitOpeners(1, 30);

    std::vector<std::string> opened = Opened();  // its arguments, one a line
    ASSERT_EQ(opened.size(), 1u) << c.what;
    EXPECT_EQ(fs::path(opened[0]).parent_path(), cache / "ostrell-config") << c.what;
    std::vector<PopupRecord> m = Messages();
    if (c.failed) {
      ASSERT_EQ(m.size(), 1u) << c.what;
      EXPECT_EQ(m[0].title, "Error!");
      EXPECT_EQ(m[0].text, startFailed);
      EXPECT_TRUE(CacheFiles().empty()) << c.what;
    } else {
      EXPECT_TRUE(m.empty()) << c.what;
      EXPECT_EQ(CacheFiles(), std::vector<std::string>{fs::path(opened[0]).filename().string()})
          << c.what;
    }
    AppFixture::TearDown();
  }
}

// A workbook that cannot be written whole is told, and nothing of it stays.
TEST_F(ExcelExport, WorkbookThatCannotBeWrittenIsToldAndLeavesNothing) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "12.03.2021 10:15:00,1.5,20.25,3.125,4.5\r\n";
  const std::string told = "Cannot write the Excel file! Please check free disk space and access rights of the folder:\n";

  // No folder to write into: the cache's place is taken by a file, and so is the
  // temporary folder's.
  InstallOpener(0);
  dir.Write("taken", "a file, not a folder");
  {
    EnvVar noCache("XDG_CACHE_HOME", (dir.path() / "taken" / "cache").string());
    EnvVar noTmp("TMPDIR", (dir.path() / "taken" / "tmp").string());
    Start(1);
    Export(big);
  }
  std::vector<PopupRecord> m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].title, "Error!");
  EXPECT_EQ(m[0].text, told + (dir.path() / "taken" / "tmp").string());
  EXPECT_TRUE(Opened().empty());
  AppFixture::TearDown();

  // A write that fails part way (the file size limit).
  Start(1);
  {
    testsupport::DiskFullAfter full(64 * 1024);
    Export(big);
  }
  m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text, told + (cache / "ostrell-config").string());
  EXPECT_TRUE(Opened().empty());
  EXPECT_TRUE(CacheFiles().empty());
}

// More data lines than a sheet has rows: the rows that fit are written, and
// the user is told once how many lines were left out.
TEST_F(ExcelExport, LinesPastTheLastRowAreCountedAndTold) {
  InstallOpener(0);
  Start(0);
  std::string view;
  const int total = 1048576 + 3;
  view.reserve(static_cast<std::size_t>(total) * 6 + 64);
  view += "first,1\r\n";
  for (int i = 1; i < total; ++i) view += i == 1048575 ? "last,2\r\n" : "t,1\r\n";
  view += "no comma\r\n";
  Export(view);
  AwaitOpeners(1);

  std::vector<PopupRecord> m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].title, "Info");
  EXPECT_EQ(m[0].text, "Ein Tabellenblatt fasst nur 1048576 Zeilen: 3 Datenzeilen konnten "
                       "nicht exportiert werden!");
  // The sheet's first and last rows, without reading a million rows through openpyxl.
  std::vector<std::string> opened = Opened();
  ASSERT_EQ(opened.size(), 1u);
  std::string command =
      "/usr/bin/python3 -c \"import sys,zipfile,re; x=zipfile.ZipFile(sys.argv[1]).read("
      "'xl/worksheets/sheet1.xml').decode(); rows=re.findall(r'<row r=\\\"(\\d+)\\\"', x); "
      "print(len(rows), rows[0], rows[-1], "
      "re.search(r'<c r=\\\"A1048576\\\"[^>]*><is><t>([^<]*)', x).group(1))\" '" +
      opened[0] + "'";
  FILE* p = ::popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  EXPECT_EQ(::pclose(p), 0);
  EXPECT_EQ(std::string(buf, n), "1048576 1 1048576 last\n");
}

}  // namespace
