// How fast the read-out's exports run on a 16 MiB read-out (about 380,000
// lines), against yardsticks measured in the same run:
//   - the text file against mawk doing the same conversion on the same data
//     (goal: at least 5 times faster);
//   - the spreadsheet against a bare libxlsxwriter loop writing the same
//     cells, with the values already read (goal: at most 1.3 times its time),
//     and the export's peak memory above what the program held before it
//     (goal: at most 50 MiB);
//   - for both, the longest time the window could not paint.
// The exports run through their callbacks on the headless front end, as a
// press of their buttons would run them.
//
//   bench_exports --uir FILE --mawk PATH [--dir DIR] [--runs N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <locale.h>

#include "core/state.h"
#include "platform/encoding.h"
#include "platform/headless.h"
#include "platform/keep_alive.h"
#include "platform/ui_dispatch.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/support/headless_app.h"
#include "ui/Pendral_V2_6.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadoutBytes = 16u << 20;

// The conversion the text file makes with YYYY-MM-DD, ";" and decimal comma
// for an RS-485 logger, written for mawk.
constexpr const char* kAwkScript = R"AWK(
{
  sub(/\r.*/, "")
  $0 = substr($0, 7, 4) "-" substr($0, 4, 2) "-" substr($0, 1, 2) substr($0, 11)
  p = index(substr($0, 1, 100), ",")
  if (p == 0) p = 1
  head = substr($0, 1, p - 1)
  tail = substr($0, p)
  gsub(/,/, ";", head)
  gsub(/,/, ";", tail)
  gsub(/\./, ",", tail)
  printf "%s%s\r\n", head, tail
}
)AWK";

std::string MakeReadout() {
  std::string text;
  text.reserve(kReadoutBytes + 64);
  unsigned state = 12345;
  auto next = [&](unsigned mod) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % mod;
  };
  char line[128];
  for (long i = 0; text.size() < kReadoutBytes; ++i) {
    long minutes = i * 15;
    int n = std::snprintf(line, sizeof line,
                          "%02ld.%02ld.%04ld %02ld:%02ld:00,%u.%03u,-%u.%03u,%u.%02u\r\n",
                          (minutes / 1440) % 28 + 1, (minutes / 40320) % 12 + 1,
                          2021 + minutes / 483840, (minutes / 60) % 24, minutes % 60, next(100),
                          next(1000), next(40), next(1000), 900 + next(200), next(100));
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

double Seconds(const std::function<void()>& run) {
  Clock::time_point t0 = Clock::now();
  run();
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Best(int runs, const std::function<void()>& run) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(run));
  return best;
}

// The window's chances to paint: the front end's keep-alive hook stands in
// as a recorder of the longest time between two of them.
Clock::time_point g_lastAlive;
double g_longestGap = 0;
void RecordAlive() {
  Clock::time_point now = Clock::now();
  g_longestGap = std::max(g_longestGap, std::chrono::duration<double>(now - g_lastAlive).count());
  g_lastAlive = now;
}
// Runs an export and returns the longest time the window could not paint.
double LongestGap(const std::function<void()>& run) {
  g_longestGap = 0;
  g_lastAlive = Clock::now();
  platform::SetKeepAliveHook(RecordAlive);
  run();
  RecordAlive();
  platform::SetKeepAliveHook(nullptr);
  return g_longestGap;
}

long StatusKiB(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

// Resets the peak resident size to the current one.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return static_cast<bool>(out);
}

int Run(const std::vector<std::string>& args, const std::string& output) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Row {
  std::string stamp;  // UTF-8
  std::vector<double> values;
};

// The cells the spreadsheet export writes for these lines (all of the usual
// form: a time stamp and values, each line ending in CR).
std::vector<Row> SheetCells(const std::string& text) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  std::vector<Row> rows;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::size_t p = line.find(',');
    if (p == std::string::npos) continue;
    Row row;
    row.stamp = platform::text::Cp1252ToUtf8(line.substr(0, p));
    while (p != std::string::npos && row.values.size() < 25) {
      if (line.compare(p + 1, std::string::npos, "\r") == 0) break;
      row.values.push_back(static_cast<double>(strtof_l(line.c_str() + p + 1, nullptr, c)));
      p = line.find(',', p + 1);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void BareLoop(const std::vector<Row>& rows, const fs::path& folder) {
  std::string tmpdir = folder.string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = tmpdir.data();
  std::string file = (folder / "bare.xlsx").string();
  lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  worksheet_set_column(ws, 0, 0, 20.0, nullptr);
  lxw_format* stamp = workbook_add_format(wb);
  format_set_num_format(stamp, "DD.MM.YYYY HH:MM:SS");
  lxw_row_t r = 0;
  for (const Row& row : rows) {
    worksheet_write_string(ws, r, 0, row.stamp.c_str(), stamp);
    lxw_col_t col = 1;
    for (double v : row.values) worksheet_write_number(ws, r, col++, v, nullptr);
    ++r;
  }
  if (workbook_close(wb) != LXW_NO_ERROR) std::fprintf(stderr, "bare loop: close failed\n");
}

}  // namespace

