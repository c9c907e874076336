// Saving and loading a whole logger configuration through the two buttons of
// the program tab, with the file dialog answered by the headless front end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "tests/support/app_fixture.h"
#include "tests/support/disk_full.h"
#include "tests/support/save_places.h"
#include "tests/support/stuck_fifo.h"
#include "tests/support/work_dir.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using platform::kW;
using platform::ui::PopupRecord;

// Snapshot and the checks index these by position: texts[1] is the APN and texts[7] the FTP path.
constexpr int kGsmTexts[] = {TAB_GSM_PIN,          TAB_GSM_APN,        TAB_GSM_USER,
                             TAB_GSM_PASSWORD,     TAB_GSM_FTP_SERVER, TAB_GSM_FTP_USER,
                             TAB_GSM_FTP_PASSWORD, TAB_GSM_FTP_PATH,   TAB_GSM_STATION_ID};
// Snapshot appends these after the GSM switch and interval, so numbers[2] is INTERVAL_MIN and
// numbers[3] is INTERVAL_SEC. The earlier tool's expected numbers follow this order too.
constexpr int kProgramNumbers[] = {
    TAB_PROGRAM_INTERVAL_MIN, TAB_PROGRAM_INTERVAL_SEC, TAB_PROGRAM_CLOCK_AUTO,
    TAB_PROGRAM_CLOCK_MANUAL, TAB_PROGRAM_CLOCK_HH,     TAB_PROGRAM_CLOCK_MM,
    TAB_PROGRAM_CLOCK_SS,     TAB_PROGRAM_START_IMMEDIATE, TAB_PROGRAM_START_MANUAL,
    TAB_PROGRAM_START_HH,     TAB_PROGRAM_START_MM,     TAB_PROGRAM_START_SS,
    TAB_PROGRAM_BEEP_ON,      TAB_PROGRAM_BEEP_OFF,     TAB_PROGRAM_LED_ON,
    TAB_PROGRAM_LED_OFF};

// Binary mode keeps every byte as it is on disk, CR included.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The file's lines; every one must end in CR LF.
std::vector<std::string> CrLfLines(const std::string& bytes) {
  // The line ends themselves are checked here, one failure per bad line. Each line is still
  // collected, so a later count check shows what was read.
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
    // A last line without CR LF runs to the end of the bytes. pos then moves past the end, and the
    // loop stops.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(pos, end - pos);
    // A CR or LF left inside a line means a lone line end somewhere in the file.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone line end in " << line;
    lines.push_back(line);
    pos = end + 2;
  }
  return lines;
}

// Every line, the last one included, gets CR LF.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// Only the nine permission bits, so 0600 means read and write for the owner alone.
unsigned Permissions(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 0777;
}

// Everything the file carries, as the controls and the table show it.
struct Configuration {
  // The defaulted == compares every member in order. cells and cellModes run row by row over the
  // table's current size, so a table of a different size never compares equal.
  std::vector<std::string> texts;
  std::vector<int> numbers;
  std::vector<int> dimmed;
  int loggerType = 0;
  std::vector<std::string> cells;
  std::vector<int> cellModes;
  bool operator==(const Configuration&) const = default;
};

class ConfigFile : public testsupport::AppFixture {
 public:
  testsupport::WorkDir work;
  using AppFixture::Attr;
  using AppFixture::Cell;
  using AppFixture::CellAttr;
  using AppFixture::Int;
  using AppFixture::Columns;
  using AppFixture::Rows;
  using AppFixture::Text;

  // The dialog's answer is queued before the press, and the front end gives it to the next file
  // dialog the button opens.
  void Save(const std::string& path, int dialogResult = VAL_NEW_FILE_SELECTED) {
    front->QueueFileSelect(dialogResult, path);
    ui::UserPress(tab_program, TAB_PROGRAM_SAVE_FILE);
  }
  void Load(const std::string& path, int dialogResult = VAL_EXISTING_FILE_SELECTED) {
    front->QueueFileSelect(dialogResult, path);
    ui::UserPress(tab_program, TAB_PROGRAM_LOAD_FILE);
  }
  // The lines are written with CR LF to in.log, which is then loaded through the dialog.
  void LoadLines(const std::vector<std::string>& lines) {
    work.Write("in.log", CrLf(lines));
    Load("in.log");
  }
  std::vector<PopupRecord> Messages() {
    // File dialogs are recorded as popups too, so only message popups are kept here.
    std::vector<PopupRecord> out;
    for (const auto& p : front->Popups()) {
      if (p.kind == PopupRecord::Message) out.push_back(p);
    }
    return out;
  }
  void SetCell(int col, int row, std::string_view text) {
    ASSERT_EQ(SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {col, row}, text), 0);
  }
  int RingItemCount(int col, int row) {
    int n = -1;
    GetNumTableCellRingItems(tab_program, TAB_PROGRAM_TABLE, {col, row}, &n);
    return n;
  }
  // The colours and modes of a row state over columns 1 to last.
  void ExpectRowState(int row, bool active, int last) {
    SCOPED_TRACE("row " + std::to_string(row));
    for (int c = 1; c <= last; ++c) {
      EXPECT_EQ(CellAttr(c, row, ATTR_TEXT_BGCOLOR), active ? VAL_WHITE : VAL_LT_GRAY)
          << "column " << c;
    }
    // Column 2 stays hot whether the row is active or not. Columns 3 to last are white and hot
    // when the row is active, light gray and indicator when it is not.
    EXPECT_EQ(CellAttr(2, row, ATTR_CELL_MODE), VAL_HOT);
    for (int c = 3; c <= last; ++c) {
      EXPECT_EQ(CellAttr(c, row, ATTR_CELL_MODE), active ? VAL_HOT : VAL_INDICATOR)
          << "column " << c;
    }
  }
  // Checks columns 1 to texts.size() only; the cells after them are not looked at.
  void ExpectRow(int row, const std::vector<std::string>& texts) {
    for (std::size_t c = 0; c < texts.size(); ++c) {
      EXPECT_EQ(Cell(static_cast<int>(c) + 1, row), texts[c])
          << "row " << row << " column " << c + 1;
    }
  }
  Configuration Snapshot() {
    Configuration s;
    for (int c : kGsmTexts) {
      s.texts.push_back(Text(tab_gsm, c));
      s.dimmed.push_back(Attr(tab_gsm, c, ATTR_DIMMED));
    }
    s.numbers.push_back(Int(tab_gsm, TAB_GSM_ENABLE));
    s.numbers.push_back(Int(tab_gsm, TAB_GSM_INTERVAL));
    for (int c : kProgramNumbers) s.numbers.push_back(Int(tab_program, c));
    s.loggerType = Int(main_panel, MAINPANEL_LOGGER_TYPE);
    // Rows() and Columns() are the table's size at the time, so a rebuilt table changes the
    // snapshot's length.
    for (int r = 1; r <= Rows(); ++r) {
      for (int c = 1; c <= Columns(); ++c) {
        s.cells.push_back(Cell(c, r));
        s.cellModes.push_back(CellAttr(c, r, ATTR_CELL_MODE));
      }
    }
    return s;
  }
};

