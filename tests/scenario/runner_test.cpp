// The scenario runner against a small fixture program: its steps act as a
// user can, and its checks fail, with what the window shows instead, when
// the program does not do what a scenario says.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/callback_registry.h"
#include "platform/encoding.h"
#include "platform/headless.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/scenario/runner.h"
#include "tests/scenario/script.h"
#include "tests/sim/logger_sim.h"
#include "tests/support/work_dir.h"

namespace {

// Tests the scenario runner by driving a small fixture program whose two panels are loaded from a
// .uir file. Each Run parses the scenario, installs a fresh headless front end, loads both panels,
// looks up the control ids by name and fills a four-by-four table. It then runs the runner on a
// thread of its own while the test's thread runs the event loop, and the runner's thread posts the
// quit once its steps are done. The callbacks are registered once for the suite and act on the
// global panel handles and ids, which every Run reassigns. run_later works on the g_later thread,
// which Run joins before the panels are discarded.
constexpr const char* kFixtureUir = OSTRELL_RUNNER_FIXTURES "/runner.uir";

// The callbacks ignore their panel and control arguments and read these globals instead. Each Run
// sets all of them again after loading its panels.
int g_run = 0, g_log = 0;
int RUN_NAME, RUN_SAVE, RUN_LATER, RUN_STATE, RUN_LED, RUN_TABLE, LOG_TEXT;
// The last path the file dialog returned, kept so a test can check it after Run has finished.
std::string g_dialog_path;
// The worker started by run_later. It is joined before a new one is assigned and at the end of
// each Run, so it never outlives the panels it writes to.
std::thread g_later;

// The id of the control with this name on a loaded panel, found through the UI model; 0 when no
// control has that name.
int Id(int panel, const char* name) {
  return platform::ui::WithModel([&](platform::ui::Model& m) {
    for (const auto& c : m.FindPanel(panel)->controls) {
      if (c.name == name) return c.id;
    }
    return 0;
  });
}

// Asks for a file and writes the name field into it, a CR LF line.
int run_save(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  std::string path;
  // The scenario's "file" step supplies the answer; the returned path is in the program's
  // Windows-1252.
  int result = FileSelectPopup("", "*.log", "*.log", platform::W("Datei wählen"), VAL_OK_BUTTON,
                               &path);
  g_dialog_path = path;
  // The result goes into RUN_STATE as a number so scenarios can check it. The file-dialog test
  // expects "2" after a new name, "1" for an existing file and "0" after a cancel.
  SetCtrlVal(g_run, RUN_STATE, std::to_string(result));
  if (result == VAL_EXISTING_FILE_SELECTED || result == VAL_NEW_FILE_SELECTED) {
    std::string name;
    GetCtrlVal(g_run, RUN_NAME, &name);
    // The path is converted from Windows-1252 to UTF-8 before opening. Binary mode keeps the CR LF
    // byte for byte.
    std::ofstream(platform::text::Cp1252ToUtf8(path), std::ios::binary) << name << "\r\n";
  }
  return 0;
}

// Works on a thread of its own, as the flash read-out does: relabels its
// button, asks a question, shows the answer, tells it in a popup, and puts
// the label back.
int run_later(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  // The relabel happens on the main thread before the worker starts, so a check right after the
  // press already sees "Abbrechen!".
  SetCtrlAttribute(g_run, RUN_LATER, ATTR_LABEL_TEXT, "Abbrechen!");
  // An earlier worker must be joined first: assigning to a still joinable std::thread calls
  // std::terminate.
  if (g_later.joinable()) g_later.join();
  g_later = std::thread([] {
    // The delay makes the question and popups arrive after the press step has returned, so the
    // runner's arrival wait is exercised.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    int yes = ConfirmPopup("Frage", "Weiter?");
    // The answer comes from the scenario's "confirm" step; any nonzero result counts as yes.
    SetCtrlVal(g_run, RUN_STATE, yes ? "ja" : "nein");
    SetCtrlAttribute(g_run, RUN_LED, ATTR_ON_COLOR, VAL_GREEN);
    MessagePopup("Zeitgeber", "fertig");
    SetCtrlAttribute(g_run, RUN_LATER, ATTR_LABEL_TEXT, platform::W("Später"));
  });
  return 0;
}

int run_log(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  DisplayPanel(g_log);
  // ResetTextBox replaces the content and each SetCtrlVal appends. The box ends as "Erste
  // Zeile\nZweite Zeile ok!\nEnde": 12 + 17 + 4 = 33 bytes, the count the failing text check
  // reports.
  ResetTextBox(g_log, LOG_TEXT, "Erste Zeile\n");
  SetCtrlVal(g_log, LOG_TEXT, "Zweite Zeile ok!\n");
  SetCtrlVal(g_log, LOG_TEXT, "Ende");
  return 0;
}

// Columns: step (read-only), active (button), port (text), command (ring).
void SetRow(int row, bool active) {
  // Column 2 shows the row's state. MakeRect(row, 1, 1, 4) covers the whole row (one row high,
  // four columns wide) for the background, and columns 3 and 4 become editable only while the row
  // is active.
  SetTableCellVal(g_run, RUN_TABLE, MakePoint(2, row), active ? "Ja" : "Nein");
  SetTableCellRangeAttribute(g_run, RUN_TABLE, MakeRect(row, 1, 1, 4), ATTR_TEXT_BGCOLOR,
                             active ? VAL_WHITE : VAL_LT_GRAY);
  for (int c = 3; c <= 4; ++c) {
    SetTableCellAttribute(g_run, RUN_TABLE, MakePoint(c, row), ATTR_CELL_MODE,
                          active ? VAL_HOT : VAL_INDICATOR);
  }
}

int run_table(int, int, int event, void*, int, int) {
  Point cell{};
  // The handler acts on the active cell, since it is called for the table's events without a cell
  // argument.
  GetActiveTableCell(g_run, RUN_TABLE, &cell);
  std::string text;
  GetTableCellVal(g_run, RUN_TABLE, cell, &text);
  // Only a commit in the button column toggles: pressing (2,3) while it reads "Nein" makes row 3
  // active, and pressing a "Ja" deactivates its row.
  if (event == EVENT_COMMIT && cell.x == 2) SetRow(cell.y, text != "Ja");
  // The port check runs on every event in column 3: "4x" turns the cell red, "42" back to white;
  // an empty text also counts as all digits.
  if (cell.x == 3) {
    bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    SetTableCellAttribute(g_run, RUN_TABLE, cell, ATTR_TEXT_BGCOLOR, digits ? VAL_WHITE : VAL_RED);
  }
  return 0;
}

void BuildTable() {
  // Four string columns first, then four rows appended at the end (-1). Column 1 is a read-only
  // number, column 2 a button and column 4 a ring with "A!" and "B!"; only row 1 starts active.
  InsertTableColumns(g_run, RUN_TABLE, 1, 4, VAL_CELL_STRING);
  InsertTableRows(g_run, RUN_TABLE, -1, 4, VAL_CELL_STRING);
  for (int row = 1; row <= 4; ++row) {
    SetTableCellVal(g_run, RUN_TABLE, MakePoint(1, row), std::to_string(row));
    SetTableCellAttribute(g_run, RUN_TABLE, MakePoint(1, row), ATTR_CELL_MODE, VAL_INDICATOR);
    SetTableCellAttribute(g_run, RUN_TABLE, MakePoint(2, row), ATTR_CELL_TYPE, VAL_CELL_BUTTON);
    SetTableCellAttribute(g_run, RUN_TABLE, MakePoint(4, row), ATTR_CELL_TYPE, VAL_CELL_RING);
    for (const char* item : {"A!", "B!"}) {
      InsertTableCellRingItem(g_run, RUN_TABLE, MakePoint(4, row), -1, item);
    }
    SetRow(row, row == 1);
  }
}

class RunnerTest : public ::testing::Test {
 protected:
  // The callbacks are registered once for the whole suite; every Run's freshly loaded panels share
  // the same four.
  static void SetUpTestSuite() {
    static const platform::ui::NamedCallback callbacks[] = {
        {"run_save", run_save, nullptr},
        {"run_later", run_later, nullptr},
        {"run_log", run_log, nullptr},
        {"run_table", run_table, nullptr},
    };
    platform::ui::RegisterCallbacks(callbacks, std::size(callbacks));
  }

