#include "app/main.h"

#include <filesystem>

#include "core/callbacks.h"
#include "core/state.h"
#include "platform/asynctmr.h"
#include "platform/exit_signals.h"
#include "platform/resource_path.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

// The resource file lies next to the program, or in its data directory once
// installed; a file of that name in the working directory comes first.
void add_resource_directories() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) platform::ui::AddResourceSearchDirectory(exe.parent_path().string());
#ifdef OSTRELL_DATA_DIR
  platform::ui::AddResourceSearchDirectory(OSTRELL_DATA_DIR);
#endif
}

}  // namespace

int app_main(int argc, char* argv[]) {
  RegisterAllCallbacks();
  if (InitRunTimeEngine(argc, argv) == 0) return -1;
  add_resource_directories();

  if ((main_panel = LoadPanel(0, kResourceFile, MAINPANEL)) < 0) return -1;
  if ((preview_panel = LoadPanel(0, kResourceFile, PREVIEWPANEL)) < 0) return -1;
  if ((textbox_panel = LoadPanel(0, kResourceFile, TEXTBOXPANEL)) < 0) return -1;
  // The spare panel must load like the others, but the program never uses it.
  if (LoadPanel(0, kResourceFile, SPAREPANEL) < 0) return -1;

  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 0, &tab_program);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 1, &tab_gsm);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 2, &tab_misc);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 3, &tab_readout);
  GetPanelHandleFromTabPage(main_panel, MAINPANEL_TAB, 4, &tab_sensor);

  // Recalled first, so the saved debug switch, language and logger type apply below.
  RecallPanelState(main_panel, kPanelStateFile, 1);

  int debug = 0;
  GetCtrlVal(main_panel, MAINPANEL_DEBUG, &debug);
  debug_messages = debug;

  CallCtrlCallback(main_panel, MAINPANEL_LANGUAGE, EVENT_COMMIT, 0, 0, nullptr);

  DeleteTableRows(tab_program, TAB_PROGRAM_TABLE, 1, -1);
  DeleteTableColumns(tab_program, TAB_PROGRAM_TABLE, 1, -1);
  CallCtrlCallback(main_panel, MAINPANEL_LOGGER_TYPE, EVENT_COMMIT, 0, 0, nullptr);

  status_idle();
  SetActiveTabPage(main_panel, MAINPANEL_TAB, 0);

  clock_timer = NewAsyncTimer(1.0, -1, 1, uhrzeit_callback, nullptr);
  readout_timer = NewAsyncTimer(0.1, -1, 0, read_flash_callback, nullptr);

  DisplayPanel(main_panel);
  {
    // Logout, shutdown, a closed terminal and Ctrl+C leave as the Exit button
    // does: a read-out stops and the logger goes back to 9600 baud, and the
    // window's state is kept for the next start.
    platform::ExitSignalCatcher leaveAsExit(
        [] { CallCtrlCallback(main_panel, MAINPANEL_EXIT, EVENT_COMMIT, 0, 0, nullptr); });
    RunUserInterface();
  }

  // Stop the timers before the panel goes, so that no tick reaches a
  // discarded panel.
  DiscardAsyncTimer(-1);
  DiscardPanel(main_panel);
  return 0;
}