// ---- saving ----------------------------------------------------------------------

struct SaveCase {
  int type;
  std::string loggerTypeLine;
  int columns;
  // The lines expected just after the 26 key lines; fewer than four checks only those given.
  std::vector<std::string> rowLines;  // rows 1 to 4
};

// gtest prints a parameter through this, so a failing case names its type.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << "type " << c.type; }

class SaveFormat : public ConfigFile, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveFormat, WritesTheKeyLinesThenOneLinePerRow) {
  const auto& c = GetParam();
  // German texts for logger type 1.
  StartApp(0, 1);
  SelectType(c.type);
  SetCtrlVal(tab_gsm, TAB_GSM_ENABLE, 1);
  SetCtrlVal(tab_gsm, TAB_GSM_PIN, "1234");
  SetCtrlVal(tab_gsm, TAB_GSM_APN, "internet.example");
  SetCtrlVal(tab_gsm, TAB_GSM_USER, "");
  SetCtrlVal(tab_gsm, TAB_GSM_PASSWORD, "a=b,c");
  SetCtrlVal(tab_gsm, TAB_GSM_FTP_SERVER, "ftp.example");
  // The file must hold ü as the single byte 0xFC, as the Modem_FTPUN line expects.
  SetCtrlVal(tab_gsm, TAB_GSM_FTP_USER, kW<"Müller">);
  SetCtrlVal(tab_gsm, TAB_GSM_FTP_PASSWORD, "pw");
  SetCtrlVal(tab_gsm, TAB_GSM_FTP_PATH, "/up/");
  SetCtrlVal(tab_gsm, TAB_GSM_INTERVAL, 30);
  SetCtrlVal(tab_gsm, TAB_GSM_STATION_ID, "St 1");
  SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_SEC, 15);
  SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_MIN, 2);
  // Choosing manual clock through the user event turns automatic off through the pair, which the
  // file saves as "Uhrzeit automatisch stellen=0".
  ui::UserSetInt(tab_program, TAB_PROGRAM_CLOCK_MANUAL, 1);
  SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_HH, 7);
  SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_MM, 8);
  SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_SS, 9);
  SetCtrlVal(tab_program, TAB_PROGRAM_START_HH, 10);
  SetCtrlVal(tab_program, TAB_PROGRAM_START_MM, 11);
  SetCtrlVal(tab_program, TAB_PROGRAM_START_SS, 12);
  ui::UserSetInt(tab_program, TAB_PROGRAM_BEEP_OFF, 1);
  if (c.columns > 0) {
    SetCell(3, 1, "1");
    SetCell(4, 1, "1F");
    // The command goes to the last column, which is 6 for the RS-485 layouts and 5 for SDI-12.
    SetCell(c.columns, 1, c.columns == 6 ? "GetCounts!" : "M!");
    ClickActive(3);
    // The comma stays in the cell, so row 3's line gets one field more than the others:
    // "3,Ja,1,2,,," for six columns.
    SetCell(3, 3, "1,2");  // saved as it stands, comma and all
  }
  // The status text is set so the check below can show that saving leaves it alone.
  status_ok("before");

  Save("saved.log");

  ASSERT_TRUE(Messages().empty());
  std::string bytes = work.Read("saved.log");
  std::vector<std::string> lines = CrLfLines(bytes);
  const std::vector<std::string> keyLines = {
      "Enable_GSM_Modem=1",
      "Modem_PIN=1234",
      "Modem_APN=internet.example",
      "Modem_USER=",
      "Modem_Password=a=b,c",
      "Modem_FTP_Server=ftp.example",
      "Modem_FTPUN=M\xfcller",
      "Modem_FTP_Password=pw",
      "Modem_FTP_Path=/up/",
      "Modem_Int=30",
      "Modem_Station_ID=St 1",
      c.loggerTypeLine,
      "Interval=15",
      "Interval_minutes=2",
      "Uhrzeit automatisch stellen=0",
      "Uhrzeit hh=7",
      "Uhrzeit mm=8",
      "Uhrzeit ss=9",
      "Sofort Logger starten=1",
      "Startzeit hh=10",
      "Startzeit mm=11",
      "Startzeit ss=12",
      "Signalt\xf6ne aktiv=0",
      "LEDs aktiv=1",
      "Tabelle Zeilenzahl=" + std::to_string(c.columns > 0 ? 200 : 0),
      "Tabelle Spaltenzahl=" + std::to_string(c.columns),
  };
  // 26 key lines, plus one line for each of the 200 rows when the type has a table.
  ASSERT_EQ(lines.size(), c.columns > 0 ? 226u : 26u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 26), keyLines);
  for (std::size_t r = 0; r < c.rowLines.size(); ++r) {
    EXPECT_EQ(lines[26 + r], c.rowLines[r]) << "row " << r + 1;
  }
  if (c.columns > 0) {
    // Row 200 is saved like every other inactive row, with all its value fields empty.
    EXPECT_EQ(lines.back(), c.columns == 6 ? "200,Nein,,,," : "200,Nein,,,");
  }

  // The file holds secrets; saving talks to nobody and shows nothing.
  EXPECT_EQ(Permissions(work.path() / "saved.log"), 0600u);
  EXPECT_EQ(Text(main_panel, MAINPANEL_STATUS_TEXT), "before");
  EXPECT_EQ(logger_type, c.type) << "saving copies the selector";
}

// Type 3 saves the six-column RS-485 layout as type 1 does, type 2 the five SDI-12 columns, and
// type 5 no table at all.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SaveFormat,
    ::testing::Values(
        SaveCase{1, "LoggerType=1", 6,
                 {"1,Ja,1,1F,,GetCounts!", "2,Nein,,,,", "3,Ja,1,2,,,", "4,Nein,,,,"}},
        SaveCase{3, "LoggerType=3", 6, {"1,Ja,1,1F,,GetCounts!", "2,Nein,,,,"}},
        SaveCase{2, "LoggerType=2", 5, {"1,Ja,1,1F,M!", "2,Nein,,,", "3,Ja,1,2,,"}},
        SaveCase{5, "LoggerType=5", 0, {}}),
    [](const auto& info) { return "Type" + std::to_string(info.param.type); });

// ---- round trip ------------------------------------------------------------------

struct RoundTripCase {
  int type;
  int lang;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << "type " << c.type << " language " << c.lang;
}