  // Runs the scenario against a freshly loaded fixture program.
  scenario::Outcome Run(const std::string& text, double arrivalWait = 5,
                        const std::string& transcript = "") {
    std::vector<scenario::Step> steps;
    std::string error;
    if (!scenario::ParseScenario(text, "case", &steps, &error)) return {false, error};
    // A new front end for every Run, so popups recorded in one case do not reach the next.
    auto front = std::make_shared<platform::ui::HeadlessFrontEnd>();
    platform::ui::InstallFrontEnd(front);
    g_run = LoadPanel(0, kFixtureUir, 1);
    g_log = LoadPanel(0, kFixtureUir, 2);
    EXPECT_GT(g_run, 0);
    RUN_NAME = Id(g_run, "RUN_NAME");
    RUN_SAVE = Id(g_run, "RUN_SAVE");
    RUN_LATER = Id(g_run, "RUN_LATER");
    RUN_STATE = Id(g_run, "RUN_STATE");
    RUN_LED = Id(g_run, "RUN_LED");
    RUN_TABLE = Id(g_run, "RUN_TABLE");
    LOG_TEXT = Id(g_log, "LOG_TEXT");
    BuildTable();
    DisplayPanel(g_run);

    scenario::Setup setup;
    setup.front = front;
    setup.work = &work;
    setup.fixtures = OSTRELL_RUNNER_FIXTURES;
    setup.arrival_wait = arrivalWait;
    setup.transcript = transcript;
    scenario::Outcome outcome;
    // The runner needs its own thread because its steps post work to the main thread and wait for
    // it, while this thread sits in RunUserInterface. Posting QuitUserInterface makes
    // RunUserInterface return. outcome is read only after the join.
    std::thread script([&] {
      scenario::Runner runner(setup);
      outcome = runner.Run(steps);
      front->Post([] { QuitUserInterface(0); });
    });
    RunUserInterface();
    script.join();
    // The worker writes to g_run, so it has to finish before the panels are discarded.
    if (g_later.joinable()) g_later.join();
    DiscardPanel(g_run);
    DiscardPanel(g_log);
    return outcome;
  }

