// The application's panels on the headless front end, started the way the
// program's start-up does, without the event loop and the timers: for tests,
// benchmarks and fuzz targets that press buttons and read controls.
#pragma once

#include <memory>
#include <string>

#include "app/main.h"
#include "core/state.h"
#include "platform/headless.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace testsupport {

// Installs front, loads the resource file's panels, sets the handles, then
// runs the language and logger-type callbacks as start-up does, with the
// given selector values. False when a panel does not load.
inline bool StartHeadlessApp(const std::shared_ptr<platform::ui::HeadlessFrontEnd>& front,
                             const std::string& resourceFile, int lang, int loggerType) {
  platform::ui::InstallFrontEnd(front);
  RegisterAllCallbacks();
  main_panel = LoadPanel(0, resourceFile, MAINPANEL);
  if (main_panel <= 0) return false;
  preview_panel = LoadPanel(0, resourceFile, PREVIEWPANEL);
  textbox_panel = LoadPanel(0, resourceFile, TEXTBOXPANEL);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 0, &tab_program);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 1, &tab_gsm);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 2, &tab_misc);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 3, &tab_readout);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 4, &tab_sensor);
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, lang);
  SetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, loggerType);
  CallCtrlCallback(main_panel, MAINPANEL_LANGUAGE, EVENT_COMMIT, 0, 0, nullptr);
  DeleteTableRows(tab_program, TAB_PROGRAM_TABLE, 1, -1);
  DeleteTableColumns(tab_program, TAB_PROGRAM_TABLE, 1, -1);
  CallCtrlCallback(main_panel, MAINPANEL_LOGGER_TYPE, EVENT_COMMIT, 0, 0, nullptr);
  status_idle();
  return true;
}

}  // namespace testsupport
