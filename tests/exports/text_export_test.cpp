// The preview window and the text file, through the real callbacks on the
// headless front end, with the read-out view filled directly.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "tests/support/app_fixture.h"
#include "tests/support/disk_full.h"
#include "tests/support/save_places.h"
#include "tests/support/work_dir.h"

namespace {

using platform::W;
using platform::ui::PopupRecord;

// Port number that SetUp maps to the pseudo-terminal; the number after it is mapped to a device
// path that does not exist, for the failed port check.
constexpr int kPort = 4;

// Each test gets its own working directory holding the port map, and a pseudo-terminal as the
// port. TearDown resets readout_logger_kind because Start writes that global directly.
class TextExport : public testsupport::AppFixture {
 protected:
  testsupport::WorkDir dir;
  // Stays -1 until SetUp opens the master, so TearDown closes it only when the open succeeded.
  int pty = -1;

  // A COM port that opens: a pseudo-terminal no one answers on.
  void SetUp() override {
    // O_NOCTTY keeps the master from becoming the process's controlling terminal. grantpt and
    // unlockpt must both succeed before the slave named by ptsname can be opened.
    pty = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(::grantpt(pty), 0);
    ASSERT_EQ(::unlockpt(pty), 0);
    // The map lands as a file in the test folder, which is why FolderEntries expects it beside
    // each export.
    dir.Map(kPort, ::ptsname(pty));
    dir.Map(kPort + 1, "/nonexistent/tty");
  }
  void TearDown() override {
    // The application is torn down before the master closes, so the port still exists for
    // everything that teardown does.
    AppFixture::TearDown();
    readout_logger_kind = 0;
    if (pty >= 0) ::close(pty);
  }
  // Arguments are ring values: date order, separator, decimal mark and the logger kind the
  // conversion uses. Traced from the expected files, separator 3 gives ';', 2 a space and 1 a tab;
  // decimal 2 gives ',' and 1 '.'; date format 1 turns 12.03.2021 into 2021-03-12.
  void Start(int lang, int kind, int dateFormat, int separator, int decimal) {
    StartApp(lang);
    SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
    readout_logger_kind = kind;
    SetCtrlVal(tab_readout, TAB_READOUT_DATE_FORMAT, dateFormat);
    SetCtrlVal(tab_readout, TAB_READOUT_SEPARATOR, separator);
    SetCtrlVal(tab_readout, TAB_READOUT_DECIMAL, decimal);
  }
  // Every export and preview below converts from this text, so it is the only input the tests
  // give.
  void ReadOut(const std::string& text) { ResetTextBox(tab_readout, TAB_READOUT_DATA, text); }
  std::string Path(const std::string& name) { return (dir.path() / name).string(); }
  void SaveTo(const std::string& name) {
    // The answer is queued before the press because the save callback's file dialog takes it from
    // the queue.
    front->QueueFileSelect(VAL_NEW_FILE_SELECTED, Path(name));
    platform::ui::UserPress(tab_readout, TAB_READOUT_SAVE_FILE);
  }
  // The popups other than the file dialog.
  std::vector<PopupRecord> Messages() {
    // File dialogs are also recorded as popups; dropping them leaves only the error and notice
    // messages the tests count.
    std::vector<PopupRecord> out;
    for (const PopupRecord& p : front->Popups()) {
      if (p.kind == PopupRecord::Message) out.push_back(p);
    }
    return out;
  }
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      names.push_back(e.path().filename().string());
    }
    // Sorted because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Preview() { return Text(preview_panel, PREVIEWPANEL_TEXT); }
  int PreviewShown() {
    // Stays 0 if the attribute cannot be read.
    int v = 0;
    GetPanelAttribute(preview_panel, ATTR_VISIBLE, &v);
    return v;
  }
};

// The last value is negative with three decimals, to show that the sign and every digit pass the
// conversion.
const std::string kThreeLines =
    "12.03.2021 10:15:00,1.5,20.25\r\n"
    "12.03.2021 10:30:00,1.6,20.5\r\n"
    "12.03.2021 10:45:00,1.7,-3.125\r\n";