  // Runs each case alone: one whose message is empty passes, any other fails
  // with that message.
  struct Case {
    const char* script;
    const char* message;
  };
  void RunEach(const std::vector<Case>& cases, double arrivalWait = 5,
               const std::string& transcript = "") {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.script);
      auto outcome = Run(c.script, arrivalWait, transcript);
      // An empty expected message means the case must pass. find("") always matches, so a passing
      // case checks only the flag, while failures are matched by substring.
      EXPECT_EQ(outcome.passed, *c.message == '\0');
      EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
    }
  }

  // The working directory for every Run; the runner gets a pointer to it, and the tests read its
  // files afterwards.
  testsupport::WorkDir work;
};

TEST_F(RunnerTest, TableCellsAreSetPressedAndCheckedAsAUserSeesThem) {
  // Rows 2 to 4 start grey with "Nein". Pressing (2,3) activates row 3, and pressing (2,1)
  // deactivates row 1, which turns its read-only first cell grey too.
  auto outcome = Run(R"(
expect cell RUN_TABLE 2 1 "Ja" white
expect cell RUN_TABLE 2 2..4 "Nein" lightgrey
expect cell RUN_TABLE 3..4 1..4 "" any
press RUN_TABLE 2 3
expect cell RUN_TABLE 2 3 "Ja" white
expect cell RUN_TABLE 3..4 3 "" white
set RUN_TABLE 3 3 "4x"
expect cell RUN_TABLE 3 3 "4x" red
set RUN_TABLE 3 3 "42"
expect cell RUN_TABLE 3 3 "42" white
set RUN_TABLE 4 3 "B!"
expect cell RUN_TABLE 4 3 "B!" white
press RUN_TABLE 2 1
expect cell RUN_TABLE 1 1 "1" lightgrey
expect cell RUN_TABLE 2 1 "Nein" lightgrey
)");
  EXPECT_TRUE(outcome.passed) << outcome.message;
}