int main(int argc, char* argv[]) {
  std::string uir = "Pendral_V2_6.uir", mawk = "/usr/bin/mawk";
  fs::path dir = fs::temp_directory_path() / ("ostrell-export-bench-" + std::to_string(::getpid()));
  int runs = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--uir") uir = argv[i + 1];
    else if (a == "--mawk") mawk = argv[i + 1];
    else if (a == "--dir") dir = argv[i + 1];
    else if (a == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "cache");
  // The desktop's opener stands in as a program that takes the file and ends.
  std::ofstream(dir / "bin" / "xdg-open") << "#!/bin/sh\nexit 0\n";
  fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
  ::setenv("PATH", ((dir / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (dir / "cache").string().c_str(), 1);

  auto front = std::make_shared<platform::ui::HeadlessFrontEnd>();
  if (!testsupport::StartHeadlessApp(front, uir, 0, 1)) {
    std::fprintf(stderr, "cannot load %s\n", uir.c_str());
    return 1;
  }
  readout_logger_kind = 1;
  SetCtrlVal(tab_readout, TAB_READOUT_DATE_FORMAT, 1);
  SetCtrlVal(tab_readout, TAB_READOUT_SEPARATOR, 3);
  SetCtrlVal(tab_readout, TAB_READOUT_DECIMAL, 2);

  const std::string readout = MakeReadout();
  ResetTextBox(tab_readout, TAB_READOUT_DATA, readout);
  int lines = 0;
  GetNumTextBoxLines(tab_readout, TAB_READOUT_DATA, &lines);
  std::printf("read-out: %zu bytes, %d lines; best of %d runs\n\n", readout.size(), lines, runs);

  // ---- text file against mawk ----
  const fs::path ours = dir / "export.txt", theirs = dir / "mawk.txt", input = dir / "readout.txt";
  double text = Best(runs, [&] {
    front->QueueFileSelect(VAL_NEW_FILE_SELECTED, ours.string());
    platform::ui::UserPress(tab_readout, TAB_READOUT_SAVE_FILE);
  });
  std::ofstream(input, std::ios::binary) << readout;
  std::ofstream(dir / "convert.awk") << kAwkScript;
  int mawkStatus = 0;
  double awk = Best(runs, [&] {
    mawkStatus = Run({mawk, "-f", (dir / "convert.awk").string(), input.string()}, theirs.string());
  });
  bool same = ReadFile(ours) == ReadFile(theirs);
  std::printf("text file:    %7.1f ms   mawk: %7.1f ms   %.1f times faster (goal >= 5)%s\n",
              text * 1e3, awk * 1e3, awk / text,
              mawkStatus != 0 ? "  [mawk failed]" : same ? "" : "  [outputs differ]");
  // The same into a memory file system, where the file's sync to the disk
  // costs nothing: what the conversion and the writing take by themselves.
  const fs::path shm = "/dev/shm";
  if (fs::is_directory(shm)) {
    const fs::path inMemory = shm / ("ostrell-export-bench-" + std::to_string(::getpid()) + ".txt");
    double noSync = Best(runs, [&] {
      front->QueueFileSelect(VAL_NEW_FILE_SELECTED, inMemory.string());
      platform::ui::UserPress(tab_readout, TAB_READOUT_SAVE_FILE);
    });
    std::printf("  without the disk's sync (%s): %.1f ms, %.1f times faster than mawk\n",
                shm.c_str(), noSync * 1e3, awk / noSync);
    fs::remove(inMemory);
  }

  // ---- spreadsheet against the bare library loop ----
  std::vector<Row> rows = SheetCells(readout);
  long before = StatusKiB("VmRSS:");
  bool peakReset = ResetPeak();
  // In turns, so that a change of the machine's pace meets both alike.
  double sheet = 1e30, bare = 1e30;
  long peak = 0;
  for (int i = 0; i < std::min(runs, 3); ++i) {
    sheet = std::min(sheet, Seconds([&] { platform::ui::UserPress(tab_readout, TAB_READOUT_EXCEL); }));
    if (i == 0) peak = StatusKiB("VmHWM:");
    bare = std::min(bare, Seconds([&] { BareLoop(rows, dir); }));
  }
  std::printf("spreadsheet:  %7.1f ms   bare loop: %7.1f ms   %.2f times its time (goal <= 1.3)\n",
              sheet * 1e3, bare * 1e3, sheet / bare);
  double textGap = LongestGap([&] {
    front->QueueFileSelect(VAL_NEW_FILE_SELECTED, ours.string());
    platform::ui::UserPress(tab_readout, TAB_READOUT_SAVE_FILE);
  });
  double sheetGap = LongestGap([&] { platform::ui::UserPress(tab_readout, TAB_READOUT_EXCEL); });
  std::printf("longest time the window cannot paint: text file %.0f ms, spreadsheet %.0f ms\n",
              textGap * 1e3, sheetGap * 1e3);
  if (peakReset) {
    std::printf("spreadsheet memory: %.1f MiB above the %.1f MiB held before (goal <= 50)\n",
                (peak - before) / 1024.0, before / 1024.0);
  } else {
    std::printf("spreadsheet memory: peak not measurable here (/proc/self/clear_refs)\n");
  }
  for (const auto& p : front->Popups()) {
    if (p.kind == platform::ui::PopupRecord::Message) {
      std::printf("popup: %s\n", platform::text::Cp1252ToUtf8(p.text).c_str());
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
