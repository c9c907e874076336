/*
 * Tests the program's measurement table: how it is built for each logger type, the extra RS-485
 * commands read from a file, the Active toggle and the live colour checks on edited cells. Each
 * test starts the app through the fixture in a fresh working directory. It then drives the app
 * with type selections, cell edits, clicks and dispatched events, and reads back rows, columns,
 * cell values, colours, modes and ring items. A global record, filled by a language callback
 * swapped in by the test, captures the table at the moment the build hands over. Parameter tables
 * list layouts, command files and check rules case by case.
 */
#include "programming/measurement_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_names.h"

namespace {

namespace ui = platform::ui;
using namespace std::string_literals;

// The file is opened by this bare name, so it resolves against each test's temporary directory.
constexpr const char* kCommandsFile = "OstrellRS485_Additional_Commands.txt";
// Every Befehl ring of types 1, 3 and 4 starts with these six commands, and lines from the file
// follow them.
const std::vector<std::string> kBuiltIn = {"GetWaterContent!", "GetPermittivity!",
                                           "GetCounts!",       "GetTemperature!",
                                           "GetSupplyVoltage!", "GetAllMeasurements!"};
// A colour put on a cell before an action, so that finding it there afterwards shows the action
// left the colour alone.
constexpr int kMarker = 0x123456;  // a background no code path sets

// Everything a cell holds, to compare whole tables before and after.
struct CellState {
  std::string value;
  int type = -1, mode = -1, bg = -1;
  std::vector<std::string> items;
  // The defaulted comparison lets whole snapshots be compared with ==, as the commit test does.
  bool operator==(const CellState&) const = default;
};

// What the language callback saw of the table when the build handed over.
struct HandOver {
  // Counts the commits seen, so a build that hands over twice or never shows up.
  int calls = 0;
  // These stay -1 until the callback fills them, which tells a recorded value from none.
  int visible = -1, rows = -1, columns = -1;
  std::vector<std::string> headers;
};
// Reset with {} before each recording, since it outlives any one test.
HandOver g_handOver;

// Only a commit records anything. It reads the table's visibility, its row and column counts and
// each column's header, counting columns from 1, as they stand at the call, and it returns 0 for
// every event.
int RecordHandOver(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  ++g_handOver.calls;
  GetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, &g_handOver.visible);
  GetNumTableRows(tab_program, TAB_PROGRAM_TABLE, &g_handOver.rows);
  GetNumTableColumns(tab_program, TAB_PROGRAM_TABLE, &g_handOver.columns);
  // Cleared so that a second commit's headers replace the first's instead of adding to them.
  g_handOver.headers.clear();
  for (int c = 1; c <= g_handOver.columns; ++c) {
    std::string h;
    GetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, c, ATTR_LABEL_TEXT, &h);
    g_handOver.headers.push_back(h);
  }
  return 0;
}

// Each test runs in a fresh, empty working directory, where the build looks
// for the additional-commands file.
class TableTest : public testsupport::AppFixture {
 protected:
  std::filesystem::path oldDir, dir;

  // mkdtemp replaces the trailing XXXXXX in place, so the path is read back from tmpl only after
  // the call; the test then runs inside that new directory.
  void SetUp() override {
    oldDir = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "table-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    // The app is torn down first, while still in the temporary directory. The old directory is
    // restored before remove_all, so the directory being deleted is no longer the current one.
    AppFixture::TearDown();
    std::filesystem::current_path(oldDir);
    std::filesystem::remove_all(dir);
  }