class RoundTrip : public ConfigFile, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, LoadingASavedFileGivesEverythingBack) {
  const auto& c = GetParam();
  // A long user command makes a cell of 1200 characters and a line over 999.
  const std::string longCommand = "GetProfile!" + std::string(1200, 'P');
  // The commands file is written before the app starts, and its one line ends in CR LF.
  work.Write("OstrellRS485_Additional_Commands.txt", longCommand + "\r\n");
  StartApp(c.lang, c.type);
  // The command column is 5 in the SDI-12 table of type 2 and 6 in the RS-485 table.
  const int last = c.type == 2 ? 5 : 6;

  ui::UserSetInt(tab_gsm, TAB_GSM_ENABLE, 1);
  const std::vector<std::string> gsm = {
      "0000", "internet.interval.de", "", kW<"pä=ss,wörd">, "ftp.example.org", kW<"Müller">,
      "x=y", "/Pegel Interval 3/", kW<"Station Größe € "> + std::string(60, 'S')};
  for (std::size_t i = 0; i < gsm.size(); ++i) SetCtrlVal(tab_gsm, kGsmTexts[i], gsm[i]);
  SetCtrlVal(tab_gsm, TAB_GSM_INTERVAL, 1440);
  SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_MIN, 99999);
  SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_SEC, 59);
  ui::UserSetInt(tab_program, TAB_PROGRAM_CLOCK_MANUAL, 1);
  ui::UserSetInt(tab_program, TAB_PROGRAM_START_MANUAL, 1);
  ui::UserSetInt(tab_program, TAB_PROGRAM_LED_OFF, 1);
  SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_HH, 23);
  SetCtrlVal(tab_program, TAB_PROGRAM_START_SS, 59);

  SetCell(3, 1, c.type == 2 ? "12" : "4");
  SetCell(4, 1, c.type == 2 ? "?" : "fF");
  SetCell(last, 1, c.type == 2 ? "D0!" : longCommand);
  // Rows 2, 77 and 200 are made active; 3, 150 and 199 stay inactive for the state checks.
  for (int row : {2, 77, 200}) ClickActive(row);
  SetCell(3, 77, kW<"ä">);
  SetCell(last - 1, 200, std::string(80, 'A'));
  SetCell(last, 200, c.type == 2 ? "M!" : "GetSomethingElse!");  // no item of the ring
  SetCell(3, 150, "3");  // an inactive row keeps its texts too
  // Taken just before saving, so it is exactly what the file must give back.
  Configuration saved = Snapshot();
  Save("round.log");
  ASSERT_TRUE(Messages().empty());

  // Everything else, then the file again.
  SelectType(c.type);
  // The GSM switch goes off through the user event and every value changes, so the load has
  // something to restore.
  ui::UserSetInt(tab_gsm, TAB_GSM_ENABLE, 0);
  for (int control : kGsmTexts) SetCtrlVal(tab_gsm, control, "other");
  SetCtrlVal(tab_gsm, TAB_GSM_INTERVAL, 5);
  for (int control : kProgramNumbers) SetCtrlVal(tab_program, control, 1);
  // Only a snapshot that differs before loading can prove the load restored anything.
  ASSERT_NE(Snapshot(), saved);

  Load("round.log");
  ASSERT_TRUE(Messages().empty());
  // Types 3 and 4 share the RS-485 layout and come back as 1.
  if (c.type == 4) saved.loggerType = 1;
  // The whole snapshot must match, including the long cell, the texts with umlauts and the
  // inactive row's text.
  EXPECT_TRUE(Snapshot() == saved);
  // The 1200-character command in the last column comes back at full length.
  EXPECT_EQ(Cell(last, 1).size(), c.type == 2 ? 3u : longCommand.size());
  for (int row : {1, 2, 77, 200}) ExpectRowState(row, true, last);
  for (int row : {3, 150, 199}) ExpectRowState(row, false, last);

  // Saved again, the file is the same to the byte.
  Save("again.log");
  std::string first = work.Read("round.log");
  // 12 is the length of "LoggerType=4", which the second save writes as "LoggerType=1".
  if (c.type == 4) first.replace(first.find("LoggerType=4"), 12, "LoggerType=1");
  EXPECT_EQ(work.Read("again.log"), first);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RoundTrip,
                         ::testing::Values(RoundTripCase{1, 0}, RoundTripCase{4, 1},
                                           RoundTripCase{2, 0}, RoundTripCase{2, 1}),
                         [](const auto& info) {
                           // The suite name carries both type and language, because type 2 runs in
                           // both.
                           return "Type" + std::to_string(info.param.type) + "Language" +
                                  std::to_string(info.param.lang);
                         });

// ---- a file of the earlier tool ----------------------------------------------------

class EarlierToolFile : public ConfigFile, public ::testing::WithParamInterface<bool> {};

TEST_P(EarlierToolFile, LoadsWithCrLfAndWithLf) {
  // The earlier tool's file, read byte for byte from the test data folder.
  std::string bytes = Slurp(fs::path(OSTRELL_TEST_DATA) / "configuration" / "fixtures" /
                            "rs485_earlier_tool.log");
  // The checks below hold for these exact 3326 bytes only.
  ASSERT_EQ(bytes.size(), 3326u) << "the fixture's bytes changed";
  if (!GetParam()) {
    std::string lf;
    // The LF form drops every CR, so each CR LF becomes a lone LF.
    for (char ch : bytes) {
      if (ch != '\r') lf += ch;
    }
    bytes = lf;
  }
  work.Write("earlier.log", bytes);
  StartApp(1, 2);  // English, SDI-12: the file's type is set, the table stays
  // The file's row 5 must overwrite this cell with an empty text.
  SetCell(4, 5, "x");

  Load("earlier.log");

  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Int(tab_gsm, TAB_GSM_ENABLE), 1);
  // Loading the GSM switch as on undims the read-back button too.
  EXPECT_EQ(Attr(tab_gsm, TAB_GSM_READ_BACK, ATTR_DIMMED), 0);
  const std::vector<std::string> gsm = {"4711",        "internet.m2m.example", "",
                                        "geheim",      "ftp.pegel.example",    kW<"Brücke Süd">,
                                        kW<"Öl=Wasser">, kW<"/daten/süd/">,       kW<"Pegel Süd 3">};
  for (std::size_t i = 0; i < gsm.size(); ++i) EXPECT_EQ(Text(tab_gsm, kGsmTexts[i]), gsm[i]);
  EXPECT_EQ(Int(tab_gsm, TAB_GSM_INTERVAL), 120);
  EXPECT_EQ(logger_type, 1);
  EXPECT_EQ(Int(main_panel, MAINPANEL_LOGGER_TYPE), 1);
  // Matches kProgramNumbers one by one, from the intervals through the LED pair.
  const std::vector<int> numbers = {15, 30, 0, 1, 6, 45, 0, 0, 1, 7, 0, 30, 0, 1, 1, 0};
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    EXPECT_EQ(Int(tab_program, kProgramNumbers[i]), numbers[i]) << "control " << i;
  }
  // Six fields into the five SDI-12 columns the table still has.
  EXPECT_EQ(Columns(), 5);
  // A row's sixth field finds no column in the five-column table and is dropped.
  ExpectRow(1, {"1", "Ja", "1", "1F", "00012F"});
  ExpectRow(4, {"4", "Ja", "4", "2A", "ABCDEF"});
  // An inactive row in the file still sets its texts, down to empty cells.
  ExpectRow(5, {"5", "Nein", "", "", ""});
  ExpectRowState(3, false, 5);
  ExpectRowState(4, true, 5);
  ExpectRowState(200, false, 5);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, EarlierToolFile, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "CrLf" : "Lf"; });