TEST_F(TextExport, WritesEveryConvertedLineAndNoLineForTheFinalLineEnd) {
  // Language 0, kind 1, date format 1, ';' separator and ',' decimal mark. So "12.03.2021
  // 10:15:00,1.5,20.25" becomes "2021-03-12 10:15:00;1,5;20,25".
  Start(0, 1, 1, 3, 2);
  ReadOut(kThreeLines);
  // The existing file is longer than nothing, so the test also shows it is replaced rather than
  // appended to.
  dir.Write("data.txt", "old content that must go\r\n");
  SaveTo("data.txt");
  EXPECT_EQ(dir.Read("data.txt"),
            "2021-03-12 10:15:00;1,5;20,25\r\n"
            "2021-03-12 10:30:00;1,6;20,5\r\n"
            "2021-03-12 10:45:00;1,7;-3,125\r\n");
  EXPECT_TRUE(Messages().empty());
  // Nothing but the file stays in its folder.
  EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"data.txt", "ostrell_comports.txt"}));
}

TEST_F(TextExport, SdiLinesAndTheDialogTitle) {
  // Kind 2 with a tab separator and a point. In "+1.50-2.25+3.00" each '+' becomes a separator and
  // '-' stays with its number. That is why the comma plus the leading '+' give two tabs after the
  // time.
  Start(1, 2, 0, 1, 1);
  ReadOut("12.03.2021 10:15:00,+1.50-2.25+3.00\r\n13.03.2021 00:00:00,+0.5\r\n");
  SaveTo("sdi.txt");
  EXPECT_EQ(dir.Read("sdi.txt"),
            "12.03.2021 10:15:00\t\t1.50-2.25\t3.00\r\n13.03.2021 00:00:00\t\t0.5\r\n");
  std::vector<PopupRecord> popups = front->Popups();
  // Exactly one popup, the dialog, and no message. Its title stays this German text even with
  // language 1 set.
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].kind, PopupRecord::FileSelect);
  EXPECT_EQ(popups[0].title, W("Bitte Datei wählen zum Speichern der ausgelesenen Daten...").view());
}

TEST_F(TextExport, EmptyViewGivesAnEmptyFileAndCancelWritesNothing) {
  Start(0, 1, 0, 1, 1);
  ReadOut("");
  SaveTo("empty.txt");
  // An empty view still creates the file, with zero bytes.
  EXPECT_TRUE(std::filesystem::exists(Path("empty.txt")));
  EXPECT_EQ(dir.Read("empty.txt"), "");

  ReadOut(kThreeLines);
  // With VAL_NO_FILE_SELECTED the queued path is ignored: no file is made and no message shown.
  front->QueueFileSelect(VAL_NO_FILE_SELECTED, Path("cancelled.txt"));
  platform::ui::UserPress(tab_readout, TAB_READOUT_SAVE_FILE);
  EXPECT_FALSE(std::filesystem::exists(Path("cancelled.txt")));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TextExport, FileThatCannotBeOpenedTellsSoInTheLanguage) {
  // Language 0 gets the German texts and 1 the English ones; language 3 gets no popup at all.
  struct Case {
    int language;
    std::vector<std::string> texts;  // title, text; none for a language without texts
  } cases[] = {
      {0, {"Error!", std::string(W("Gewählte Datei kann nicht geöffnet werden! Bitte "
                                   "Zugriffsrechte prüfen!\n\nSpeichervorgang abgebrochen!")
                                     .view())}},
      {1, {"Error!", "Cannot open specified file! Please check file path and check if file is "
                     "protected!"}},
      {3, {}},
  };
  for (const Case& c : cases) {
    Start(c.language, 1, 0, 1, 1);
    language = c.language;  // the ring offers only the two
    ReadOut(kThreeLines);
    // The folder does not exist, so the open fails before anything is written.
    SaveTo("no such folder/data.txt");
    std::vector<PopupRecord> m = Messages();
    if (c.texts.empty()) {
      EXPECT_TRUE(m.empty()) << c.language;
    } else {
      ASSERT_EQ(m.size(), 1u) << c.language;
      EXPECT_EQ(m[0].title, c.texts[0]);
      EXPECT_EQ(m[0].text, c.texts[1]);
    }
    // Torn down after each case, so the next Start builds a fresh application while the
    // pseudo-terminal stays open.
    AppFixture::TearDown();
  }
}

// A write that fails part way (here: the file size limit) shows the write
// popup, and the chosen file keeps its old content: nothing half-written
// replaces it, and no temporary file stays behind.
TEST_F(TextExport, WriteErrorKeepsTheOldFileAndTellsSo) {
  Start(0, 1, 0, 3, 2);
  std::string big;
  // Each line is 41 bytes, so 20000 lines give about 820000 bytes, far past the 64 KiB limit set
  // below.
  for (int i = 0; i < 20000; ++i) big += "12.03.2021 10:15:00,1.5,20.25,3.125,4.5\r\n";
  ReadOut(big);
  dir.Write("data.txt", "old\r\n");

  {
    // Scoped so the limit holds only for the save, and the checks that follow can read the file
    // again.
    testsupport::DiskFullAfter full(64 * 1024);
    SaveTo("data.txt");
  }

  std::vector<PopupRecord> m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].title, "Error!");
  EXPECT_EQ(m[0].text, "Fehler beim Speichern in Datei!\n\nSpeichervorgang abgebrochen!");
  EXPECT_EQ(dir.Read("data.txt"), "old\r\n");
  // Only data.txt and the port map file remain.
  EXPECT_EQ(FolderEntries().size(), 2u);
  // The failed write also leaves the global link_status below zero.
  EXPECT_LT(link_status, 0);
}

