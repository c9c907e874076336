// The application with the simulated logger on COM 4, a fixed date, and
// helpers to fill table rows and read what the run left behind.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/ui_dispatch.h"
#include "platform/utility.h"
#include "programming/measurement_table.h"
#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"
#include "tests/support/app_fixture.h"

namespace testsupport {

// German texts of the tests are written in UTF-8, as the program's are.
inline std::string Cp1252(std::string_view utf8) {
  return platform::text::Utf8ToCp1252(utf8).value_or("(not Windows-1252)");
}

struct Row {
  int row;
  std::string port, family, address, command;  // family unused in the SDI-12 layout
};

class ProgrammingFixture : public AppFixture {
 protected:
  static constexpr int kPort = 4;
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  std::size_t frames_mark_ = 0;

  void SetUp() override {
    ASSERT_TRUE(logger.ok());
    dir.Map(kPort, logger.device());
    logger.Start();
    static const platform::FakeClock kDay{2024, 1, 15, 12, 0, 0};
    platform::SetFakeClock(&kDay);
  }
  void TearDown() override {
    platform::SetFakeClock(nullptr);
    AppFixture::TearDown();
  }

  // The program's window in a language, a logger type's fresh table, and the
  // logger on the COM port.
  void Start(int lang, int loggerType = 1) {
    StartApp(lang, loggerType);
    SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
  }

  // Fills a row and makes it active (or, with active false, inactive), the
  // cells as a configuration file would put them, whatever the live checks
  // would say of them.
  void SetRow(const Row& r, bool active = true) {
    int last = table_last_column(logger_type);
    auto set = [&](int column, const std::string& text) {
      SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(column, r.row), text);
    };
    set(2, std::string(*active_text(active)));
    set(3, r.port);
    if (last == 6) {
      set(4, r.family);
      set(5, r.address);
      set(6, r.command);
    } else {
      set(4, r.address);
      set(5, r.command);
    }
    set_measurement_row_state(r.row, active, last);
  }
  void SetActiveWord(int row, const std::string& word) {
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(2, row), word);
  }

  void SetClock(int hh, int mm, int ss) {
    SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_HH, hh);
    SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_MM, mm);
    SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_SS, ss);
  }
  void SetStart(int hh, int mm, int ss) {
    SetCtrlVal(tab_program, TAB_PROGRAM_START_HH, hh);
    SetCtrlVal(tab_program, TAB_PROGRAM_START_MM, mm);
    SetCtrlVal(tab_program, TAB_PROGRAM_START_SS, ss);
  }

  void PressProgram() { platform::ui::UserPress(tab_program, TAB_PROGRAM_PROGRAM_LOGGER); }
  void PressReadBack() { platform::ui::UserPress(tab_program, TAB_PROGRAM_READ_BACK); }
  void PressGsmReadBack() { platform::ui::UserPress(tab_gsm, TAB_GSM_READ_BACK); }

  std::string Log() { return Text(textbox_panel, TEXTBOXPANEL_LOG); }
  bool LogShown() {
    return platform::ui::WithModel(
        [&](platform::ui::Model& m) { return m.FindPanel(textbox_panel)->visible; });
  }
  int StatusColour() { return Attr(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR); }
  std::string StatusText() { return Text(main_panel, MAINPANEL_STATUS_TEXT); }
  // The requests the logger received since the last MarkFrames().
  std::vector<std::string> Frames(std::size_t atLeast = 0) {
    auto all = logger.TranscriptTexts(frames_mark_ + atLeast);
    return {all.begin() + static_cast<long>(std::min(frames_mark_, all.size())), all.end()};
  }
  void MarkFrames() { frames_mark_ = logger.Transcript().size(); }
  // The popups as "title|text", in the order shown.
  std::vector<std::string> PopupTexts() {
    std::vector<std::string> out;
    for (const auto& p : front->Popups()) out.push_back(p.title + "|" + p.text);
    return out;
  }
};

}  // namespace testsupport