// ---- loading: what each kind of line does -------------------------------------------

struct LoadCase {
  const char* name;
  // The layout is built by StartApp before loading, so a file can be loaded into either table.
  int type;  // the table built before loading
  int lang;
  std::vector<std::string> file;
  // before runs after the common presets, check after the load.
  std::function<void(ConfigFile&)> before;
  std::function<void(ConfigFile&)> check;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> RowLines(int count, const std::function<std::string(int)>& line) {
  std::vector<std::string> out;
  // One line from line(r) for each row, 1 to count.
  for (int r = 1; r <= count; ++r) out.push_back(line(r));
  return out;
}

// a is taken by value and returned with b appended.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class LoadLine : public ConfigFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadLine, ChangesWhatTheFileNames) {
  const auto& c = GetParam();
  StartApp(c.lang, c.type);
  // Known values before each load, so a check can tell what a line changed and what it left alone.
  SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_SEC, 20);
  SetCtrlVal(tab_gsm, TAB_GSM_PIN, "0000");
  SetCtrlVal(tab_gsm, TAB_GSM_APN, "old.apn");
  if (c.before) c.before(*this);
  // The status and the log's first line are set so the checks can show the load leaves both as
  // they were.
  status_ok("before");
  ResetTextBox(textbox_panel, TEXTBOXPANEL_LOG, "log");

  LoadLines(c.file);

  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Attr(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE), 1);
  EXPECT_EQ(Text(main_panel, MAINPANEL_STATUS_TEXT), "before");
  EXPECT_EQ(Attr(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR), VAL_GREEN);
  std::string log;
  GetTextBoxLine(textbox_panel, TEXTBOXPANEL_LOG, 0, &log);
  EXPECT_EQ(log, "log");
  c.check(*this);
}