  static void WriteCommandsFile(const std::string& bytes) {
    // Truncates any earlier content and writes the bytes in binary mode, so the line ends reach
    // the file exactly as given.
    std::ofstream(kCommandsFile, std::ios::binary | std::ios::trunc) << bytes;
  }
  void Edit(int col, int row, std::string_view text) {
    // Enters text the way a user types it; LiveCheck expects the stored text cut to the column's
    // entry length and the cell coloured by the table's check.
    ui::UserEditCell(tab_program, TAB_PROGRAM_TABLE, {col, row}, text);
  }
  void SetBg(int col, int row, int colour) {
    ASSERT_EQ(SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, {col, row},
                                    ATTR_TEXT_BGCOLOR, colour), 0);
  }
  int ColumnAttr(int col, int attribute) {
    // -99 shows a read that left the value untouched, and the call's return must also be 0.
    int v = -99;
    EXPECT_EQ(GetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, col, attribute, &v), 0);
    return v;
  }
  // n starts at 0, so if the count call does not set it the list comes back empty; items are then
  // read by index from 0.
  std::vector<std::string> RingItems(int col, int row) {
    int n = 0;
    GetNumTableCellRingItems(tab_program, TAB_PROGRAM_TABLE, {col, row}, &n);
    std::vector<std::string> items(n);
    for (int i = 0; i < n; ++i) {
      GetTableCellRingItem(tab_program, TAB_PROGRAM_TABLE, {col, row}, i, &items[i]);
    }
    return items;
  }
  CellState State(int col, int row) {
    CellState s;
    s.value = Cell(col, row);
    s.type = CellAttr(col, row, ATTR_CELL_TYPE);
    s.mode = CellAttr(col, row, ATTR_CELL_MODE);
    s.bg = CellAttr(col, row, ATTR_TEXT_BGCOLOR);
    s.items = RingItems(col, row);
    return s;
  }
  // Reads row by row, then column by column, so two snapshots of the same table line up cell for
  // cell.
  std::vector<CellState> Snapshot() {
    std::vector<CellState> all;
    for (int r = 1; r <= Rows(); ++r) {
      for (int c = 1; c <= Columns(); ++c) all.push_back(State(c, r));
    }
    return all;
  }
  // Expects the row's colours and modes of a state over columns 1..last.
  void ExpectRow(int row, bool active, int last, bool activeCellColoured = true) {
    SCOPED_TRACE("row " + std::to_string(row));
    // An active row is white and an inactive one light gray. Columns 1 and 2 keep their modes
    // either way, while columns 3 onward are hot only when the row is active. With
    // activeCellColoured false, column 2 is expected white whatever the state: an inactive row
    // right after a build reads white in column 2 and light gray everywhere else.
    int colour = active ? VAL_WHITE : VAL_LT_GRAY;
    for (int c = 1; c <= last; ++c) {
      int expected = (c == 2 && !activeCellColoured) ? VAL_WHITE : colour;
      EXPECT_EQ(CellAttr(c, row, ATTR_TEXT_BGCOLOR), expected) << "column " << c;
    }
    EXPECT_EQ(CellAttr(1, row, ATTR_CELL_MODE), VAL_INDICATOR);
    EXPECT_EQ(CellAttr(2, row, ATTR_CELL_MODE), VAL_HOT);
    for (int c = 3; c <= last; ++c) {
      EXPECT_EQ(CellAttr(c, row, ATTR_CELL_MODE), active ? VAL_HOT : VAL_INDICATOR)
          << "column " << c;
    }
  }
};

// ---- the build -----------------------------------------------------------------

struct LayoutCase {
  int type;
  // One width per column: the vector's size gives the column count, and the widths add up to 525
  // in every case.
  std::vector<int> widths;
  std::vector<std::string> headers;
  // -1 where a column has no entry-length limit.
  std::vector<int> maxLengths;
  std::vector<std::string> commands;
};

// Names a failing case by its type instead of printing every vector.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << "type " << c.type; }

class BuildLayout : public TableTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(BuildLayout, BuildsTheLayoutAndHandsOverToTheLanguage) {
  const auto& c = GetParam();
  // The second argument is the logger type the table is built for, as the check on logger_type
  // confirms.
  StartApp(0, c.type);
  const int last = static_cast<int>(c.widths.size());
  ASSERT_EQ(Columns(), last);
  ASSERT_EQ(Rows(), 200);
  EXPECT_EQ(logger_type, c.type);
  EXPECT_EQ(Attr(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE), 1);

  int total = 0;
  for (int col = 1; col <= last; ++col) {
    SCOPED_TRACE("column " + std::to_string(col));
    EXPECT_EQ(ColumnAttr(col, ATTR_COLUMN_WIDTH), c.widths[col - 1]);
    EXPECT_EQ(ColumnAttr(col, ATTR_USE_LABEL_TEXT), 1);
    EXPECT_EQ(ColumnAttr(col, ATTR_CELL_DEFAULT_MODE), col == 1 ? VAL_INDICATOR : VAL_HOT);
    EXPECT_EQ(ColumnAttr(col, ATTR_MAX_ENTRY_LENGTH), c.maxLengths[col - 1]);
    EXPECT_EQ(ColumnAttr(col, ATTR_HEADER_HIDDEN), 0);
    total += c.widths[col - 1];
  }
  // 60+60+90+75+100+140 and 60+60+90+100+215 both come to 525, so both layouts fill the same
  // width.
  EXPECT_EQ(total, 525);

