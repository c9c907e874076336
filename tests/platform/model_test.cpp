/*
 * Tests for the platform layer the application runs on: the text resource-file parser, the
 * headless UI model behind panels, rings, numerics, text boxes, tables and tab pages, panel state
 * files, code-page conversion, the asynchronous timer and callback dispatch. ModelTest installs a
 * headless front end, writes kSmallUir into a working directory and loads its panel 1 before each
 * test, then discards it afterwards. Tests that discard the panel themselves load it again so
 * TearDown still has one to discard. The dispatch test registers named callbacks before loading
 * its own file, so the names the file gives are bound to the functions here.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "platform/asynctmr.h"
#include "platform/callback_registry.h"
#include "platform/encoding.h"
#include "platform/headless.h"
#include "platform/ui_dispatch.h"
#include "platform/uir_format.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/support/stuck_fifo.h"
#include "tests/support/work_dir.h"

namespace fs = std::filesystem;
using platform::W;

namespace {


// One declaration per line. Controls are numbered from 2 in file order across all panels and
// pages, so LANG is 2 and TABLE, on the second page, is 9; pages get resource numbers after the
// highest panel number, here 3 and 4.
const char* kSmallUir = R"(# a small resource file
panel MAIN resource 1 size 300 200 title "Grüße" callback main_cb
ring MAIN_LANG at 10 10 size 80 20 item "Deutsch" 0 item "English" 1 value 1
string MAIN_NAME at 10 40 size 100 20 value "ab" maxlen 5
numeric MAIN_NUM at 10 70 size 50 20 value 7 range 0 10
checkbox MAIN_FLAG at 10 100 size 50 20
textbox MAIN_LOG at 120 10 size 150 150
tab MAIN_TAB at 0 0 size 10 10
page PAGE_A in MAIN_TAB label "A"
command PAGE_A_GO at 1 1 size 20 20 label "Go" callback go_cb
page PAGE_B in MAIN_TAB label "B"
table PAGE_B_TABLE at 0 0 size 100 100
panel OTHER resource 2 size 100 100 owner MAIN
)";

}  // namespace

TEST(ResourceFile, NumbersPanelsPagesAndControlsInFileOrder) {
  platform::uir::ResourceFile res;
  std::string error;
  ASSERT_TRUE(platform::uir::Parse(kSmallUir, &res, &error)) << error;
  // MAIN, the two pages and OTHER.
  ASSERT_EQ(res.panels.size(), 4u);
  EXPECT_EQ(res.FindByName("PAGE_A")->resource_id, 3);  // after the highest panel number
  EXPECT_EQ(res.FindByName("PAGE_B")->resource_id, 4);
  EXPECT_EQ(res.FindByName("MAIN")->controls[0].id, 2);
  EXPECT_EQ(res.FindByName("PAGE_A")->controls[0].id, 8);
  // The parsed title is held in the same single-byte encoding that W produces.
  EXPECT_EQ(res.FindByName("MAIN")->title, std::string(W("Grüße")));
  EXPECT_EQ(res.FindByName("OTHER")->owner, "MAIN");
  // Index 5 of MAIN's controls is the tab, after the five controls declared before it.
  EXPECT_EQ(res.FindByName("MAIN")->controls[5].pages,
            (std::vector<std::string>{"PAGE_A", "PAGE_B"}));
}

TEST(ResourceFile, DamagedFilesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"command X at 1 1\n", "line 1: a control needs a panel"},
      {"panel P resource 1\nfoo P_X\n", "line 2: unknown kind"},
      {"panel P resource 1\ncommand P_X at 1\n", "line 2: at takes X Y"},
      {"panel P resource 1\ncommand P_X label \"open\n", "line 2: unterminated"},
      {"panel P resource 1\ncommand P_X\ncommand P_X\n", "line 3: name 'P_X' already used"},
      {"panel P resource 1\npanel Q resource 1\n", "line 2: resource number used twice"},
      {"panel P resource 1\npage Q in NOPE\n", "line 2: page needs"},
      {"panel P resource 1\nring P_R at 1 1\n", "line 2: a ring needs items"},
      {"panel P resource 1\ncommand P_X label \"\xE2\x82\xAC\xE2\x84\x96\"\n", "line 2: text holds"},
      {"panel P\n", "line 1: panel needs a resource number"},
      {"panel P resource 1 owner Q\npanel Q resource 2\n", "line 1: owner takes a panel defined above"},
      {"panel P resource 1\ntab P_T\npage Q in P_T\npanel R resource 2 owner Q\n",
       "line 4: owner takes a panel defined above"},
      // numbers that would overflow an int when loaded
      {"panel P resource 1\nnumeric P_N value 1e10\n", "line 2: value does not fit"},
      {"panel P resource 1\nnumeric P_N value nan\n", "line 2: value does not fit"},
      {"panel P resource 1\nring P_R item \"a\" 0 value 2147483648\n", "line 2: value does not fit"},
      {"panel P resource 1\nring P_R item \"a\" 0 value 1e10\n", "line 2: value does not fit"},
      {"panel P resource 1\nled P_L value 0x1000000\n", "line 2: value does not fit"},
      {"panel P resource 1\nnumeric P_N range nan 1\n", "line 2: range takes MIN <= MAX"},
      {"panel P resource 1\nnumeric P_N range 5 1\n", "line 2: range takes MIN <= MAX"},
      {"panel P resource 2147483648\n", "line 1: resource takes a number"},
      {"panel P resource 2147483647\ntab P_T\npage Q in P_T\n", "line 0: resource numbers leave no room"},
  };
  for (const auto& c : cases) {
    platform::uir::ResourceFile res;
    std::string error;
    EXPECT_FALSE(platform::uir::Parse(c.text, &res, &error)) << c.text;
    // rfind at position 0 matches only when the error begins with the expected text, so anything
    // after that prefix may vary.
    EXPECT_EQ(error.rfind(c.why, 0), 0u) << "got: " << error << " for " << c.text;
  }
}

class ModelTest : public ::testing::Test {
 protected:
  testsupport::WorkDir dir;
  std::shared_ptr<platform::ui::HeadlessFrontEnd> front =
      std::make_shared<platform::ui::HeadlessFrontEnd>();
  int panel = 0;
  int page_b = 0;
  // ids in kSmallUir
  static constexpr int LANG = 2, NAME = 3, NUM = 4, FLAG = 5, LOG = 6, TAB = 7, GO = 8,
                       TABLE = 9;

  void SetUp() override {
    platform::ui::InstallFrontEnd(front);
    dir.Write("small.uir", kSmallUir);
    panel = LoadPanel(0, "small.uir", 1);
    ASSERT_GT(panel, 0);
    // Tab index 1 is PAGE_B; index 0 is PAGE_A.
    ASSERT_EQ(GetPanelHandleFromTabPage(panel, TAB, 1, &page_b), 0);
  }
  void TearDown() override { DiscardPanel(panel); }
};

TEST_F(ModelTest, LoadPanelFailsForMissingFileOrPanel) {
  EXPECT_LT(LoadPanel(0, "missing.uir", 1), 0);
  EXPECT_LT(LoadPanel(0, "small.uir", 9), 0);
  EXPECT_LT(LoadPanel(0, "small.uir", 3), 0) << "a page is not a top-level panel";
}

// A ring takes only a value one of its items has, a numeric clamps to its range (99 reads back as
// 10), a checkbox stores any nonzero value as 1, and the type asked for must match the control's
// kind.
TEST_F(ModelTest, ValuesFollowTheControlKinds) {
  int v = -1;
  EXPECT_EQ(GetCtrlVal(panel, LANG, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_LT(SetCtrlVal(panel, LANG, 7), 0) << "no ring item has value 7";
  EXPECT_EQ(SetCtrlVal(panel, NUM, 99), 0);
  GetCtrlVal(panel, NUM, &v);
  EXPECT_EQ(v, 10) << "a numeric entry keeps to its range";
  EXPECT_EQ(SetCtrlVal(panel, FLAG, 5), 0);
  GetCtrlVal(panel, FLAG, &v);
  EXPECT_EQ(v, 1);
  std::string s;
  EXPECT_LT(GetCtrlVal(panel, NUM, &s), 0) << "a number is not a text";
  EXPECT_LT(SetCtrlVal(panel, 999, 1), 0);
  EXPECT_LT(SetCtrlVal(panel + 100, NAME, "x"), 0);
}

TEST_F(ModelTest, ReplaceListItemKeepsTheSelectedIndex) {
  // Item 1 is the selected one; replacing it keeps the selection on index 1, so the ring now
  // reports the new value 5 and label. Index 2 fails because the ring has only two items.
  ASSERT_EQ(ReplaceListItem(panel, LANG, 1, "Englisch", 5), 0);
  int v = 0;
  GetCtrlVal(panel, LANG, &v);
  EXPECT_EQ(v, 5);
  std::string label;
  GetCtrlVal(panel, LANG, &label);
  EXPECT_EQ(label, "Englisch");
  EXPECT_LT(ReplaceListItem(panel, LANG, 2, "x", 1), 0);
}

TEST_F(ModelTest, TextBoxFindsLinesAcrossAppends) {
  struct Case {
    std::vector<std::string> appends;
    std::vector<std::string> lines;
  } cases[] = {
      {{}, {}},
      {{"a"}, {"a"}},
      {{"a\n"}, {"a"}},
      {{"a\nb"}, {"a", "b"}},
      {{"a\n", "b\n"}, {"a", "b"}},
      {{"a", "b\nc"}, {"ab", "c"}},
      {{"a\n\nb\n"}, {"a", "", "b"}},
      {{"\n"}, {""}},
  };
  for (const auto& c : cases) {
    // Appends join without adding a newline, so "a" then "b\nc" gives "ab" and "c"; a final
    // newline ends the last line without opening an empty one, so "\n" alone is one empty line.
    ResetTextBox(panel, LOG, "");
    for (const auto& a : c.appends) SetCtrlVal(panel, LOG, a);
    int n = -1;
    GetNumTextBoxLines(panel, LOG, &n);
    ASSERT_EQ(n, static_cast<int>(c.lines.size())) << ::testing::PrintToString(c.appends);
    for (int i = 0; i < n; ++i) {
      std::string line;
      EXPECT_EQ(GetTextBoxLine(panel, LOG, i, &line), 0);
      EXPECT_EQ(line, c.lines[i]);
    }
    std::string out;
    EXPECT_LT(GetTextBoxLine(panel, LOG, n, &out), 0);
  }
}

TEST_F(ModelTest, TextBoxKeepsEveryByteAndLineWhileItsBuffersGrow) {
  // Appends of growing sizes cross many buffer growths, each made outside the
  // model's lock and taken over by the next append.
  ResetTextBox(panel, LOG, "");
  std::string want;
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) {
    // Lines grow from 7 to over 100 bytes (i % 97 extra x's), so the text reaches well over 100 KB
    // in 2000 appends.
    std::string line = "Zeile " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
    std::string piece = line + "\n";
    SetCtrlVal(panel, LOG, piece);
    want += piece;
    lines.push_back(line);
  }
  std::string got;
  GetCtrlVal(panel, LOG, &got);
  EXPECT_TRUE(got == want);
  int n = 0;
  GetNumTextBoxLines(panel, LOG, &n);
  ASSERT_EQ(n, 2000);
  for (int i : {0, 1, 999, 1998, 1999}) {
    std::string line;
    GetTextBoxLine(panel, LOG, i, &line);
    EXPECT_EQ(line, lines[static_cast<std::size_t>(i)]);
  }
}

TEST_F(ModelTest, TextBoxToldItsSizeTakesTheWholeTextWithoutGrowing) {
  using platform::ui::TextBoxData;
  // Could `piece` be appended now with no room made for it?
  auto fits = [&](std::string_view piece) {
    return platform::ui::WithModel([&](platform::ui::Model& m) {
      TextBoxData::Room none;
      // MakeRoom with an empty Room reports whether the piece fits in the capacity already there,
      // without making room.
      return m.FindPanel(panel)->Find(LOG)->textbox->MakeRoom(piece, &none);
    });
  };
  struct Case {
    const char* lines;
    std::string_view line;
  } cases[] = {
      {"of a time stamp and four values", "01.01.2024 00:15:00,1.52,20.25,13.40,0.045\r\n"},
      // The most lines a logger fills its memory with, the index's worst case.
      {"of a time stamp and one value", "01.02.2026 12:00:00,5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // A box that never grew, as in the first read-out after the start.
    DiscardPanel(panel);
    // Reloading gives a box that has never grown, so only ReserveTextBox can supply the space.
    panel = LoadPanel(0, "small.uir", 1);
    ASSERT_GT(panel, 0);
    // What a box holds already stays when its room is made.
    std::string want(c.line);
    ResetTextBox(panel, LOG, want);
    constexpr int kBytes = 1 << 20;
    ASSERT_EQ(ReserveTextBox(panel, LOG, kBytes), 0);
    std::string data;
    while (want.size() + data.size() < kBytes) data += c.line;
    data.resize(kBytes - want.size());
    // In chunks of a read-out, which end mid-line.
    for (std::size_t at = 0; at < data.size(); at += 65535) {
      std::string_view chunk = std::string_view(data).substr(at, 65535);
      ASSERT_TRUE(fits(chunk)) << "the chunk at " << at << " needs room";
      SetCtrlVal(panel, LOG, chunk);
    }
    want += data;
    std::string got;
    GetCtrlVal(panel, LOG, &got);
    EXPECT_TRUE(got == want);
    EXPECT_FALSE(fits("x")) << "one byte more than reserved grows the box as before";
  }

  // A claim of gigabytes reserves no more than the cap.
  ResetTextBox(panel, LOG, "");
  // The request for int max is held to kLargestTextBoxReservation, with no more than 4096 bytes of
  // slack above it.
  ASSERT_EQ(ReserveTextBox(panel, LOG, std::numeric_limits<int>::max()), 0);
  std::size_t capacity = platform::ui::WithModel([&](platform::ui::Model& m) {
    return m.FindPanel(panel)->Find(LOG)->textbox->text.capacity();
  });
  EXPECT_GE(capacity, platform::ui::kLargestTextBoxReservation);
  EXPECT_LT(capacity, platform::ui::kLargestTextBoxReservation + 4096);
  EXPECT_EQ(ReserveTextBox(panel, LOG, -1), UIE_OUT_OF_RANGE);
}

TEST_F(ModelTest, TableRangesAndCellsAreChecked) {
  // Three string columns from column 1 and four rows at -1. Points are (column, row) counted from
  // 1, so (3,4) is the last cell and row 0 does not exist.
  ASSERT_EQ(InsertTableColumns(page_b, TABLE, 1, 3, VAL_CELL_STRING), 0);
  ASSERT_EQ(InsertTableRows(page_b, TABLE, -1, 4, VAL_CELL_STRING), 0);
  EXPECT_EQ(SetTableCellVal(page_b, TABLE, MakePoint(3, 4), "x"), 0);
  EXPECT_LT(SetTableCellVal(page_b, TABLE, MakePoint(4, 1), "x"), 0);
  EXPECT_LT(SetTableCellVal(page_b, TABLE, MakePoint(1, 0), "x"), 0);
  // A range that leaves the table changes nothing at all.
  EXPECT_LT(SetTableCellRangeAttribute(page_b, TABLE, MakeRect(3, 1, 3, 3), ATTR_TEXT_BGCOLOR,
                                       VAL_RED), 0);
  int colour = 0;
  GetTableCellAttribute(page_b, TABLE, MakePoint(1, 3), ATTR_TEXT_BGCOLOR, &colour);
  EXPECT_EQ(colour, VAL_WHITE);
  EXPECT_LT(InsertTableCellRingItem(page_b, TABLE, MakePoint(1, 1), -1, "x"), 0)
      << "not a ring cell";
  SetTableCellAttribute(page_b, TABLE, MakePoint(1, 1), ATTR_CELL_TYPE, VAL_CELL_RING);
  EXPECT_EQ(InsertTableCellRingItem(page_b, TABLE, MakePoint(1, 1), -1, "x"), 0);
  // Count -1 removes everything from the given index on.
  EXPECT_EQ(DeleteTableRows(page_b, TABLE, 1, -1), 0);
  EXPECT_EQ(DeleteTableColumns(page_b, TABLE, 1, -1), 0);
  EXPECT_EQ(DeleteTableRows(page_b, TABLE, 1, -1), 0) << "emptying an empty table is fine";
  int rows = -1;
  GetNumTableRows(page_b, TABLE, &rows);
  EXPECT_EQ(rows, 0);
}

TEST_F(ModelTest, PanelStateRoundTripKeepsOtherStatesAndSurvivesDamage) {
  SetCtrlVal(panel, LANG, 0);
  // An equals sign, a newline and a backslash in a string must survive the file's key=value lines.
  SetCtrlVal(panel, NAME, W("ö=\n\\"));
  SetCtrlVal(panel, NUM, 3);
  SetCtrlVal(panel, FLAG, 1);
  // Sections are numbered within one file; saving section 1 again after NUM became 4 rewrites only
  // that section, so section 2 still holds 3.
  ASSERT_EQ(SavePanelState(panel, "state.pcf", 1), 0);
  ASSERT_EQ(SavePanelState(panel, "state.pcf", 2), 0);
  SetCtrlVal(panel, NUM, 4);
  ASSERT_EQ(SavePanelState(panel, "state.pcf", 1), 0);  // replaces section 1 only

  SetCtrlVal(panel, LANG, 1);
  SetCtrlVal(panel, NAME, "");
  SetCtrlVal(panel, NUM, 0);
  SetCtrlVal(panel, FLAG, 0);
  ASSERT_EQ(RecallPanelState(panel, "state.pcf", 2), 0);
  int v = 0;
  GetCtrlVal(panel, LANG, &v);
  EXPECT_EQ(v, 0);
  std::string s;
  GetCtrlVal(panel, NAME, &s);
  EXPECT_EQ(s, std::string(W("ö=\n\\")));
  GetCtrlVal(panel, NUM, &v);
  EXPECT_EQ(v, 3);
  ASSERT_EQ(RecallPanelState(panel, "state.pcf", 1), 0);
  GetCtrlVal(panel, NUM, &v);
  EXPECT_EQ(v, 4);

  // Damaged values and unknown names leave the controls alone.
  dir.Write("bad.pcf", "[1] MAIN\nMAIN_NUM=abc\nMAIN_LANG=42\nNOPE=1\ngarbage\n");
  SetCtrlVal(panel, NUM, 2);
  EXPECT_EQ(RecallPanelState(panel, "bad.pcf", 1), 0);
  GetCtrlVal(panel, NUM, &v);
  EXPECT_EQ(v, 2);
  GetCtrlVal(panel, LANG, &v);
  EXPECT_EQ(v, 0);
  // Both a missing file and a section number the file lacks make the recall fail.
  EXPECT_LT(RecallPanelState(panel, "missing.pcf", 1), 0);
  EXPECT_LT(RecallPanelState(panel, "state.pcf", 7), 0);
}

// A damaged or hand-edited state file must not reach a control with a value
// it cannot hold: such a value is refused and the control keeps its own.
TEST_F(ModelTest, PanelStateRefusesValuesTheControlCannotHold) {
  // The cases cover numbers beyond int (2147483648, -2147483649, 1e10), nan and inf, empty or
  // trailing text, a ring value with no item, values outside NUM's 0 to 10, a fraction for NUM,
  // and checkbox values other than 0 and 1.
  struct Case {
    const char* line;
    int control;
  } cases[] = {
      {"MAIN_LANG=1e10", LANG},        {"MAIN_LANG=2147483648", LANG},
      {"MAIN_LANG=nan", LANG},         {"MAIN_LANG=7", LANG},
      {"MAIN_LANG=", LANG},            {"MAIN_LANG=1x", LANG},
      {"MAIN_NUM=nan", NUM},           {"MAIN_NUM=inf", NUM},
      {"MAIN_NUM=1e10", NUM},          {"MAIN_NUM=-1", NUM},
      {"MAIN_NUM=11", NUM},            {"MAIN_NUM=2.5", NUM},
      {"MAIN_NUM=-2147483649", NUM},   {"MAIN_FLAG=2", FLAG},
      {"MAIN_FLAG=nan", FLAG},         {"MAIN_FLAG=-0.5", FLAG},
  };
  for (const auto& c : cases) {
    SetCtrlVal(panel, LANG, 0);
    SetCtrlVal(panel, NUM, 5);
    SetCtrlVal(panel, FLAG, 0);
    int before = 0;
    GetCtrlVal(panel, c.control, &before);
    dir.Write("bad.pcf", std::string("[1] MAIN\n") + c.line + "\n");
    EXPECT_EQ(RecallPanelState(panel, "bad.pcf", 1), 0);
    int after = -1;
    GetCtrlVal(panel, c.control, &after);
    EXPECT_EQ(after, before) << c.line;
  }
  // The same values in range are taken.
  dir.Write("good.pcf", "[1] MAIN\r\nMAIN_LANG=1\r\nMAIN_NUM=10\r\nMAIN_FLAG=1\r\n");
  ASSERT_EQ(RecallPanelState(panel, "good.pcf", 1), 0);
  int lang = 0, num = 0, flag = 0;
  GetCtrlVal(panel, LANG, &lang);
  GetCtrlVal(panel, NUM, &num);
  GetCtrlVal(panel, FLAG, &flag);
  EXPECT_EQ(std::vector<int>({lang, num, flag}), std::vector<int>({1, 10, 1}));
}

TEST_F(ModelTest, AFailedPanelStateSaveIsReportedAndKeepsTheOldFile) {
  ASSERT_EQ(SavePanelState(panel, "state.pcf", 1), 0);
  std::string saved = dir.Read("state.pcf");
  fs::create_directories(dir.path() / "taken.pcf" / "inside");
  // A directory of that name cannot be replaced, and a path through missing folders cannot be
  // written; both report UIE_FILE.
  EXPECT_EQ(SavePanelState(panel, "taken.pcf", 1), UIE_FILE);
  EXPECT_EQ(SavePanelState(panel, "no/such/folder.pcf", 1), UIE_FILE);
  EXPECT_EQ(RecallPanelState(panel, "taken.pcf", 1), UIE_FILE) << "a folder is no state file";
  EXPECT_EQ(dir.Read("state.pcf"), saved);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  // Only the fixture's resource file, the good state file and the directory remain, so neither
  // failed save left a file behind.
  EXPECT_EQ(entries, 3) << "small.uir, state.pcf, taken.pcf: no temporary file left";
}

// A state file larger than any the panels can give, or a FIFO of that name,
// is read as no file: the recall fails at once and changes nothing.
TEST_F(ModelTest, PanelStateReadsOnlyAPlainFileOfItsBound) {
  // 16 << 20 is 16777216 bytes; one byte over is refused, exactly that many is read.
  constexpr std::uintmax_t kBound = 16 << 20;
  const std::string section = "[1] MAIN\nMAIN_NUM=7\n";
  SetCtrlVal(panel, NUM, 2);
  dir.Write("over.pcf", section);
  // resize_file pads with zero bytes; the section at the start is unchanged.
  fs::resize_file(dir.path() / "over.pcf", kBound + 1);  // sparse
  EXPECT_EQ(RecallPanelState(panel, "over.pcf", 1), UIE_FILE);
  {
    testsupport::StuckFifo fifo((dir.path() / "fifo.pcf").string());
    ASSERT_TRUE(fifo.made());
    EXPECT_EQ(RecallPanelState(panel, "fifo.pcf", 1), UIE_FILE);
    // The fifo is refused without blocking: the message shows only if the recall sat in open()
    // until the fifo was released.
    EXPECT_FALSE(fifo.Released()) << "the recall waited in open() for a writer";
  }
  int v = 0;
  GetCtrlVal(panel, NUM, &v);
  EXPECT_EQ(v, 2);

  dir.Write("bound.pcf", section);
  // At exactly the bound the file is read, and the padding after the section does not stop NUM
  // from being set.
  fs::resize_file(dir.path() / "bound.pcf", kBound);
  EXPECT_EQ(RecallPanelState(panel, "bound.pcf", 1), 0);
  GetCtrlVal(panel, NUM, &v);
  EXPECT_EQ(v, 7);
}

TEST_F(ModelTest, RingCellsShareOneListUntilOneOfThemChanges) {
  ASSERT_EQ(InsertTableColumns(page_b, TABLE, 1, 2, VAL_CELL_STRING), 0);
  ASSERT_EQ(InsertTableRows(page_b, TABLE, -1, 3, VAL_CELL_STRING), 0);
  for (int row = 1; row <= 3; ++row) {
    SetTableCellAttribute(page_b, TABLE, MakePoint(2, row), ATTR_CELL_TYPE, VAL_CELL_RING);
  }
  EXPECT_LT(SetTableCellRangeRingItems(page_b, TABLE, MakeRect(1, 1, 3, 2), {"a"}), 0)
      << "column 1 holds no ring cells";
  EXPECT_LT(SetTableCellRangeRingItems(page_b, TABLE, MakeRect(2, 2, 3, 1), {"a"}), 0)
      << "the range leaves the table";
  // The range is column 2, rows 1 to 3, so all three ring cells get the same two items.
  ASSERT_EQ(SetTableCellRangeRingItems(page_b, TABLE, MakeRect(1, 2, 3, 1), {"A!", "B!"}), 0);
  // Inserting into one cell gives that cell three items while rows 1 and 3 keep two, and item 1
  // stays "B!" everywhere.
  ASSERT_EQ(InsertTableCellRingItem(page_b, TABLE, MakePoint(2, 2), -1, "C!"), 0);
  for (int row = 1; row <= 3; ++row) {
    int n = 0;
    GetNumTableCellRingItems(page_b, TABLE, MakePoint(2, row), &n);
    EXPECT_EQ(n, row == 2 ? 3 : 2) << "row " << row;
    std::string item;
    GetTableCellRingItem(page_b, TABLE, MakePoint(2, row), 1, &item);
    EXPECT_EQ(item, "B!");
  }
  DeleteTableRows(page_b, TABLE, 1, -1);
  DeleteTableColumns(page_b, TABLE, 1, -1);
}

TEST_F(ModelTest, TabPagesAreDiscardedWithTheirPanel) {
  int page_a = 0;
  GetPanelHandleFromTabPage(panel, TAB, 0, &page_a);
  EXPECT_EQ(SetCtrlAttribute(page_a, GO, ATTR_DIMMED, 1), 0);
  DiscardPanel(panel);
  // The page handle from before the discard no longer reaches a page.
  EXPECT_LT(SetCtrlAttribute(page_a, GO, ATTR_DIMMED, 0), 0);
  // Loads the panel again so TearDown has one to discard.
  panel = LoadPanel(0, "small.uir", 1);
}

TEST_F(ModelTest, ControlsStaySafeWhileAnotherThreadWrites) {
  std::atomic<bool> stop{false};
  // The writer keeps changing a numeric, a text box and a colour attribute while this thread reads
  // them and takes pending changes, until stop is set.
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) {
      SetCtrlVal(panel, NUM, i % 10);
      SetCtrlVal(panel, LOG, "line\n");
      SetCtrlAttribute(panel, NAME, ATTR_TEXT_BGCOLOR, i % 2 ? VAL_RED : VAL_WHITE);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    int v = 0;
    GetCtrlVal(panel, NUM, &v);
    ASSERT_GE(v, 0);
    // Every value the writer sets is i % 10, so any reading outside 0 to 10 would be a torn or
    // stray value.
    ASSERT_LE(v, 10);
    std::string line;
    int n = 0;
    GetNumTextBoxLines(panel, LOG, &n);
    if (n > 0) GetTextBoxLine(panel, LOG, n - 1, &line);
    platform::ui::TakeChanges();
  }
  stop = true;
  writer.join();
}

TEST(Encoding, EveryByteSurvivesTheRoundTripThroughUnicode) {
  std::string all;
  // Bytes 1 to 255 in order; byte 0 is not included.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  auto back = platform::text::Utf8ToCp1252(platform::text::Cp1252ToUtf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
}

TEST(Encoding, CharactersOutsideTheCodePageAreRefused) {
  EXPECT_FALSE(platform::text::Utf8ToCp1252("\xC5\x82").has_value());  // l with stroke
  EXPECT_FALSE(platform::text::Utf8ToCp1252("\xFF").has_value());      // not UTF-8
  EXPECT_EQ(*platform::text::Utf8ToCp1252("\xE2\x82\xAC"), "\x80");    // euro sign
  EXPECT_EQ(std::string(W("Lösche")), "L\xF6sche");
}

TEST(AsyncTimer, TicksStopsAndStartsAgain) {
  // Static so the lambda can reach it without a capture, which lets the lambda convert to the
  // plain function pointer NewAsyncTimer takes.
  static std::atomic<int> ticks{0};
  ticks = 0;
  auto cb = [](int, int, int event, void*, double* first, double*) {
    if (event == EVENT_TIMER_TICK && *first >= 0) ++ticks;
    return 0;
  };
  // Interval 0.01 s; as the first check shows, the timer does not tick until it is enabled.
  int id = NewAsyncTimer(0.01, -1, 0, cb, nullptr);
  ASSERT_GT(id, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ticks, 0) << "created stopped";
  SetAsyncTimerAttribute(id, ASYNC_ATTR_ENABLED, 1);
  // Waits up to 200 × 5 ms = 1 s for three ticks.
  for (int i = 0; i < 200 && ticks < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(ticks, 3);
  EXPECT_EQ(DiscardAsyncTimer(id), 0);
  int after = ticks;
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(ticks, after) << "no tick after the discard returned";
  // A discarded timer's id is no longer accepted.
  EXPECT_LT(SetAsyncTimerAttribute(id, ASYNC_ATTR_ENABLED, 1), 0);
}

// ---- one callback at a time -------------------------------------------------------

namespace {

// The numeric shares d_other with the OTHER button, so an edit would be recorded the same way as a
// press.
const char* kDispatchUir = R"(panel DPANEL resource 1 size 300 200 callback d_panel
command DPANEL_SLOW at 10 10 size 80 20 callback d_slow
command DPANEL_OTHER at 10 40 size 80 20 callback d_other
numeric DPANEL_NUM at 10 70 size 50 20 value 1 range 0 10 callback d_other
)";
constexpr int SLOW = 2, OTHER = 3, DNUM = 4;

// Order in which the callbacks ran; g_whileSlowRuns is called in the middle of d_slow.
std::vector<std::string> g_ran;
std::function<void()> g_whileSlowRuns;

// Acts on commit events only; anything else returns 0 at once.
int d_slow(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  g_ran.push_back("slow begins");
  g_whileSlowRuns();
  g_ran.push_back("slow ends");
  return 0;
}
int d_other(int panel, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) g_ran.push_back("other " + std::to_string(control));
  (void)panel;
  return 0;
}
// A panel callback records only sizing events.
int d_panel(int, int event, void*, int, int) {
  if (event == EVENT_PANEL_SIZING) g_ran.push_back("sizing");
  return 0;
}

}  // namespace

// What a front end hands over while a callback keeps the window alive (the
// user's clicks, keys and edits) neither runs inside that callback nor
// afterwards; the program's own nested calls still run.
TEST(Dispatch, UserActionsDuringACallbackAreDroppedWhole) {
  testsupport::WorkDir dir;
  platform::ui::InstallFrontEnd(std::make_shared<platform::ui::HeadlessFrontEnd>());
  // Each entry binds a name used in kDispatchUir to a control callback or, in its third slot, a
  // panel callback.
  static const platform::ui::NamedCallback table[] = {
      {"d_slow", d_slow, nullptr}, {"d_other", d_other, nullptr}, {"d_panel", nullptr, d_panel}};
  platform::ui::RegisterCallbacks(table, std::size(table));
  dir.Write("d.uir", kDispatchUir);
  int panel = LoadPanel(0, "d.uir", 1);
  ASSERT_GT(panel, 0);

  g_ran.clear();
  std::vector<bool> taken;
  g_whileSlowRuns = [&] {
    EXPECT_TRUE(platform::ui::CallbackRunning());
    // A press, a second press of the running button, a numeric edit and a window resize, all made
    // while d_slow is still running.
    taken.push_back(platform::ui::UserPress(panel, OTHER));
    taken.push_back(platform::ui::UserPress(panel, SLOW));
    taken.push_back(platform::ui::UserSetInt(panel, DNUM, 7));
    taken.push_back(platform::ui::UserResizePanel(panel, 500, 400));
    // The program's own nested call, which the expected order shows running inside d_slow as
    // "other 3".
    CallCtrlCallback(panel, OTHER, EVENT_COMMIT, 0, 0, nullptr);
  };
  EXPECT_TRUE(platform::ui::UserPress(panel, SLOW));
  EXPECT_FALSE(platform::ui::CallbackRunning());
  EXPECT_EQ(taken, std::vector<bool>({false, false, false, false}));
  // None of the four user actions ran, neither inside d_slow nor after it returned.
  EXPECT_EQ(g_ran, std::vector<std::string>({"slow begins", "other 3", "slow ends"}));
  int v = 0;
  GetCtrlVal(panel, DNUM, &v);
  EXPECT_EQ(v, 1) << "a dropped edit leaves the value as it was";
  int width = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  EXPECT_EQ(width, 500) << "the window's new size is kept; only its callback is left out";

  // Once the callback has returned, input runs again.
  g_ran.clear();
  EXPECT_TRUE(platform::ui::UserPress(panel, OTHER));
  EXPECT_TRUE(platform::ui::UserResizePanel(panel, 300, 200));
  // The resize now reaches the panel callback as a sizing event.
  EXPECT_EQ(g_ran, std::vector<std::string>({"other 3", "sizing"}));
  DiscardPanel(panel);
}