const std::vector<std::string> kSixColumnHead = {"Tabelle Zeilenzahl=1", "Tabelle Spaltenzahl=6"};

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadLine,
    ::testing::Values(
        LoadCase{"FiveFieldRowsInSdi12", 2, 0,
                 Join({"LoggerType=2", "Tabelle Zeilenzahl=200", "Tabelle Spaltenzahl=5"},
                      RowLines(200,
                               [](int r) {
                                 // Odd rows are active; column 3 holds r % 5, so row 7 reads
                                 // "7,Ja,2,a,M!".
                                 return std::to_string(r) + (r % 2 ? ",Ja," : ",Nein,") +
                                        std::to_string(r % 5) + ",a,M!";
                               })),
                 nullptr,
                 [](ConfigFile& t) {
                   for (int r = 1; r <= 200; ++r) {
                     t.ExpectRow(r, {std::to_string(r), r % 2 ? "Ja" : "Nein",
                                     std::to_string(r % 5), "a", "M!"});
                     t.ExpectRowState(r, r % 2 == 1, 5);
                   }
                 }},
        LoadCase{"CommaInAPortCellShiftsTheFields", 1, 0,
                 Join(kSixColumnHead, {"1,Ja,1,2,1F,00012F,GetCounts!"}), nullptr,
                 [](ConfigFile& t) {
                   t.ExpectRow(1, {"1", "Ja", "1", "2", "1F", "00012F,GetCounts!"});
                 }},
        LoadCase{"Type3LoadsAs1AndTheTableIsNotRebuilt", 2, 0, {"LoggerType=3"},
                 [](ConfigFile& t) { t.SetCell(3, 150, "4"); },
                 [](ConfigFile& t) {
                   EXPECT_EQ(logger_type, 1);
                   EXPECT_EQ(t.Int(main_panel, MAINPANEL_LOGGER_TYPE), 1);
                   EXPECT_EQ(t.Columns(), 5);
                   EXPECT_EQ(t.Cell(3, 150), "4");
                 }},
        LoadCase{"ActiveOtherThanJaInLetterCaseLoadsInactive", 1, 0,
                 Join(kSixColumnHead, {"1,ja,1,01,000001,GetCounts!"}), nullptr,
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Cell(2, 1), "ja");
                   t.ExpectRowState(1, false, 6);
                 }},
        LoadCase{"YesUnderGermanTextsLoadsActive", 1, 0,
                 Join({"Tabelle Zeilenzahl=2", "Tabelle Spaltenzahl=6"},
                      {"1,No,1,01,000001,GetCounts!", "2,Yes,2,02,000002,GetCounts!"}),
                 nullptr,
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Cell(2, 1), "No");
                   EXPECT_EQ(t.Cell(2, 2), "Yes");
                   t.ExpectRowState(1, false, 6);
                   t.ExpectRowState(2, true, 6);
                 }},
        LoadCase{"KeysInAnyOrderCaseAndWithTextBeforeThem", 1, 0,
                 {"  ledS AKTIV=0", "\tinterval_MINUTES=7", "INTERVAL=5", "x modem_apn=x.y",
                  kW<"SIGNALTÖNE AKTIV=0">},
                 nullptr,
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_LED_ON), 0);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_LED_OFF), 1);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_INTERVAL_MIN), 7);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_INTERVAL_SEC), 5);
                   EXPECT_EQ(t.Text(tab_gsm, TAB_GSM_APN), "x.y");
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_BEEP_OFF), 1);
                 }},
        LoadCase{"FileEndingAfter50RowsKeepsTheRest", 1, 0,
                 Join({"Tabelle Zeilenzahl=200", "Tabelle Spaltenzahl=6"},
                      RowLines(50, [](int r) { return std::to_string(r) + ",Ja,1,,,"; })),
                 [](ConfigFile& t) { t.SetCell(3, 51, "2"); },
                 [](ConfigFile& t) {
                   t.ExpectRow(50, {"50", "Ja", "1"});
                   t.ExpectRowState(50, true, 6);
                   t.ExpectRow(51, {"51", "Nein", "2"});
                   EXPECT_EQ(t.CellAttr(3, 51, ATTR_CELL_MODE), VAL_INDICATOR);
                 }},
        LoadCase{"GsmSwitchOnUndims", 1, 0, {"Enable_GSM_Modem=1"}, nullptr,
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Int(tab_gsm, TAB_GSM_ENABLE), 1);
                   EXPECT_EQ(t.Attr(tab_gsm, TAB_GSM_PIN, ATTR_DIMMED), 0);
                   EXPECT_EQ(t.Attr(tab_gsm, TAB_GSM_READ_BACK, ATTR_DIMMED), 0);
                 }},
        LoadCase{"GsmSwitchOffDims", 1, 0, {"Enable_GSM_Modem=0"},
                 [](ConfigFile&) { ui::UserSetInt(tab_gsm, TAB_GSM_ENABLE, 1); },
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Int(tab_gsm, TAB_GSM_ENABLE), 0);
                   EXPECT_EQ(t.Attr(tab_gsm, TAB_GSM_INTERVAL, ATTR_DIMMED), 1);
                   EXPECT_EQ(t.Attr(tab_gsm, TAB_GSM_READ_BACK, ATTR_DIMMED), 1);
                   // Switching GSM off dims the fields but leaves their texts.
                   EXPECT_EQ(t.Text(tab_gsm, TAB_GSM_APN), "old.apn");
                 }},
        LoadCase{"ColumnCountWithoutRowCountReadsNoRows", 1, 0,
                 {"Tabelle Spaltenzahl=6", "1,Ja,4,FF,000001,GetCounts!", "Interval=9"}, nullptr,
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Cell(3, 1), "");
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_INTERVAL_SEC), 9);
                 }},
        LoadCase{"NegativeRowCountReadsNoRows", 1, 0,
                 {"Tabelle Zeilenzahl=-5", "Tabelle Spaltenzahl=6", "1,Ja,4,FF,000001,X!"},
                 nullptr, [](ConfigFile& t) { EXPECT_EQ(t.Cell(3, 1), ""); }},
        LoadCase{"RowCountBeyondTheTableReadsThatManyLines", 1, 0,
                 Join(Join({"Tabelle Zeilenzahl=202", "Tabelle Spaltenzahl=6"},
                           RowLines(201, [](int r) { return std::to_string(r) + ",Ja,3,,,"; })),
                      {"Interval=7", "Interval_minutes=3"}),
                 nullptr,
                 [](ConfigFile& t) {
                   t.ExpectRow(200, {"200", "Ja", "3"});
                   EXPECT_EQ(t.Rows(), 200);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_INTERVAL_SEC), 20)
                       << "line 202 of the rows is read as a row";
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_INTERVAL_MIN), 3);
                 }},
        LoadCase{"LoggerTypeAfterTheRowsDoesNotChangeTheirForm", 1, 0,
                 Join(kSixColumnHead, {"1,Ja,3,AB,00000A,GetTemperature!", "LoggerType=2"}),
                 nullptr,
                 [](ConfigFile& t) {
                   t.ExpectRow(1, {"1", "Ja", "3", "AB", "00000A", "GetTemperature!"});
                   EXPECT_EQ(logger_type, 2);
                   EXPECT_EQ(t.Int(main_panel, MAINPANEL_LOGGER_TYPE), 2);
                   EXPECT_EQ(t.Columns(), 6);
                 }},
        // A key word inside a value does not take its line over.
        LoadCase{"KeyWordsInsideValuesKeepTheirLines", 1, 0,
                 {"Modem_APN=internet.interval.de", "Modem_Station_ID=Pegel Interval 3",
                  "Modem_FTP_Path=/up/MODEM_PIN/", "Modem_FTP_Server=loggertype=1"},
                 nullptr,
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Text(tab_gsm, TAB_GSM_APN), "internet.interval.de");
                   EXPECT_EQ(t.Text(tab_gsm, TAB_GSM_STATION_ID), "Pegel Interval 3");
                   EXPECT_EQ(t.Text(tab_gsm, TAB_GSM_FTP_PATH), "/up/MODEM_PIN/");
                   EXPECT_EQ(t.Text(tab_gsm, TAB_GSM_FTP_SERVER), "loggertype=1");
                   // The PIN key inside the FTP path's value does not set the PIN.
                   EXPECT_EQ(t.Text(tab_gsm, TAB_GSM_PIN), "0000");
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_INTERVAL_SEC), 20);
                   EXPECT_EQ(logger_type, 1);
                 }},
        LoadCase{"SixFieldsIntoAFiveColumnTable", 2, 0,
                 Join({"LoggerType=1"}, Join(kSixColumnHead, {"1,Ja,2,1F,00012F,GetCounts!"})),
                 nullptr,
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Columns(), 5);
                   t.ExpectRow(1, {"1", "Ja", "2", "1F", "00012F"});
                   t.ExpectRowState(1, true, 5);
                 }},
        LoadCase{"FewerFieldsLeaveTheMissingCellsEmpty", 1, 0,
                 Join(kSixColumnHead, {"1,Nein,3"}),
                 [](ConfigFile& t) {
                   t.SetCell(4, 1, "1F");
                   t.SetCell(6, 1, "GetCounts!");
                 },
                 [](ConfigFile& t) {
                   t.ExpectRow(1, {"1", "Nein", "3", "", "", ""});
                   t.ExpectRowState(1, false, 6);
                 }},
        LoadCase{"CommandOutsideTheRingIsKeptAsItsValue", 1, 0,
                 Join(kSixColumnHead, {"1,Ja,1,01,000001,GetSoilSalinity!"}), nullptr,
                 [](ConfigFile& t) {
                   // A ring cell keeps a text outside its items as its value, and the ring keeps
                   // its 6 items.
                   EXPECT_EQ(t.Cell(6, 1), "GetSoilSalinity!");
                   EXPECT_EQ(t.CellAttr(6, 1, ATTR_CELL_TYPE), VAL_CELL_RING);
                   EXPECT_EQ(t.RingItemCount(6, 1), 6);
                 }},
        LoadCase{"ValuesThatAreNoNumbersChangeNothing", 1, 0,
                 {"Interval=abc", "Modem_Int=", "LoggerType=x", "Uhrzeit automatisch stellen=",
                  "Enable_GSM_Modem=on", "Interval_minutes=99999999999", "Interval_minutes"},
                 nullptr,
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_INTERVAL_SEC), 20);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_INTERVAL_MIN), 10);
                   EXPECT_EQ(t.Int(tab_gsm, TAB_GSM_INTERVAL), 60);
                   EXPECT_EQ(logger_type, 1);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_CLOCK_AUTO), 1);
                   EXPECT_EQ(t.Attr(tab_gsm, TAB_GSM_PIN, ATTR_DIMMED), 1);
                 }},
        // Such a line is keyed by its whole text; only the column count acts
        // without a value.
        LoadCase{"LineWithoutEqualsIsKeyedByItsWholeText", 1, 0,
                 {"Tabelle Zeilenzahl=1", "Modem_PIN", "Interval", "LoggerType",
                  "  tabelle SPALTENZAHL", "1,Nein,4,FF,000001,GetCounts!"},
                 nullptr,
                 [](ConfigFile& t) {
                   t.ExpectRow(1, {"1", "Nein", "4", "FF", "000001", "GetCounts!"});
                   t.ExpectRowState(1, false, 6);
                   EXPECT_EQ(t.Text(tab_gsm, TAB_GSM_PIN), "0000");
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_INTERVAL_SEC), 20);
                   EXPECT_EQ(logger_type, 1);
                 }},
        LoadCase{"EmptyTextEmptiesItsField", 1, 0, {"Modem_APN=", "Modem_PIN="}, nullptr,
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Text(tab_gsm, TAB_GSM_APN), "");
                   EXPECT_EQ(t.Text(tab_gsm, TAB_GSM_PIN), "");
                 }},
        LoadCase{"PairsFromAnyValue", 1, 0,
                 {"Uhrzeit automatisch stellen=0", "Sofort Logger starten=5", "LEDs aktiv=-1"},
                 [](ConfigFile&) {
                   ui::UserSetInt(tab_program, TAB_PROGRAM_START_MANUAL, 1);
                   ui::UserSetInt(tab_program, TAB_PROGRAM_LED_OFF, 1);
                 },
                 [](ConfigFile& t) {
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_CLOCK_AUTO), 0);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_CLOCK_MANUAL), 1);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_START_IMMEDIATE), 1);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_START_MANUAL), 0);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_LED_ON), 1);
                   EXPECT_EQ(t.Int(tab_program, TAB_PROGRAM_LED_OFF), 0);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- files that are no configuration ------------------------------------------------

