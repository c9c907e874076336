// Starts the application's panels on the headless front end the way the
// program's start-up does, without the event loop and the timers, so a test
// can press buttons, type and read controls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/callbacks.h"
#include "core/state.h"
#include "platform/headless.h"
#include "platform/ui_dispatch.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/support/headless_app.h"
#include "ui/Pendral_V2_6.h"

namespace testsupport {

class AppFixture : public ::testing::Test {
 protected:
  std::shared_ptr<platform::ui::HeadlessFrontEnd> front;

  // Loads the real resource file, sets the handles, then runs the language and
  // logger-type callbacks as start-up does, with the given selector values.
  void StartApp(int lang = 0, int loggerType = 1) {
    front = std::make_shared<platform::ui::HeadlessFrontEnd>();
    ASSERT_TRUE(StartHeadlessApp(front, OSTRELL_UIR, lang, loggerType));
  }

  // Commits a logger type as the user does; 5 is added to the selector so a
  // type without a layout can be chosen.
  void SelectType(int type) {
    if (type == 5) InsertListItem(main_panel, MAINPANEL_LOGGER_TYPE, -1, "none", 5);
    platform::ui::UserSetInt(main_panel, MAINPANEL_LOGGER_TYPE, type);
    ASSERT_EQ(Int(main_panel, MAINPANEL_LOGGER_TYPE), type);
  }
  // Clicks a row's Active cell.
  void ClickActive(int row) {
    platform::ui::UserCommitCell(tab_program, TAB_PROGRAM_TABLE, {2, row});
  }

  void TearDown() override {
    for (int p : {main_panel, preview_panel, textbox_panel}) {
      if (p > 0) DiscardPanel(p);
    }
    main_panel = preview_panel = textbox_panel = 0;
    language = 3;
    logger_type = 5;
    debug_messages = 0;
  }

  // Readers that fail the test on a bad control instead of returning junk.
  std::string Text(int panel, int control) {
    std::string s;
    EXPECT_EQ(GetCtrlVal(panel, control, &s), 0) << "control " << control;
    return s;
  }
  int Int(int panel, int control) {
    int v = 0;
    EXPECT_EQ(GetCtrlVal(panel, control, &v), 0) << "control " << control;
    return v;
  }
  std::string Label(int panel, int control) {
    std::string s;
    EXPECT_EQ(GetCtrlAttribute(panel, control, ATTR_LABEL_TEXT, &s), 0) << "control " << control;
    return s;
  }
  int Attr(int panel, int control, int attribute) {
    int v = 0;
    EXPECT_EQ(GetCtrlAttribute(panel, control, attribute, &v), 0) << "control " << control;
    return v;
  }
  int Rows() {
    int n = -1;
    GetNumTableRows(tab_program, TAB_PROGRAM_TABLE, &n);
    return n;
  }
  int Columns() {
    int n = -1;
    GetNumTableColumns(tab_program, TAB_PROGRAM_TABLE, &n);
    return n;
  }
  std::string Cell(int col, int row) {
    std::string s;
    EXPECT_EQ(GetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(col, row), &s), 0);
    return s;
  }
  int CellAttr(int col, int row, int attribute) {
    int v = 0;
    EXPECT_EQ(GetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, MakePoint(col, row),
                                    attribute, &v), 0);
    return v;
  }
};

}  // namespace testsupport