  for (int row = 1; row <= 200; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    // Column 1 numbers the steps, and only step 1 starts active.
    EXPECT_EQ(Cell(1, row), std::to_string(row));
    EXPECT_EQ(Cell(2, row), row == 1 ? "Ja" : "Nein");
    EXPECT_EQ(CellAttr(2, row, ATTR_CELL_TYPE), VAL_CELL_BUTTON);
    EXPECT_EQ(CellAttr(last, row, ATTR_CELL_TYPE), VAL_CELL_RING);
    EXPECT_EQ(Cell(last, row), "") << "no command chosen by the build";
    EXPECT_EQ(RingItems(last, row), c.commands);
    for (int col = 3; col < last; ++col) {
      EXPECT_EQ(CellAttr(col, row, ATTR_CELL_TYPE), VAL_CELL_STRING);
      EXPECT_EQ(Cell(col, row), "");
    }
    // The Active cell keeps the table's default until its first toggle.
    ExpectRow(row, row == 1, last, /*activeCellColoured=*/false);
  }

  // Rebuild with the selector on English and the language callback recorded:
  // the build is complete and visible when it hands over, with its own headers.
  g_handOver = {};
  // Both the selector and the language global are set to English. The language control's callback
  // is then swapped for the recorder, so the rebuild's hand-over is counted and the table is seen
  // as it stands at that moment.
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  language = 1;
  ui::WithModel([](ui::Model& m) {
    m.FindPanel(main_panel)->Find(MAINPANEL_LANGUAGE)->callback = RecordHandOver;
    return 0;
  });
  SelectType(c.type);
  // There is exactly one hand-over per build. It happens when the table is visible with all 200
  // rows, and the headers are still the German ones listed in the case.
  EXPECT_EQ(g_handOver.calls, 1);
  EXPECT_EQ(g_handOver.visible, 1);
  EXPECT_EQ(g_handOver.rows, 200);
  EXPECT_EQ(g_handOver.headers, c.headers);
  // Row 1's button reads Yes and row 2's reads No, even though the recorder replaced the language
  // callback.
  EXPECT_EQ(Cell(2, 1), "Yes");
  EXPECT_EQ(Cell(2, 2), "No");
}

// Types 1, 3 and 4 share the six-column RS-485 layout, with entry lengths 1, 2 and 6 on port,
// family ID and address. Type 2 has five columns, no entry lengths and its own two commands.
INSTANTIATE_TEST_SUITE_P(
    Types, BuildLayout,
    ::testing::Values(
        LayoutCase{1, {60, 60, 90, 75, 100, 140},
                   {"Schritt", "Aktiv", "Port (1...4)", "Family ID", "Sensor Adresse", "Befehl"},
                   {-1, -1, 1, 2, 6, -1}, kBuiltIn},
        LayoutCase{3, {60, 60, 90, 75, 100, 140},
                   {"Schritt", "Aktiv", "Port (1...4)", "Family ID", "Sensor Adresse", "Befehl"},
                   {-1, -1, 1, 2, 6, -1}, kBuiltIn},
        LayoutCase{4, {60, 60, 90, 75, 100, 140},
                   {"Schritt", "Aktiv", "Port (1...4)", "Family ID", "Sensor Adresse", "Befehl"},
                   {-1, -1, 1, 2, 6, -1}, kBuiltIn},
        LayoutCase{2, {60, 60, 90, 100, 215},
                   {"Schritt", "Aktiv", "Port (1...4)", "Sensor Adresse", "Befehl"},
                   {-1, -1, -1, -1, -1}, {"D0!", "M!"}}),
    [](const auto& info) { return "Type" + std::to_string(info.param.type); });