// The most characters a field or cell takes, and the longest line saving
// writes: six such cells and their commas.
constexpr int kLongestText = 32767;
// 6 * 32767 + 5 = 196607 characters.
constexpr int kLongestLine = 6 * kLongestText + 5;
// 16 << 20 = 16777216 bytes, 16 MiB.
constexpr std::uintmax_t kLargestFile = 16 << 20;

struct DamagedCase {
  const char* name;
  std::function<std::string()> bytes;
  // What the file's valid lines change in a snapshot taken before loading.
  std::function<void(Configuration&)> change;
};

void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class DamagedFile : public ConfigFile, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFile, ChangesOnlyWhatItsValidLinesName) {
  StartApp(0, 1);
  // Taken after StartApp and adjusted by the case, so every other value must stay as it was.
  Configuration expected = Snapshot();
  GetParam().change(expected);
  work.Write("damaged.log", GetParam().bytes());

  Load("damaged.log");

  EXPECT_TRUE(Messages().empty());
  // Whatever the file holds, the table keeps 200 rows and six columns and stays visible.
  EXPECT_EQ(Rows(), 200);
  EXPECT_EQ(Columns(), 6);
  EXPECT_EQ(Attr(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE), 1);
  EXPECT_TRUE(Snapshot() == expected);
}