TEST_F(RunnerTest, AUserCannotReachWhatTheWindowDoesNotOffer) {
  RunEach({
      {"set RUN_TABLE 3 2 \"7\"",
       "line 1: RUN_TABLE cell (3,2) is read-only: a user cannot change it"},
      {"set RUN_TABLE 4 1 \"C!\"",
       "line 1: RUN_TABLE cell (4,1) has no item \"C!\"; its items: \"A!\" \"B!\""},
      {"set RUN_TABLE 2 1 \"Ja\"", "line 1: RUN_TABLE cell (2,1) is a button cell: press it"},
      {"press RUN_TABLE 3 1", "line 1: RUN_TABLE cell (3,1) is no button cell"},
      {"press RUN_TABLE 2 5", "line 1: RUN_TABLE has no cell (2,5)"},
      {"press RUN_SAVE 2 1", "line 1: RUN_SAVE is no table"},
      {"press RUN_DIMMED", "line 1: RUN_DIMMED is dimmed: a user cannot press it"},
      {"press LOG_CLOSE", "line 1: LOG_CLOSE is in a window not shown: a user cannot press it"},
      {"set RUN_SHOWN \"x\"", "line 1: RUN_SHOWN is an indicator: a user cannot set it"},
      {"set RUN_RING 3", "line 1: RUN_RING has no item of value 3"},
      {"press RUN_NAME", "line 1: RUN_NAME is no button: set it"},
      {"set RUN_SAVE 1", "line 1: RUN_SAVE takes no entry: press it"},
      {"press RUN_NOTHING", "line 1: no control named RUN_NOTHING"},
      {"klick RUN_SAVE", "line 1: unknown step klick"},
      {"set RUN_NAME",
       "line 1: malformed step; expected set <CONTROL> <value> | set <TABLE> <column> <row> "
       "<text>"},
      {"wait until RUN_STATE", "line 1: malformed step; expected wait <seconds>"},
      {"expect value RUN_STATE", "line 1: malformed step; expected expect value <CONTROL> <text>"},
      {"set RUN_NUMBER 0x", "line 1: not a number: 0x"},
  });
}

TEST_F(RunnerTest, ChecksFailWithWhatTheWindowShowsInstead) {
  // Some checks wait for a popup that never comes, so a 2 s arrival wait keeps this test shorter.
  // In the first case rows 2 to 4 all read "Nein": (2,2) is reported and the other two are
  // counted.
  RunEach({
      {"expect cell RUN_TABLE 2 1..4 \"Ja\" white",
       "line 1: RUN_TABLE cell (2,2) is \"Nein\" 0xE0E0E0 (lightgrey), expected \"Ja\" "
       "0xFFFFFF (white) (2 more cells differ)"},
      {"expect cell RUN_TABLE 1 1 \"1\" red",
       "line 1: RUN_TABLE cell (1,1) is \"1\" 0xFFFFFF (white), expected \"1\" 0xFF0000 (red)"},
      {"expect cell RUN_TABLE 1 5 \"5\" any",
       "line 1: RUN_TABLE has 4 columns and 4 rows, no cell (1,5)"},
      {"expect cell RUN_TABLE 1 1 \"1\" weiss", "line 1: not a colour: weiss"},
      {"expect value RUN_STATE \"fertig\"",
       "line 1: RUN_STATE value is \"bereit\", expected \"fertig\""},
      {"expect label RUN_LATER \"Abbrechen!\"",
       "line 1: RUN_LATER label is \"Später\", expected \"Abbrechen!\""},
      {"expect colour RUN_LED red",
       "line 1: RUN_LED colour is 0x808080 (grey), expected 0xFF0000 (red)"},
      {"expect panel LOGPANEL shown", "line 1: LOGPANEL is hidden, expected shown"},
      {"expect dimmed RUN_DIMMED no", "line 1: RUN_DIMMED is dimmed"},
      {"expect dimmed RUN_SAVE yes", "line 1: RUN_SAVE is not dimmed"},
      {"press RUN_LOG\nexpect line LOG_TEXT \"Zweite Zeile\"",
       "line 2: LOG_TEXT has no line \"Zweite Zeile\"; its 3 lines are "
       "\"Erste Zeile\\nZweite Zeile ok!\\nEnde\""},
      {"press RUN_LOG\nexpect text LOG_TEXT \"Erste Zeile\" \"Zweite Zeile ok!\" \"Ende!\"",
       "line 2: LOG_TEXT differs: line 3 (byte 33) is \"Ende\", expected \"Ende!\"; 33 bytes, "
       "expected 34"},
      {"wait until RUN_STATE \"nie\" 0.2",
       "line 1: not within 0.2 s: RUN_STATE value is \"bereit\", expected \"nie\""},
      {"wait while label RUN_LATER \"Später\" 0.2",
       "line 1: still label \"RUN_LATER\" \"Später\" after 0.2 s"},
      {"expect popup \"Zeitgeber\" \"fertig\"", "line 1: no further popup was shown"},
      {"confirm yes\npress RUN_LATER\nexpect popup \"Frage\" \"Weiter?\"",
       "line 3: the next popup is a question: \"Frage\" \"Weiter?\""},
      {"press RUN_SAVE\nexpect file-dialog \"Datei wählen\" \"*.txt\"",
       "line 2: file dialog pattern \"*.log\", expected \"*.txt\""},
      {"press RUN_SAVE", "the end: popup left unchecked: \"Datei wählen\""},
      {"confirm yes", "the end: an answer to a question was left unused: 1 given, 0 questions"},
      {"file a.log", "the end: an answer to a file dialog was left unused: 1 given, 0 dialogs"},
      {"expect file out.log \"x\"", "line 1: no file \"out.log\""},
      {"put a.log \"Zeile 1\\x0D\\nZeile 2\\x0D\\n\"\n"
       "expect file a.log \"Zeile 1\\x0D\\nZeile 2\\n\"",
       "line 2: \"a.log\" differs: line 2 (byte 16) is \"Zeile 2\\r\\n\", expected \"Zeile "
       "2\\n\"; 18 bytes, expected 17"},
      {"put a.log \"x\"\nexpect no-file a.log", "line 2: there is a file \"a.log\""},
      {"expect file a.log fixture missing.log", "line 1: no fixture"},
      {"put a.log \"x\"\nexpect link a.log a.log", "line 2: \"a.log\" is no symbolic link"},
      {"link b.log unter/a.log\nexpect link b.log a.log",
       "line 2: \"b.log\" links to \"unter/a.log\", expected \"a.log\""},
      {"put a.log \"x\"\nmode a.log 0640\nexpect mode a.log 0600",
       "line 3: \"a.log\" has mode 0640, expected 0600"},
      {"put a.log \"x\"\nmode a.log 0800", "line 2: mode takes permission bits in octal"},
  }, /*arrivalWait=*/2);
}