TEST_F(TableTest, RecommittingTheSameTypeLosesEverything) {
  // This edits port, family ID and command and toggles row 5; the port "9" turns the cell red.
  // Selecting type 1 again then rebuilds: the edits, the command choice and the toggle are gone,
  // and both rows are back to their built colours.
  StartApp(0, 1);
  Edit(3, 1, "9");
  Edit(4, 1, "1F");
  ui::UserSelectCellRingItem(tab_program, TAB_PROGRAM_TABLE, {6, 1}, "GetCounts!");
  ClickActive(5);
  ASSERT_EQ(Cell(2, 5), "Ja");
  ASSERT_EQ(CellAttr(3, 1, ATTR_TEXT_BGCOLOR), VAL_RED);

  SelectType(1);
  EXPECT_EQ(Rows(), 200);
  EXPECT_EQ(Cell(3, 1), "");
  EXPECT_EQ(Cell(4, 1), "");
  EXPECT_EQ(Cell(6, 1), "");
  EXPECT_EQ(Cell(2, 5), "Nein");
  ExpectRow(1, true, 6, false);
  ExpectRow(5, false, 6, false);
}

TEST_F(TableTest, TypeWithoutLayoutLeavesAnEmptyVisibleTable) {
  StartApp(0, 1);
  // The table is hidden first, so finding it visible afterwards shows that the type-5 build showed
  // it even without a layout.
  SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 0);
  // The selector says English but nothing has run the language callback yet.
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  // The global still says German, so seeing 1 afterwards proves the language callback ran.
  ASSERT_EQ(language, 0);

  SelectType(5);
  EXPECT_EQ(logger_type, 5);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Columns(), 0);
  EXPECT_EQ(Attr(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE), 1);
  EXPECT_EQ(language, 1) << "the language callback still ran";

  // The table's callback has nothing to work on and must not trip over that.
  ui::DispatchControlEvent(tab_program, TAB_PROGRAM_TABLE, EVENT_COMMIT);
  ui::DispatchControlEvent(tab_program, TAB_PROGRAM_TABLE, EVENT_VAL_CHANGED);
  EXPECT_EQ(Rows(), 0);
}