// Index of a cell in a snapshot's cells.
std::size_t CellAt(int col, int row) { return static_cast<std::size_t>((row - 1) * 6 + col - 1); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        DamagedCase{"BinaryData",
                    [] {
                      // 64 KiB of pseudo-random bytes from a fixed seed, the same on every run. No
                      // line of it may change anything.
                      std::string b;
                      unsigned x = 12345;
                      for (int i = 0; i < 65536; ++i) {
                        x = x * 1103515245u + 12345u;
                        b += static_cast<char>(x >> 16);
                      }
                      return b;
                    },
                    [](Configuration&) {}},
        DamagedCase{"RowCountOfAMillion",
                    [] {
                      std::string b = "Tabelle Zeilenzahl=1000000\r\nTabelle Spaltenzahl=6\r\n";
                      // 300 row lines against a count of a million. The first 200 fill the table,
                      // and the rest are read on as rows.
                      for (int r = 1; r <= 300; ++r) b += std::to_string(r) + ",Nein,4,,,\r\n";
                      return b;
                    },
                    [](Configuration& c) {
                      for (int r = 1; r <= 200; ++r) c.cells[CellAt(3, r)] = "4";
                      // Only row 1 changes state, since the expected values show it was the only
                      // active row before the load.
                      c.cells[CellAt(2, 1)] = "Nein";
                      for (int col = 3; col <= 6; ++col) c.cellModes[CellAt(col, 1)] = VAL_INDICATOR;
                    }},
        // The longest line and text the form takes still load.
        DamagedCase{"LinesAtTheBoundAndNulBytes",
                    [] {
                      // A keyless line of exactly kLongestLine characters is accepted. The APN's
                      // value stops at its zero byte, giving "ab". A path of exactly kLongestText
                      // characters loads. A line of '=' signs ends in a lone LF, and the final
                      // Interval line has no line end and still applies.
                      return std::string(kLongestLine, 'x') + "\r\n" + "Modem_APN=ab" +
                             std::string(1, '\0') + "cd\r\n" + "Modem_FTP_Path=" +
                             std::string(kLongestText, 'p') + "\r\n" +
                             std::string(kLongestLine, '=') + "\nInterval=7";
                    },
                    [](Configuration& c) {
                      c.texts[1] = "ab";
                      c.texts[7] = std::string(kLongestText, 'p');
                      c.numbers[3] = 7;
                    }},
        DamagedCase{"CountsAtTheEdgesOfAnInteger",
                    [] {
                      // A row count of -2147483648 reads no rows, and 2147483648 does not fit an
                      // int. A column count of -1 reads no rows either, so neither row line
                      // changes anything.
                      return std::string("Tabelle Zeilenzahl=-2147483648\r\nTabelle Spaltenzahl=6\r\n"
                                         "1,Nein,1,,,\r\nTabelle Zeilenzahl=2147483648\r\n"
                                         "Tabelle Spaltenzahl=-1\r\n2,Ja,2,,,\r\n");
                    },
                    [](Configuration&) {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines that change the logger type, a GSM text and switch, a number and
// row 1: a file refused after them must leave all of it as it was.
const std::vector<std::string> kLinesThatChangeTheScreen = {
    "LoggerType=2",         "Modem_PIN=9999",        "Enable_GSM_Modem=1",
    "Interval=7",           "Tabelle Zeilenzahl=2",  "Tabelle Spaltenzahl=6",
    "1,Nein,4,FF,000001,GetCounts!"};

struct RefusedCase {
  // lang picks the language of the expected message.
  const char* name;
  int lang;
  // Writes the file at the path; nothing: a FIFO stands there instead.
  std::function<void(const fs::path&)> write;
  // The whole expected message text.
  std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedFile : public ConfigFile, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, SaysWhyAndChangesNothing) {
  const auto& c = GetParam();
  // RS-485 type 1 with a PIN and one cell set, so any partial load would show in the snapshot.
  StartApp(c.lang, 1);
  SetCtrlVal(tab_gsm, TAB_GSM_PIN, "0000");
  SetCell(3, 1, "1");
  const Configuration before = Snapshot();
  const fs::path path = work.path() / "refused.log";
  std::optional<testsupport::StuckFifo> fifo;
  if (c.write) {
    c.write(path);
  } else {
    // A FIFO with no writer stands at the path. An open that waited for a writer would hang the
    // test.
    fifo.emplace(path.string());
    ASSERT_TRUE(fifo->made());
  }

  Load(path.string());

  if (fifo) {
    EXPECT_FALSE(fifo->Released()) << "the load waited in open() for a writer";
  }
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].title, "Error!");
  EXPECT_EQ(messages[0].text, c.message);
  // The refused file's first lines would have changed all of this. It must be judged whole before
  // any line is applied.
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_EQ(logger_type, 1);
  EXPECT_EQ(Attr(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE), 1);
}

// The lines that change the screen, then the given ones.
std::function<void(const fs::path&)> Then(std::vector<std::string> lines) {
  // The given lines follow the seven lines that change the screen, in one CR LF file.
  return [lines = Join(kLinesThatChangeTheScreen, lines)](const fs::path& p) {
    std::ofstream(p, std::ios::binary) << CrLf(lines);
  };
}

const std::string kLine8TooLong =
    "Line 8 of the file is too long for a configuration: no field or table cell holds more "
    "than 32767 characters! Nothing has been loaded.";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFile,
    ::testing::Values(
        // Sparse, so the test takes no disk and no time to write it.
        RefusedCase{"OneByteLargerThan16MiB", 1,
                    [](const fs::path& p) {
                      Then({"Interval=9"})(p);
                      // One byte past the 16 MiB bound.
                      fs::resize_file(p, kLargestFile + 1);
                    },
                    "The file is too large for a configuration (at most 16 MiB)! Nothing has "
                    "been loaded."},
        RefusedCase{"Of4GiBInGerman", 0,
                    [](const fs::path& p) {
                      Then({})(p);
                      // 4 << 30 bytes, 4 GiB.
                      fs::resize_file(p, std::uintmax_t{4} << 30);
                    },
                    kW<"Die Datei ist zu groß für eine Konfiguration (höchstens 16 MiB)! Es "
                       "wurde nichts geladen.">},
        RefusedCase{"LineLongerThanSixFullCells", 1,
                    Then({std::string(kLongestLine + 1, 'x')}), kLine8TooLong},
        RefusedCase{"TextLongerThanAnyField", 1,
                    Then({"Modem_APN=" + std::string(kLongestText + 1, 'a')}), kLine8TooLong},
        RefusedCase{"RowCellLongerThanAnyCell", 0,
                    Then({"2,Ja,1,01,000002," + std::string(kLongestText + 1, 'C')}),
                    kW<"Zeile 8 der Datei ist zu lang für eine Konfiguration: kein Eingabefeld "
                       "und keine Tabellenzelle fasst mehr als 32767 Zeichen! Es wurde nichts "
                       "geladen.">},
        RefusedCase{"Fifo", 1, nullptr,
                    "Cannot open specified file! Please check path! Please check if file is "
                    "protected!"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of exactly the bound loads; its zero bytes are lines with no key.
TEST_F(ConfigFile, FileOfExactly16MiBLoads) {
  // The loaded file sets logger type 2 and PIN 9999, so the checks can tell it was read.
  StartApp(1, 1);
  const fs::path path = work.path() / "full.log";
  Then({})(path);
  // Resizing fills the file with zero bytes up to exactly 16 MiB.
  fs::resize_file(path, kLargestFile);
  {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    // A line end every 100000 bytes keeps every zero-filled line below kLongestLine.
    for (std::uintmax_t at = 100000; at < kLargestFile; at += 100000) {
      f.seekp(static_cast<std::streamoff>(at));
      f.put('\n');
    }
    // The 11 bytes of "\nInterval=5" end one byte short of the end, so the last line is followed
    // by a single zero byte.
    f.seekp(static_cast<std::streamoff>(kLargestFile - 12));
    f << "\nInterval=5";
  }
  ASSERT_EQ(fs::file_size(path), kLargestFile);

  Load(path.string());

  // A file of exactly the bound loads with no message, and its last line still applies.
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Text(tab_gsm, TAB_GSM_PIN), "9999");
  EXPECT_EQ(Int(tab_program, TAB_PROGRAM_INTERVAL_SEC), 5);
  EXPECT_EQ(logger_type, 2);
}

// ---- dialogs and failures ----------------------------------------------------------

TEST_F(ConfigFile, CancelledDialogsDoNothing) {
  // German texts, logger type 1.
  StartApp(0, 1);
  work.Write("in.log", "Interval=9\r\n");
  Save("x.log", VAL_NO_FILE_SELECTED);
  Load("in.log", VAL_NO_FILE_SELECTED);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(fs::exists(work.path() / "x.log"));
  // The cancelled load applied nothing: the interval keeps its start value of 0.
  EXPECT_EQ(Int(tab_program, TAB_PROGRAM_INTERVAL_SEC), 0);
  // link_status holds the dialog's answer after a cancel.
  EXPECT_EQ(link_status, VAL_NO_FILE_SELECTED);

  // Both dialogs offer "*.log" under their German titles, also in English.
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  // The commit event is sent so the language change takes effect as if the user had made it.
  ui::DispatchControlEvent(main_panel, MAINPANEL_LANGUAGE, EVENT_COMMIT);
  front->ClearPopups();
  Save("x.log", VAL_NO_FILE_SELECTED);
  Load("x.log", VAL_NO_FILE_SELECTED);
  auto popups = front->Popups();
  // Only the two file dialogs were shown, and they keep their German titles.
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[0].title, "Bitte Datei zum Speichern der Tabelle angeben...");
  EXPECT_EQ(popups[1].title, kW<"Bitte Datei wählen...">);
}

struct OpenFailureCase {
  int lang;
  const char* text;
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << "language " << c.lang; }

class OpenFailure : public ConfigFile, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(OpenFailure, NamesTheFileProblemInTheCurrentLanguage) {
  StartApp(GetParam().lang, 1);
  // Loading a missing file and saving into a folder that does not exist give the same open-failure
  // message.
  Load("missing.log", VAL_NEW_FILE_SELECTED);
  Save("no-such-folder/x.log");
  auto messages = Messages();
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& m : messages) {
    EXPECT_EQ(m.title, "Error!");
    EXPECT_EQ(m.text, GetParam().text);
  }
  // Here link_status holds the dialog's answer, VAL_NEW_FILE_SELECTED, not an error code.
  EXPECT_EQ(link_status, VAL_NEW_FILE_SELECTED);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, OpenFailure,
    ::testing::Values(
        OpenFailureCase{0, kW<"Datei kann nicht geöffnet werden! Bitte Zugriffsrechte prüfen! "
                              "Vorgang abgebrochen!">},
        OpenFailureCase{1, "Cannot open specified file! Please check path! Please check if "
                           "file is protected!"}),
    [](const auto& info) { return info.param.lang == 0 ? "German" : "English"; });

