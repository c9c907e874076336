/*
 * Tests the whole program's start and end on the headless front end. Each test makes a scratch
 * working directory, copies the real resource file into it, and runs app_main. A task posted to
 * the event loop checks the window from inside the loop and then leaves it, and the test reads the
 * saved state file afterwards. A second run in the same directory shows what that saved state
 * brings back. FrameTest checks the clock timer, the log panel's hide button and the debug switch
 * on an app started by its fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/main.h"
#include "platform/utility.h"
#include "tests/support/app_fixture.h"
#include "tests/support/work_dir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::WorkDir;

// The real resource file in the working directory, optionally without the
// lines of one panel.
void CopyResourceFile(const std::string& dropPanel = "") {
  // The resource file is read from the path given by OSTRELL_UIR and written under kResourceFile
  // in the current directory.
  std::ifstream in(OSTRELL_UIR);
  std::ofstream out(kResourceFile);
  std::string line;
  bool dropping = false;
  while (std::getline(in, line)) {
    // rfind(x, 0) == 0 tests whether the line starts with x. A line starting with "panel " opens a
    // new panel's block, so dropping is decided afresh at each header.
    if (line.rfind("panel ", 0) == 0) {
      // The trailing space stops a panel whose name only begins with dropPanel from being dropped
      // too. An empty dropPanel drops nothing.
      dropping = !dropPanel.empty() && line.rfind("panel " + dropPanel + " ", 0) == 0;
    }
    if (!dropping) out << line << "\n";
  }
}

void PressExit() { platform::ui::UserPress(main_panel, MAINPANEL_EXIT); }

// Runs the program's start-up on the headless front end; `inside` runs in
// the event loop (the window is up), then `leave` ends it (Exit is pressed).
int RunProgram(const std::function<void()>& inside,
               const std::function<void()>& leave = PressExit,
               std::vector<platform::ui::PopupRecord>* popups = nullptr) {
  // A fresh front end for each run, so popups, queued answers and posted tasks never carry over
  // from an earlier run.
  auto front = std::make_shared<platform::ui::HeadlessFrontEnd>();
  platform::ui::InstallFrontEnd(front);
  // The posted task runs once the event loop is running. leave() must end that loop, or app_main
  // would not return.
  front->Post([inside, leave] {
    inside();
    leave();
  });
  // The observer is set before app_main, so popups at start-up and at exit are recorded too.
  if (popups) front->SetPopupObserver([popups](const auto& p) { popups->push_back(p); });
  char name[] = "ostrell-config";
  char* argv[] = {name, nullptr};
  int r = app_main(1, argv);
  // After the run these globals are set to fixed values, so the next test does not start from what
  // this run left in them.
  language = 3;
  logger_type = 5;
  debug_messages = 0;
  return r;
}

int IntOf(int panel, int control) {
  // Starts at -1 so that a control that was never read cannot pass for a real value.
  int v = -1;
  GetCtrlVal(panel, control, &v);
  return v;
}

}  // namespace

TEST(Startup, FirstStartShowsTheResourceValuesIdleAndPageZero) {
  WorkDir dir;
  CopyResourceFile();
  bool ran = false;
  EXPECT_EQ(RunProgram([&] {
              ran = true;
              int visible = 0;
              GetPanelAttribute(main_panel, ATTR_VISIBLE, &visible);
              EXPECT_EQ(visible, 1);
              GetPanelAttribute(textbox_panel, ATTR_VISIBLE, &visible);
              EXPECT_EQ(visible, 0) << "the log panel stays hidden until used";
              EXPECT_EQ(language.load(), IntOf(main_panel, MAINPANEL_LANGUAGE));
              EXPECT_EQ(logger_type.load(), IntOf(main_panel, MAINPANEL_LOGGER_TYPE));
              // Page 0 of the tab control must be the one shown at the first start.
              EXPECT_EQ(IntOf(main_panel, MAINPANEL_TAB), 0);
              int colour = 0;
              GetCtrlAttribute(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR, &colour);
              // A gray LED and an empty status text are the idle state, since no exchange has run
              // yet.
              EXPECT_EQ(colour, VAL_GRAY);
              std::string status = "x";
              GetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, &status);
              EXPECT_EQ(status, "");
            }),
            0);
  EXPECT_TRUE(ran);
}

TEST(Startup, ExitSavesTheStateThatTheNextStartApplies) {
  WorkDir dir;
  CopyResourceFile();
  ASSERT_EQ(RunProgram([] {
              platform::ui::UserSetInt(main_panel, MAINPANEL_LANGUAGE, 1);
              platform::ui::UserSetInt(main_panel, MAINPANEL_DEBUG, 1);
              // The COM port is set without a user event, yet it is expected back on the next
              // start, so the saved state is taken from the controls themselves.
              SetCtrlVal(main_panel, MAINPANEL_COMPORT, 7);
              platform::ui::UserSetInt(main_panel, MAINPANEL_LOGGER_TYPE, 2);
            }),
            0);
  // The first run must have saved the state before the second run can be judged on it.
  ASSERT_NE(dir.Read(kPanelStateFile).find("MAINPANEL_LANGUAGE=1"), std::string::npos);

  EXPECT_EQ(RunProgram([] {
              EXPECT_EQ(language.load(), 1);
              EXPECT_EQ(debug_messages.load(), 1) << "the trace is on from the first exchange";
              EXPECT_EQ(logger_type.load(), 2);
              EXPECT_EQ(IntOf(main_panel, MAINPANEL_COMPORT), 7);
              std::string title;
              GetPanelAttribute(main_panel, ATTR_TITLE, &title);
              // The title set at start-up is the one expected on a restarted run.
              EXPECT_EQ(title, "Ostrell60- Configuration Software - V2.6.0");
              int columns = 0;
              GetNumTableColumns(tab_program, TAB_PROGRAM_TABLE, &columns);
              EXPECT_EQ(columns, 5) << "the SDI-12 table of the recalled type";
            }),
            0);
}

TEST(Startup, TheWindowsCloseBoxLeavesAsExitDoes) {
  WorkDir dir;
  CopyResourceFile();
  ASSERT_EQ(RunProgram([] { platform::ui::UserSetInt(main_panel, MAINPANEL_LANGUAGE, 1); },
                       [] { EXPECT_TRUE(platform::ui::UserClosePanel(main_panel)); }),
            0);
  EXPECT_NE(dir.Read(kPanelStateFile).find("MAINPANEL_LANGUAGE=1"), std::string::npos);
}

TEST(Startup, AFailedSaveAtExitIsToldAndTheProgramStillEnds) {
  WorkDir dir;
  CopyResourceFile();
  // A folder in the state file's place: nothing can be saved there.
  fs::create_directories(dir.path() / kPanelStateFile / "inside");
  std::vector<platform::ui::PopupRecord> popups;
  ASSERT_EQ(RunProgram([] { platform::ui::UserSetInt(main_panel, MAINPANEL_LANGUAGE, 1); },
                       PressExit, &popups),
            0);
  // Exactly one popup must come from the failed save, and it must name the state file.
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "Attention");
  EXPECT_NE(popups[0].text.find("could not be saved to \"OstrellV2.6.0_ConfigurationFile.pcf\""),
            std::string::npos)
      << popups[0].text;
  // The folder standing in the file's place is left untouched.
  EXPECT_TRUE(fs::is_directory(dir.path() / kPanelStateFile / "inside"));
}

// Values that once overflowed an int on their way to a control (the COM port
// became -2147483648) are refused like any damaged value.
TEST(Startup, StateFileNumbersOutOfRangeKeepTheResourceValues) {
  WorkDir dir;
  CopyResourceFile();
  int resourceLanguage = -1, resourcePort = -1;
  ASSERT_EQ(RunProgram([&] {
              resourceLanguage = IntOf(main_panel, MAINPANEL_LANGUAGE);
              resourcePort = IntOf(main_panel, MAINPANEL_COMPORT);
            }),
            0);
  // Each file holds values that are out of int range, not numbers, negative or fractional.
  // 2147483648 is one past the largest int. Every one must leave the resource's value in its
  // control.
  for (const char* lines : {"MAINPANEL_LANGUAGE=1e10\nMAINPANEL_COMPORT=nan\n",
                            "MAINPANEL_LANGUAGE=-1\nMAINPANEL_COMPORT=2147483648\n",
                            "MAINPANEL_LANGUAGE=0.5\nMAINPANEL_COMPORT=-1e300\n"}) {
    // "[1] MAINPANEL" opens the main panel's section, and the lines under it name its controls.
    dir.Write(kPanelStateFile, std::string("[1] MAINPANEL\n") + lines);
    EXPECT_EQ(RunProgram([&] {
                EXPECT_EQ(IntOf(main_panel, MAINPANEL_LANGUAGE), resourceLanguage) << lines;
                EXPECT_EQ(IntOf(main_panel, MAINPANEL_COMPORT), resourcePort) << lines;
              }),
              0);
  }
}

TEST(Startup, DamagedStateFileIsIgnored) {
  WorkDir dir;
  CopyResourceFile();
  // The length argument keeps the embedded zero byte, where a plain C-string constructor would
  // stop at it. At 40 bytes the text is cut off at "MAINPANEL_LANGUA", before the last line's '='.
  dir.Write(kPanelStateFile, std::string("\xFF\x00garbage\n[1] MAINPANEL\nMAINPANEL_LANGUAGE=\n", 40));
  // Language is only checked to be 0 or 1, the range the rest of these tests use.
  EXPECT_EQ(RunProgram([] { EXPECT_TRUE(language == 0 || language == 1); }), 0);
}

TEST(Startup, MissingSparePanelEndsWithMinusOneAndShowsNothing) {
  WorkDir dir;
  // Without the SPAREPANEL block, app_main returns -1 before its event loop runs. So the posted
  // task never runs, and no panel may be left visible.
  CopyResourceFile("SPAREPANEL");
  bool ran = false;
  EXPECT_EQ(RunProgram([&] { ran = true; }), -1);
  EXPECT_FALSE(ran);
  // WithModel hands over the front end's model, which holds every panel that was loaded.
  platform::ui::WithModel([](platform::ui::Model& m) {
    for (const auto& [handle, p] : m.panels) EXPECT_FALSE(p.visible) << p.name;
    return 0;
  });
}

class FrameTest : public testsupport::AppFixture {};

// From the table: the clock fields follow the clock whenever clockAuto is 1, and the start fields
// only when both switches are 1.
TEST_F(FrameTest, ClockTickFollowsTheTwoSwitches) {
  struct Case {
    int clockAuto, startImmediate;
    bool clockFollows, startFollows;
  } cases[] = {
      {1, 0, true, false},
      {0, 1, false, false},
      {1, 1, true, true},
      {0, 0, false, false},
  };
  StartApp();
  // The fake clock reads 13:45:07. Each case first sets all six fields to 1, so a field that
  // follows shows the clock and one that does not keeps its 1.
  platform::FakeClock clock{2026, 12, 14, 13, 45, 7};
  platform::SetFakeClock(&clock);
  for (const auto& c : cases) {
    for (int f : {TAB_PROGRAM_CLOCK_HH, TAB_PROGRAM_CLOCK_MM, TAB_PROGRAM_CLOCK_SS,
                  TAB_PROGRAM_START_HH, TAB_PROGRAM_START_MM, TAB_PROGRAM_START_SS}) {
      SetCtrlVal(tab_program, f, 1);
    }
    SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_AUTO, c.clockAuto);
    SetCtrlVal(tab_program, TAB_PROGRAM_START_IMMEDIATE, c.startImmediate);
    // Called directly with EVENT_TIMER_TICK, as one tick of clock_timer would call it.
    uhrzeit_callback(0, clock_timer, EVENT_TIMER_TICK, nullptr, nullptr, nullptr);
    auto expect = [&](bool follows, int hh, int mm, int ss) {
      EXPECT_EQ(Int(tab_program, hh), follows ? 13 : 1);
      EXPECT_EQ(Int(tab_program, mm), follows ? 45 : 1);
      EXPECT_EQ(Int(tab_program, ss), follows ? 7 : 1);
    };
    SCOPED_TRACE(::testing::Message() << "auto " << c.clockAuto << " immediate " << c.startImmediate);
    expect(c.clockFollows, TAB_PROGRAM_CLOCK_HH, TAB_PROGRAM_CLOCK_MM, TAB_PROGRAM_CLOCK_SS);
    expect(c.startFollows, TAB_PROGRAM_START_HH, TAB_PROGRAM_START_MM, TAB_PROGRAM_START_SS);
  }
  // Clears the fake clock so that later tests read the real one.
  platform::SetFakeClock(nullptr);
}

TEST_F(FrameTest, HideButtonHidesTheLogPanelKeepingItsText) {
  StartApp();
  DisplayPanel(textbox_panel);
  SetCtrlVal(textbox_panel, TEXTBOXPANEL_LOG, "kept\n");
  // The second press hides a panel that is already hidden, and it must stay hidden.
  for (int press = 0; press < 2; ++press) {
    platform::ui::UserPress(textbox_panel, TEXTBOXPANEL_HIDE);
    int visible = 1;
    GetPanelAttribute(textbox_panel, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0);
  }
  // Hiding keeps the log's text; it does not clear it.
  EXPECT_EQ(Text(textbox_panel, TEXTBOXPANEL_LOG), "kept\n");
}

TEST_F(FrameTest, DebugSwitchSetsTheTraceFlag) {
  StartApp();
  platform::ui::UserSetInt(main_panel, MAINPANEL_DEBUG, 1);
  EXPECT_EQ(debug_messages.load(), 1);
  platform::ui::UserSetInt(main_panel, MAINPANEL_DEBUG, 0);
  EXPECT_EQ(debug_messages.load(), 0);
}