TEST_F(TableTest, OnlyTheCommitEventBuilds) {
  StartApp(0, 1);
  Edit(3, 1, "2");
  // Each non-commit event sent to the type selector returns 0 and leaves the edited port cell as
  // typed, so no rebuild happened.
  for (int event : {EVENT_VAL_CHANGED, EVENT_DISCARD, EVENT_TIMER_TICK}) {
    int result = -1;
    CallCtrlCallback(main_panel, MAINPANEL_LOGGER_TYPE, event, 0, 0, &result);
    EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(Cell(3, 1), "2");
}

// ---- the additional-commands file --------------------------------------------------

struct CommandsFileCase {
  const char* name;
  std::optional<std::string> content;  // nothing: no file
  // Lines the file adds after the built-in commands, in file order.
  std::vector<std::string> extra;
};

void PrintTo(const CommandsFileCase& c, std::ostream* os) { *os << c.name; }

class CommandsFile : public TableTest, public ::testing::WithParamInterface<CommandsFileCase> {};

TEST_P(CommandsFile, ExtendsEveryRs485CommandList) {
  const auto& c = GetParam();
  // Without content no file is written, so the NoFile case runs in an empty directory.
  if (c.content) WriteCommandsFile(*c.content);
  StartApp(0, 1);
  std::vector<std::string> expected = kBuiltIn;
  expected.insert(expected.end(), c.extra.begin(), c.extra.end());
  for (int row = 1; row <= 200; ++row) {
    // ASSERT stops at the first bad row instead of reporting up to 200 failures.
    ASSERT_EQ(RingItems(6, row), expected) << "row " << row;
  }
  // The SDI-12 layout has its own fixed commands.
  SelectType(2);
  EXPECT_EQ(RingItems(5, 1), (std::vector<std::string>{"D0!", "M!"}));
  EXPECT_EQ(RingItems(5, 200), (std::vector<std::string>{"D0!", "M!"}));
}

// The cases cover how file lines become ring items. CRLF, LF and a bare CR all end a line; after a
// lone CR the rest of that line is dropped. An empty line gives an empty item, and spaces and '#'
// are kept as written. A line of 1500 bytes is cut to 1000, and a high byte passes through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandsFile,
    ::testing::Values(
        CommandsFileCase{"NoFile", std::nullopt, {}},
        CommandsFileCase{"EmptyFile", "", {}},
        CommandsFileCase{"EmptyLineGivesEmptyItem", "A\r\n\r\nB\r\n", {"A", "", "B"}},
        CommandsFileCase{"LfAndNoFinalLineEnd", "A\n\nB", {"A", "", "B"}},
        CommandsFileCase{"CrInsideALineEndsTheItem", "Get X!\rjunk\r\nY\r\n", {"Get X!", "Y"}},
        CommandsFileCase{"TakenVerbatim", "  Get Spaced!  \r\n# not a comment\r\n",
                         {"  Get Spaced!  ", "# not a comment"}},
        CommandsFileCase{"LongLineCut", std::string(1500, 'L') + "\r\nShort",
                         {std::string(1000, 'L'), "Short"}},
        CommandsFileCase{"HighBytesKept", "Grad\xb0\r\n", {"Grad\xb0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableTest, CommandsFileIsReadAfreshAtEveryBuild) {
  // Each build reads the file again. The first build sees one extra command. The type-3 build sees
  // two others, giving 6 + 2 = 8 items. After the file is removed, the type-4 build has only the
  // built-in six.
  WriteCommandsFile("First!\r\n");
  StartApp(0, 1);
  EXPECT_EQ(RingItems(6, 200).back(), "First!");
  WriteCommandsFile("Second!\r\nThird!\r\n");
  SelectType(3);
  auto items = RingItems(6, 1);
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[6], "Second!");
  EXPECT_EQ(items[7], "Third!");
  std::filesystem::remove(kCommandsFile);
  SelectType(4);
  EXPECT_EQ(RingItems(6, 1), kBuiltIn);
}

// No file may exhaust memory: what lies past the limit is left out, and the
// user learns it; the commands before it stay, and a file within the limit
// gives no message.
TEST_F(TableTest, CommandsFileIsReadUpToItsLimitWithAMessage) {
  // Each line is 998 characters plus CRLF, 1000 bytes, and 1100 lines make 1,100,000 bytes. The
  // limit of 1024 KB is 1,048,576 bytes: 1048 whole lines and 576 bytes of the next, hence 1049
  // extra items, the last of them partial.
  const std::string line = std::string(998, 'C') + "\r\n";  // 999 bytes of an item each
  std::string file;
  for (int i = 0; i < 1100; ++i) file += line;
  WriteCommandsFile(file);
  StartApp(1, 1);
  auto items = RingItems(6, 200);
  EXPECT_EQ(items.size(), 6u + 1049u) << "the lines within 1024 KB";
  auto popups = front->Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "Attention");
  EXPECT_NE(popups[0].text.find("is larger than 1024 KB"), std::string::npos) << popups[0].text;

  front->ClearPopups();
  // Two such lines, 2000 bytes, stay within the limit: 6 + 2 = 8 items and no popup.
  WriteCommandsFile(std::string(line).append(line));
  SelectType(1);
  EXPECT_EQ(RingItems(6, 1).size(), 8u);
  EXPECT_TRUE(front->Popups().empty());
}

TEST_F(TableTest, CommandsFileThatIsNoFileIsIgnored) {
  // A directory takes the file's name, so the path exists but is not a regular file; the build
  // still makes all 200 rows, with the built-in commands only.
  std::filesystem::create_directory(kCommandsFile);
  StartApp(0, 1);
  EXPECT_EQ(Rows(), 200);
  EXPECT_EQ(RingItems(6, 1), kBuiltIn);
}

// ---- the toggle ------------------------------------------------------------------

class Toggle : public TableTest, public ::testing::WithParamInterface<int> {};

TEST_P(Toggle, ClickingActiveSwitchesTheWholeRow) {
  const int type = GetParam();
  // Type 2 has five columns, and the RS-485 types have six.
  const int last = type == 2 ? 5 : 6;
  StartApp(0, type);

  // Row 1 starts active, so the first click makes it inactive and the second active again,
  // recolouring the whole row each time.
  ClickActive(1);
  EXPECT_EQ(Cell(2, 1), "Nein");
  ExpectRow(1, false, last);
  ClickActive(1);
  EXPECT_EQ(Cell(2, 1), "Ja");
  ExpectRow(1, true, last);

  // The language comes from the selector at the click.
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  // Row 200 starts inactive, so the click makes it active and writes the English word.
  ClickActive(200);
  EXPECT_EQ(language, 1);
  EXPECT_EQ(Cell(2, 200), "Yes");
  ExpectRow(200, true, last);
  // Either language's word counts; an unknown text counts as inactive.
  SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {2, 7}, "Ja");
  ClickActive(7);
  EXPECT_EQ(Cell(2, 7), "No");
  SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {2, 8}, "ja");
  ClickActive(8);
  EXPECT_EQ(Cell(2, 8), "Yes");
  SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {2, 9}, "");
  ClickActive(9);
  EXPECT_EQ(Cell(2, 9), "Yes");
  ExpectRow(9, true, last);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Toggle, ::testing::Values(1, 2),
                         [](const auto& info) { return "Type" + std::to_string(info.param); });