// A save that fails anywhere leaves the old file as it was and says so.
TEST_F(ConfigFile, FailedSaveKeepsTheOldFileAndSaysSo) {
  StartApp(1, 1);
  work.Write("cfg.log", "old\r\n");
  // The text that promises the old file was kept.
  const std::string notSaved =
      "Cannot save the configuration completely! Please check free disk space and access "
      "rights! An existing file has been left as it was.";
  {
    // Small enough to sit in the write buffer: the failure shows at the commit.
    testsupport::DiskFullAfter full(1000);
    Save("cfg.log");
  }
  {
    // Long cells fill the buffer, so a line itself fails.
    for (int row = 1; row <= 200; ++row) SetCell(6, row, std::string(2000, 'C'));
    testsupport::DiskFullAfter full(100000);
    Save("cfg.log");
  }
  // A folder under the chosen name cannot be replaced by a file.
  fs::create_directory(work.path() / "folder");
  Save("folder");

  auto messages = Messages();
  // One message for each of the three saves, all the same text.
  ASSERT_EQ(messages.size(), 3u);
  for (const auto& m : messages) {
    EXPECT_EQ(m.title, "Error!");
    EXPECT_EQ(m.text, notSaved);
  }
  EXPECT_EQ(work.Read("cfg.log"), "old\r\n");
  EXPECT_TRUE(fs::is_directory(work.path() / "folder"));
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(work.path())) {
    names.push_back(e.path().filename().string());
  }
  // Only cfg.log and the folder are left in the directory.
  EXPECT_EQ(names.size(), 2u) << "no temporary file is left behind";
}

// Root writes into read-only folders, so the save runs in a forked child
// that has given up root. The file is read-only too: one the user may write
// would be written in place.
TEST_F(ConfigFile, ReadOnlyFolderKeepsTheOldFile) {
  StartApp(0, 1);
  fs::create_directory(work.path() / "ro");
  work.Write("ro/cfg.log", "old\r\n");
  // The file is made read-only, so the save cannot write it in place.
  fs::permissions(work.path() / "ro" / "cfg.log", fs::perms::owner_read | fs::perms::group_read |
                                                      fs::perms::others_read);
  fs::permissions(work.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  const std::string path = (work.path() / "ro" / "cfg.log").string();
  // EXPECT_EXIT runs the block in a child process. The child exits 2 if it cannot give up root, 1
  // if the message is missing or wrong, and 0 if it told.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::setuid(65534) != 0) std::_Exit(2);
        Save(path);
        auto m = Messages();
        bool told = m.size() == 1 && m[0].title == "Error!" &&
                    m[0].text.rfind("Datei kann nicht", 0) == 0;
        std::_Exit(told ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The folder gets its owner rights back before the parent reads it.
  fs::permissions(work.path() / "ro", fs::perms::owner_all);
  EXPECT_EQ(work.Read("ro/cfg.log"), "old\r\n");
  // Only cfg.log stands in the folder, so the save left no temporary file there.
  EXPECT_EQ(std::distance(fs::directory_iterator(work.path() / "ro"), {}), 1);
}

// The file the chosen name leads to gets the configuration, owner-only.
class ConfigSavePlace : public ConfigFile,
                        public ::testing::WithParamInterface<testsupport::SavePlace> {};

TEST_P(ConfigSavePlace, GetsTheConfigurationOrTellsWhyNot) {
  using testsupport::Told;
  StartApp(1, 1);
  SetCell(6, 1, "GetTemperature!");
  // A normal save gives the bytes every place must end up with. The reference file is then removed
  // so it does not stand in the way.
  Save("reference.log");
  const std::string expected = work.Read("reference.log");
  fs::remove(work.path() / "reference.log");
  ASSERT_TRUE(Messages().empty());
  auto save = [&](const std::string& name) {
    // Popups are cleared before each save, so only that save's messages are judged.
    front->ClearPopups();
    Save(name);
    auto m = Messages();
    // No message means saved; each known error text maps to its own Told value, and anything else
    // is Other.
    if (m.empty()) return Told::Saved;
    if (m.size() > 1 || m[0].title != "Error!") return Told::Other;
    if (m[0].text == "Cannot open specified file! Please check path! Please check if file is "
                     "protected!") {
      return Told::NotOpened;
    }
    if (m[0].text == "Cannot save the configuration completely! Please check free disk space "
                     "and access rights! An existing file has been left as it was.") {
      return Told::NotWrittenOldKept;
    }
    if (m[0].text == "Cannot save the configuration completely! Please check free disk space "
                     "and access rights! The file may be incomplete.") {
      return Told::MayBeIncomplete;
    }
    return Told::Other;
  };
  // CheckSavePlace saves through this lambda at each kind of place and compares the result with
  // the expected bytes.
  testsupport::CheckSavePlace(GetParam(), work.path(), expected, true, save);
}

INSTANTIATE_TEST_SUITE_P(Places, ConfigSavePlace,
                         ::testing::ValuesIn(testsupport::SavePlaces()),
                         testsupport::SavePlaceName);

TEST_F(ConfigFile, OnlyTheCommitEventActs) {
  StartApp(0, 1);
  for (int control : {TAB_PROGRAM_SAVE_FILE, TAB_PROGRAM_LOAD_FILE}) {
    // Events other than EVENT_COMMIT are sent straight to each button's callback.
    for (int event : {EVENT_VAL_CHANGED, EVENT_DISCARD}) {
      front->QueueFileSelect(VAL_NEW_FILE_SELECTED, "x.log");
      int result = -1;
      CallCtrlCallback(tab_program, control, event, 0, 0, &result);
      // Each callback must return 0 for such an event.
      EXPECT_EQ(result, 0);
    }
  }
  // No dialog and no message came from those events.
  EXPECT_TRUE(front->Popups().empty());
}

}  // namespace