// The file the chosen name leads to gets the export, keeping its mode.
class TextExportPlace : public TextExport,
                        public ::testing::WithParamInterface<testsupport::SavePlace> {};

// A plain save into the test folder first gives the bytes every place must end up holding. It is
// removed so that CheckSavePlace starts from an empty folder.
TEST_P(TextExportPlace, GetsTheLinesOrTellsWhyNot) {
  using testsupport::Told;
  Start(1, 1, 0, 3, 2);
  ReadOut(kThreeLines);
  SaveTo("reference.txt");
  const std::string expected = dir.Read("reference.txt");
  std::filesystem::remove(Path("reference.txt"));
  ASSERT_TRUE(Messages().empty());
  // Maps what the user was told after one save attempt: no message means Saved. More than one
  // message, or a title other than "Error!", means Other. Each of the three English error texts,
  // which language 1 selects, maps to its outcome, and any other text to Other.
  auto save = [&](const std::string& name) {
    front->ClearPopups();
    SaveTo(name);
    std::vector<PopupRecord> m = Messages();
    if (m.empty()) return Told::Saved;
    if (m.size() > 1 || m[0].title != "Error!") return Told::Other;
    if (m[0].text == "Cannot open specified file! Please check file path and check if file is "
                     "protected!") {
      return Told::NotOpened;
    }
    if (m[0].text == "Cannot write to specified file! Please check file path and check if file "
                     "is protected!") {
      return Told::NotWritten;
    }
    if (m[0].text == "Cannot write to specified file! Please check file path and check if file "
                     "is protected! The file may be incomplete.") {
      return Told::MayBeIncomplete;
    }
    return Told::Other;
  };
  testsupport::CheckSavePlace(GetParam(), dir.path(), expected, false, save);
}

// One instance per entry of SavePlaces, named by SavePlaceName.
INSTANTIATE_TEST_SUITE_P(Places, TextExportPlace, ::testing::ValuesIn(testsupport::SavePlaces()),
                         testsupport::SavePlaceName);

TEST_F(TextExport, PreviewShowsTheFirstTenLinesAsTheyComeOut) {
  Start(0, 1, 0, 3, 2);
  std::string view, expected;
  for (int i = 0; i < 12; ++i) {
    std::string n = std::to_string(i);
    view += "12.03.2021 10:" + n + ":00,1." + n + "\r\n";
    if (i < 10) expected += "12.03.2021 10:" + n + ":00;1," + n + "\r";
  }
  ReadOut(view);
  platform::ui::UserSetInt(tab_readout, TAB_READOUT_PREVIEW, 1);
  EXPECT_EQ(PreviewShown(), 1);
  // The preview joins converted lines with CR, drops lines ten and eleven and ends with
  // "\nusw...".
  EXPECT_EQ(Preview(), expected + "\nusw...");

  // A new separator fills it anew, shown or not.
  platform::ui::UserSetInt(tab_readout, TAB_READOUT_SEPARATOR, 2);
  // Separator 2 gives a space: the first line, its CR, then the start of line two.
  EXPECT_EQ(Preview().substr(0, 25), "12.03.2021 10:0:00 1,0\r12");

  ReadOut("");
  platform::ui::UserSetInt(tab_readout, TAB_READOUT_SEPARATOR, 1);
  // With an empty view only the ending remains, and the port check behind the ring adds no
  // message.
  EXPECT_EQ(Preview(), "\nusw...");
  EXPECT_TRUE(Messages().empty());
}