TEST_F(TableTest, ToggleWhitensARedCellButKeepsItsText) {
  // Port "9" is red. The inactive state turns it light gray and the active one white, while the
  // text "9" is never cleared.
  StartApp(0, 1);
  Edit(3, 1, "9");
  ASSERT_EQ(CellAttr(3, 1, ATTR_TEXT_BGCOLOR), VAL_RED);
  ClickActive(1);
  ExpectRow(1, false, 6);
  ClickActive(1);
  ExpectRow(1, true, 6);
  EXPECT_EQ(Cell(3, 1), "9");
}

// A loaded configuration changes the type without a rebuild; the toggle goes
// by the current type.
TEST_F(TableTest, ToggleFollowsTheCurrentType) {
  StartApp(0, 1);
  // The marker on column 6 shows whether the toggle reaches past the current type's last column.
  SetBg(6, 1, kMarker);
  logger_type = 2;  // five columns: the sixth is left alone
  ClickActive(1);
  EXPECT_EQ(Cell(2, 1), "Nein");
  ExpectRow(1, false, 5);
  EXPECT_EQ(CellAttr(6, 1, ATTR_TEXT_BGCOLOR), kMarker);
  EXPECT_EQ(CellAttr(6, 1, ATTR_CELL_MODE), VAL_HOT);

  // Type 5 has no layout, so the row keeps the inactive colours from the previous click while the
  // button reads Ja again.
  logger_type = 5;  // no layout: only the text changes
  ClickActive(1);
  EXPECT_EQ(Cell(2, 1), "Ja");
  ExpectRow(1, false, 5);

  // Six columns' worth on a five-column table still gives one whole state.
  SelectType(2);
  logger_type = 1;
  ClickActive(1);
  ExpectRow(1, false, 5);
}

// ---- the live checks ---------------------------------------------------------------

struct CheckCase {
  // builtType chooses the layout that is built, and currentType is the type the check reads from
  // logger_type; the two can differ, as after a loaded configuration.
  int builtType, currentType, column;
  std::string text;
  std::optional<int> colour;  // nothing: the colour stays
};

// Long texts are cut to 20 characters in the printed case, so the 5000-digit port text stays
// readable.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << "built " << c.builtType << ", type " << c.currentType << ", column " << c.column
      << ", text " << ::testing::PrintToString(c.text.substr(0, 20))
      << (c.text.size() > 20 ? "..." : "");
}

// The texts are single signs as often as words, and a name keeps letters and
// digits only: a sign is named by its code, so "?", "#" and "\xe4" stay apart.
std::string CheckCaseName(const CheckCase& c) {
  std::string text;
  if (c.text.empty()) {
    text = "empty";
  } else if (c.text.size() > 20) {
    text = std::to_string(c.text.size()) + " characters";
  } else {
    // Each byte that is not a letter or digit becomes " x" plus two upper-case hex digits and a
    // space. So "?" gives " x3F ", and the trailing space is then dropped, leaving " x3F".
    constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char ch : c.text) {
      // Taking each byte as unsigned char keeps isalnum defined for high bytes and gives ch >> 4 a
      // value from 0 to 15.
      if (std::isalnum(ch)) {
        text += static_cast<char>(ch);
      } else {
        text += std::string(" x") + kHex[ch >> 4] + kHex[ch & 15] + " ";
      }
    }
    if (text.back() == ' ') text.pop_back();
  }
  return "built " + std::to_string(c.builtType) + " type " + std::to_string(c.currentType) +
         " column " + std::to_string(c.column) + " " + text;
}