TEST_F(RunnerTest, FileDialogsGetAWholePathAndTellAnExistingFileFromANewOne) {
  // The same name is saved three times: a new file, then an existing one, then a cancel that
  // leaves the file as it was. The expected bytes are written once with \xFC and once as "Süd";
  // both must match the same file.
  auto outcome = Run(R"(
set RUN_NAME "Messstelle Süd"
file neu.log
press RUN_SAVE
expect file-dialog "Datei wählen" "*.log"
expect value RUN_STATE "2"
expect file neu.log "Messstelle S\xFCd\x0D\n"
file neu.log
press RUN_SAVE
expect file-dialog "Datei wählen" "*.log"
expect value RUN_STATE "1"
file cancel
set RUN_NAME "anders"
press RUN_SAVE
expect file-dialog "Datei wählen" "*.log"
expect value RUN_STATE "0"
expect file neu.log "Messstelle Süd\x0D\n"
expect no-file anders.log
)");
  EXPECT_TRUE(outcome.passed) << outcome.message;
  EXPECT_EQ(g_dialog_path, "");  // the cancelled dialog gave no path

  // A folder of the working directory, and a name outside ASCII.
  outcome = Run("file unter/Süd.log\npress RUN_SAVE\n"
                "expect file-dialog \"Datei wählen\" \"*.log\"");
  EXPECT_TRUE(outcome.passed) << outcome.message;
  // The dialog gets the whole path inside the working directory, in Windows-1252, including the
  // folder.
  auto whole = platform::text::Utf8ToCp1252((work.path() / "unter/Süd.log").string());
  EXPECT_EQ(g_dialog_path, *whole);
}

TEST_F(RunnerTest, FixtureFilesArePlacedAndComparedByteForByte) {
  auto outcome = Run(R"(
put config.log fixture sample.log
expect file config.log fixture sample.log
expect file config.log "Signaltöne aktiv=1\x0D\nLEDs aktiv=0\x0D\n"
put leer.log ""
expect file leer.log ""
)");
  EXPECT_TRUE(outcome.passed) << outcome.message;
  // The raw bytes show that the text was stored in Windows-1252 (ö as \xF6) with CR LF endings.
  EXPECT_EQ(work.Read("config.log"), "Signalt\xF6ne aktiv=1\r\nLEDs aktiv=0\r\n");
}

TEST_F(RunnerTest, LinksAndModesArePlacedAndChecked) {
  // The mode check goes through the link, so it sees the target's 0640, and the content check
  // reads the target's "x".
  auto outcome = Run(R"(
put unter/config.log "x"
mode unter/config.log 0640
link aktuell.log unter/config.log
expect link aktuell.log unter/config.log
expect mode aktuell.log 0640
expect file aktuell.log "x"
)");
  EXPECT_TRUE(outcome.passed) << outcome.message;
  EXPECT_TRUE(std::filesystem::is_symlink(work.path() / "aktuell.log"));
}