// Whichever ring the user changes, the open preview shows what the text file
// would now hold (each line with its CR, as the preview keeps it).
TEST_F(TextExport, PreviewFollowsEveryFormatRing) {
  struct Case {
    const char* ring;
    int control, value;
    std::string line;
  } cases[] = {
      {"date order", TAB_READOUT_DATE_FORMAT, 1, "2021-03-12 10:15:00;1,5;20,25"},
      {"decimal mark", TAB_READOUT_DECIMAL, 1, "12.03.2021 10:15:00;1.5;20.25"},
      {"separator", TAB_READOUT_SEPARATOR, 2, "12.03.2021 10:15:00 1,5 20,25"},
  };
  for (const Case& c : cases) {
    // Baseline rings: date format 0, ';' separator, ',' decimal mark. Each case then changes
    // exactly one of them.
    Start(0, 1, 0, 3, 2);
    ReadOut("12.03.2021 10:15:00,1.5,20.25\r\n");
    platform::ui::UserSetInt(tab_readout, TAB_READOUT_PREVIEW, 1);
    // With one line, the line's own CR and the "\nusw..." ending give "\r\nusw...".
    ASSERT_EQ(Preview(), "12.03.2021 10:15:00;1,5;20,25\r\nusw...") << c.ring;
    platform::ui::UserSetInt(tab_readout, c.control, c.value);
    EXPECT_EQ(Preview(), c.line + "\r\nusw...") << c.ring;
    SaveTo("data.txt");
    // The saved file holds the same line as the preview, now with CR LF, so preview and file agree
    // for each ring.
    EXPECT_EQ(dir.Read("data.txt"), c.line + "\r\n") << c.ring;
    EXPECT_TRUE(Messages().empty()) << c.ring;
    AppFixture::TearDown();
  }
}

TEST_F(TextExport, PreviewAfterAFailedPortCheckKeepsItsContent) {
  // Language 1, so the port message below is in English.
  Start(1, 1, 0, 1, 1);
  ReadOut(kThreeLines);
  // The ring's callback fills the preview even while it is hidden, so a non-empty preview exists
  // to be kept.
  platform::ui::UserSetInt(tab_readout, TAB_READOUT_SEPARATOR, 3);
  std::string before = Preview();
  ASSERT_NE(before, "");
  // This number maps to a device path that does not exist, so the next ring change fails its port
  // check.
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort + 1);  // mapped to nothing
  platform::ui::UserSetInt(tab_readout, TAB_READOUT_SEPARATOR, 1);
  // The failed check leaves the old preview in place instead of filling it for the tab separator.
  EXPECT_EQ(Preview(), before);
  std::vector<PopupRecord> m = Messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].text.substr(0, 31), "No access to specified comport!");
}

TEST_F(TextExport, PreviewWindowShowsHidesAndSizesItsText) {
  Start(0, 1, 0, 1, 1);
  platform::ui::UserSetInt(tab_readout, TAB_READOUT_PREVIEW, 1);
  EXPECT_EQ(PreviewShown(), 1);
  platform::ui::UserSetInt(tab_readout, TAB_READOUT_PREVIEW, 0);
  EXPECT_EQ(PreviewShown(), 0);

  platform::ui::UserSetInt(tab_readout, TAB_READOUT_PREVIEW, 1);
  // The panel's hide button also clears the read-out tab's preview checkbox, keeping the two in
  // step.
  platform::ui::UserPress(preview_panel, PREVIEWPANEL_HIDE);
  EXPECT_EQ(PreviewShown(), 0);
  EXPECT_EQ(Int(tab_readout, TAB_READOUT_PREVIEW), 0);

  // The text follows the window and never covers the close button.
  struct Box {
    int x, y, w, h;
  };
  // Reads a control's geometry through the front end's model; the panel and control must exist, as
  // the pointers are not checked.
  auto box = [&](int control) {
    return platform::ui::WithModel([&](platform::ui::Model& m) {
      const platform::ui::Control* c = m.FindPanel(preview_panel)->Find(control);
      return Box{c->x, c->y, c->width, c->height};
    });
  };
  // Sizes both below and above the first one, so the layout is checked while shrinking and
  // growing.
  for (auto [w, h] : {std::pair{1000, 700}, std::pair{800, 600}, std::pair{400, 200},
                      std::pair{1600, 1200}}) {
    platform::ui::UserResizePanel(preview_panel, w, h);
    Box text = box(PREVIEWPANEL_TEXT), close = box(PREVIEWPANEL_HIDE);
    // Width w-9 with its right edge at w-5 puts the left edge at 4. At 800x600 that is x 4, width
    // 791, right edge 795 and bottom edge 595.
    EXPECT_EQ(text.w, w - 9) << w << "x" << h;
    EXPECT_EQ(text.x + text.w, w - 5);
    EXPECT_EQ(text.y + text.h, h - 5) << w << "x" << h;
    EXPECT_TRUE(close.y + close.h <= text.y) << w << "x" << h;
    EXPECT_LE(close.x + close.w, w);
  }
}

}  // namespace