class LiveCheck : public TableTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(LiveCheck, ColoursTheEditedCell) {
  const auto& c = GetParam();
  StartApp(0, c.builtType);
  // Set after the build, so the layout comes from builtType and the rule from currentType.
  logger_type = c.currentType;
  std::string stored = c.text;
  int maxLen = ColumnAttr(c.column, ATTR_MAX_ENTRY_LENGTH);
  // The stored text is the typed one, cut to the column's entry length when the column has one.
  // For example, "45" on an RS-485 port, with length 1, is stored as "4". A negative length means
  // no limit, as on SDI-12.
  if (maxLen >= 0 && static_cast<int>(stored.size()) > maxLen) stored.resize(maxLen);

  // While typing...
  SetBg(c.column, 1, kMarker);
  Edit(c.column, 1, c.text);
  EXPECT_EQ(Cell(c.column, 1), stored) << "the check never changes the text";
  // With no expected colour the marker must survive; otherwise the check must have set white or
  // red.
  EXPECT_EQ(CellAttr(c.column, 1, ATTR_TEXT_BGCOLOR), c.colour.value_or(kMarker));
  // ...and when the edit is committed.
  SetBg(c.column, 1, kMarker);
  // The marker was set again just before this, so the commit's colour is judged on its own and not
  // left over from typing.
  ui::UserCommitCell(tab_program, TAB_PROGRAM_TABLE, {c.column, 1});
  EXPECT_EQ(CellAttr(c.column, 1, ATTR_TEXT_BGCOLOR), c.colour.value_or(kMarker));
}

constexpr int W_ = VAL_WHITE, R_ = VAL_RED;
// 5000 ones: with no entry length on the SDI-12 port, every digit is judged, and a single 9 at the
// end turns the cell red.
const std::string kLongPortDigits(5000, '1');

// RS-485 port: "4" and "0" pass, while "5" and "x" fail. SDI-12 port: "12" passes, while "15" and
// "1 " fail. Family ID and address accept digits with upper- or lower-case letters up to f, and
// reject "g1", "-1" and "0x12". The SDI-12 address takes one letter, digit or "?". Columns 1 and 6
// and the SDI-12 command column are never coloured, and type 5 reddens a port but leaves column 4
// alone.
INSTANTIATE_TEST_SUITE_P(
    Rules, LiveCheck,
    ::testing::Values(
        // Port, RS-485: one character only
        CheckCase{1, 1, 3, "4", W_}, CheckCase{1, 1, 3, "5", R_}, CheckCase{1, 1, 3, "", W_},
        CheckCase{1, 1, 3, "0", W_}, CheckCase{1, 1, 3, "x", R_},
        CheckCase{1, 1, 3, "45", W_},  // cut to "4" by the entry length
        // Port, SDI-12: no entry length, every character judged
        CheckCase{2, 2, 3, "12", W_}, CheckCase{2, 2, 3, "15", R_}, CheckCase{2, 2, 3, "", W_},
        CheckCase{2, 2, 3, kLongPortDigits, W_}, CheckCase{2, 2, 3, kLongPortDigits + "9", R_},
        CheckCase{2, 2, 3, "1 ", R_},
        // Family ID and Address, RS-485
        CheckCase{1, 1, 4, "1f", W_}, CheckCase{3, 3, 4, "AB", W_}, CheckCase{1, 1, 4, "g1", R_},
        CheckCase{1, 1, 4, "", W_}, CheckCase{4, 4, 4, "-1", R_},
        CheckCase{1, 1, 5, "00012F", W_}, CheckCase{1, 1, 5, "abcdef", W_},
        CheckCase{1, 1, 5, "0x12", R_}, CheckCase{1, 1, 5, "", W_},
        // Address, SDI-12: exactly one character; an emptied cell keeps its colour
        CheckCase{2, 2, 4, "?", W_}, CheckCase{2, 2, 4, "0", W_}, CheckCase{2, 2, 4, "Z", W_},
        CheckCase{2, 2, 4, "z", W_}, CheckCase{2, 2, 4, "#", R_}, CheckCase{2, 2, 4, "ab", R_},
        CheckCase{2, 2, 4, "\xe4", R_}, CheckCase{2, 2, 4, "", std::nullopt},
        // columns without a check
        CheckCase{1, 1, 1, "x", std::nullopt}, CheckCase{1, 1, 6, "zz", std::nullopt},
        CheckCase{2, 2, 5, "zz", std::nullopt},
        // the current type chooses the rule, whatever layout stands
        CheckCase{1, 2, 4, "ab", R_}, CheckCase{1, 2, 5, "zz", std::nullopt},
        CheckCase{2, 1, 4, "ab", W_}, CheckCase{2, 1, 4, "", W_},
        CheckCase{1, 5, 3, "9", R_}, CheckCase{1, 5, 4, "zz", std::nullopt}),
    testsupport::NamedBy(CheckCaseName));