TEST_F(RunnerTest, WorkOnAnotherThreadIsAnsweredAwaitedAndChecked) {
  // The answer is given before the press and used when the worker asks. The final "wait while"
  // with 0 s passes at once, since RUN_STATE already reads "ja".
  auto outcome = Run(R"(
confirm yes
press RUN_LATER
expect label RUN_LATER "Abbrechen!"
expect question "Frage" "Weiter?"
wait until RUN_STATE "ja" 5
expect popup "Zeitgeber" "fertig"
wait until label RUN_LATER "Später" 5
expect colour RUN_LED green
wait while RUN_STATE "bereit" 0
)");
  EXPECT_TRUE(outcome.passed) << outcome.message;
}

TEST_F(RunnerTest, ATextBoxIsCheckedWholeOrByOneLine) {
  auto outcome = Run(R"(
expect panel LOGPANEL hidden
press RUN_LOG
expect panel LOGPANEL shown
expect line LOG_TEXT "Zweite Zeile ok!"
expect text LOG_TEXT
    "Erste Zeile"
    # a comment inside does not end the step
    "Zweite Zeile ok!"
    "Ende"
expect value LOG_TEXT "Erste Zeile\nZweite Zeile ok!\nEnde"
)");
  EXPECT_TRUE(outcome.passed) << outcome.message;
}

TEST_F(RunnerTest, FramesOnTheLineAreCheckedInOrderWithTheirSpeed) {
  // A transcript as the simulator writes it: the switch to the fast line is
  // asked for at 9600 baud, the data and the switch back go at 230400.
  std::string transcript;
  for (auto [text, baud] : {std::pair{"SetBaudrate!230400", 9600L},
                            {"ReadFlash!0,10", 230400L},
                            {"SetBaudrate!9600", 230400L}}) {
    sim::Frame f;
    f.baud = baud;
    f.crc_ok = true;
    f.text = text;
    transcript += sim::FormatFrame(f) + "\n";
  }
  // The transcript lies in the working directory, and its path is handed to every case as the
  // simulator's transcript.
  work.Write("transcript", transcript);
  std::string path = (work.path() / "transcript").string();
  // The last case checks no frame at all, so its one step passes but the end fails on the first
  // frame left unread.
  RunEach(
      {
      {"expect frames \"SetBaudrate!230400\" \"ReadFlash!0,10\" \"SetBaudrate!9600\"\n"
       "expect baud 9600 230400 230400",
       ""},
      {"expect frames \"SetBaudrate!230400\" \"ReadFlash!0,10\" \"SetBaudrate!9600\"\n"
       "expect baud 9600",
       "line 2: frame \"ReadFlash!0,10\" at 230400 baud"},
      {"expect frames \"SetBaudrate!230400\" \"ReadFlash!0,10\" \"SetBaudrate!9600\"\n"
       "expect baud 9600 230400",
       "line 2: malformed step; expected expect baud <rate>..."},
      {"expect frames \"SetBaudrate!230400\" \"SetBaudrate!9600\"",
       "line 1: frames on the line: \"SetBaudrate!230400\" \"ReadFlash!0,10\" "
       "\"SetBaudrate!9600\""},
      {"expect no-popup", "the end: frame left unchecked: \"SetBaudrate!230400\""},
      }, 5, path);
}

TEST(ScenarioScript, LinesThatCannotBeReadAreNamed) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"  press X", "f:1: an indented line continues no step"},
      {"simulator --fault silence\n  press X", "f:2: an indented line continues no step"},
      {"press X\nset Y \"open", "f:2: unterminated quote"},
      {"set X \"\xE2\x9C\x93\"", "f:1: text outside Windows-1252"},
  };
  for (const auto& c : cases) {
    std::vector<scenario::Step> steps;
    std::string error;
    EXPECT_FALSE(scenario::ParseScenario(c.text, "f", &steps, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  std::vector<scenario::Step> steps;
  std::string error;
  ASSERT_TRUE(scenario::ParseScenario("# c\nsimulator --x\n\nset A \"Süd\"\n\texpect\n", "f",
                                      &steps, &error))
      << error;
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].line, 4);
  EXPECT_EQ(steps[0].words, (scenario::Words{"set", "A", "S\xFC" "d", "expect"}));
}

}  // namespace