TEST_F(TableTest, OtherEventsAreIgnored) {
  StartApp(0, 1);
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, {3, 1}, "9");
  // The committed 9 has already coloured the cell. The marker and language 0 are then set, so a
  // discard event would show any change to either.
  ui::UserCommitCell(tab_program, TAB_PROGRAM_TABLE, {3, 1});
  SetBg(3, 1, kMarker);
  language = 0;
  int result = -1;
  CallCtrlCallback(tab_program, TAB_PROGRAM_TABLE, EVENT_DISCARD, 0, 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(CellAttr(3, 1, ATTR_TEXT_BGCOLOR), kMarker);
  EXPECT_EQ(language, 0);
}

TEST_F(TableTest, CommitOutsideTheCheckedColumnsOnlyCopiesTheLanguage) {
  StartApp(0, 1);
  // After the port edit the whole table is snapshotted. Commits on the step column and the command
  // column, in rows 1 and 50, must then leave every cell as it was.
  Edit(3, 1, "3");
  auto before = Snapshot();
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  ASSERT_EQ(language, 0);

  ui::UserCommitCell(tab_program, TAB_PROGRAM_TABLE, {1, 1});
  // The first commit already copies English from the selector into the global.
  EXPECT_EQ(language, 1);
  ui::UserCommitCell(tab_program, TAB_PROGRAM_TABLE, {1, 50});
  ui::UserCommitCell(tab_program, TAB_PROGRAM_TABLE, {6, 1});
  ui::UserCommitCell(tab_program, TAB_PROGRAM_TABLE, {6, 50});
  EXPECT_TRUE(Snapshot() == before);
}

// ---- the row-state helper ------------------------------------------------------------

TEST(RowWords, ActiveTextIsExactAndBilingual) {
  // Only the exact words pass: a change of case, surrounding spaces or a trailing CR all fail.
  for (const char* yes : {"Ja", "Yes"}) EXPECT_TRUE(is_active_text(yes)) << yes;
  for (const char* no : {"Nein", "No", "", "ja", "YES", "Ja ", " Yes", "Ja\r"}) {
    EXPECT_FALSE(is_active_text(no)) << no;
  }
  // Types 1, 3 and 4 end at column 6 and type 2 at column 5, while a type without a layout gives
  // 0.
  EXPECT_EQ(table_last_column(1), 6);
  EXPECT_EQ(table_last_column(3), 6);
  EXPECT_EQ(table_last_column(4), 6);
  EXPECT_EQ(table_last_column(2), 5);
  EXPECT_EQ(table_last_column(0), 0);
  EXPECT_EQ(table_last_column(5), 0);
}

// ---- cost ------------------------------------------------------------------------------

TEST_F(TableTest, BuildWithALargeCommandsFileStaysQuick) {
  std::string file;
  // 100 lines, GetCustom0! to GetCustom99!, plus the six built-in commands make 106 ring items.
  for (int i = 0; i < 100; ++i) file += "GetCustom" + std::to_string(i) + "!\r\n";
  WriteCommandsFile(file);
  StartApp(0, 1);
  // Only the rebuild by SelectType is timed; the start-up build read the same file without a
  // timer.
  auto t0 = std::chrono::steady_clock::now();
  SelectType(1);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(RingItems(6, 200).size(), 106u);
  // The elapsed milliseconds are stored as a test property, and the test fails at 5000 ms or more.
  RecordProperty("rs485_build_100_extra_ms", static_cast<int>(ms));
  EXPECT_LT(ms, 5000);
}

}  // namespace
