// The program tab's four radio pairs and the GSM modem's enable switch.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/app_fixture.h"

namespace {

namespace ui = platform::ui;

// One case of the radio-pair tests: the button the user presses, and the other button of its pair,
// which must end in the opposite state.
struct PairCase {
  const char* name;
  int pressed;
  int partner;
};

// Lets googletest print each case by its name in failure output, instead of dumping the struct's
// bytes.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class RadioPair : public testsupport::AppFixture, public ::testing::WithParamInterface<PairCase> {
 protected:
  // SetUp runs before every instantiated case, so each case calls StartApp anew.
  void SetUp() override { StartApp(0, 1); }
};

TEST_P(RadioPair, PressedButtonOnPartnerOff) {
  const auto& c = GetParam();
  // Forces the opposite state first, pressed off and partner on, so that a default already
  // matching the expectation cannot pass unchecked.
  SetCtrlVal(tab_program, c.pressed, 0);
  SetCtrlVal(tab_program, c.partner, 1);

  // Unlike SetCtrlVal above, this press must reach the pair's logic, since the partner is then
  // expected to turn off.
  ui::UserSetInt(tab_program, c.pressed, 1);
  EXPECT_EQ(Int(tab_program, c.pressed), 1);
  EXPECT_EQ(Int(tab_program, c.partner), 0);

  // Clicking the button that is already on cannot leave the pair with none on.
  ui::UserSetInt(tab_program, c.pressed, 0);
  EXPECT_EQ(Int(tab_program, c.pressed), 1);
  EXPECT_EQ(Int(tab_program, c.partner), 0);
}

TEST_P(RadioPair, ActsOnTheProgramTabOnCommitOnly) {
  const auto& c = GetParam();
  SetCtrlVal(tab_program, c.pressed, 0);
  SetCtrlVal(tab_program, c.partner, 1);
  // Takes the pressed button's callback pointer from the UI model, so the test can call it
  // directly with a chosen panel and event.
  CtrlCallbackPtr callback = ui::WithModel([&](ui::Model& m) {
    return m.FindPanel(tab_program)->Find(c.pressed)->callback;
  });
  ASSERT_NE(callback, nullptr);

  // Neither a value change nor a discard may act: each returns 0, and both buttons stay as set
  // above.
  for (int event : {EVENT_VAL_CHANGED, EVENT_DISCARD}) {
    EXPECT_EQ(callback(tab_program, c.pressed, event, nullptr, 0, 0), 0);
  }
  EXPECT_EQ(Int(tab_program, c.pressed), 0);
  EXPECT_EQ(Int(tab_program, c.partner), 1);

  // Whatever panel the event names, the pair on the program tab changes.
  EXPECT_EQ(callback(main_panel, c.pressed, EVENT_COMMIT, nullptr, 0, 0), 0);
  EXPECT_EQ(Int(tab_program, c.pressed), 1);
  EXPECT_EQ(Int(tab_program, c.partner), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, RadioPair,
    ::testing::Values(
        PairCase{"ClockAuto", TAB_PROGRAM_CLOCK_AUTO, TAB_PROGRAM_CLOCK_MANUAL},
        PairCase{"ClockManual", TAB_PROGRAM_CLOCK_MANUAL, TAB_PROGRAM_CLOCK_AUTO},
        PairCase{"StartImmediate", TAB_PROGRAM_START_IMMEDIATE, TAB_PROGRAM_START_MANUAL},
        PairCase{"StartManual", TAB_PROGRAM_START_MANUAL, TAB_PROGRAM_START_IMMEDIATE},
        PairCase{"BeepOn", TAB_PROGRAM_BEEP_ON, TAB_PROGRAM_BEEP_OFF},
        PairCase{"BeepOff", TAB_PROGRAM_BEEP_OFF, TAB_PROGRAM_BEEP_ON},
        PairCase{"LedOn", TAB_PROGRAM_LED_ON, TAB_PROGRAM_LED_OFF},
        PairCase{"LedOff", TAB_PROGRAM_LED_OFF, TAB_PROGRAM_LED_ON}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the GSM modem's enable switch ------------------------------------------------

constexpr int kModemSettings[] = {
    TAB_GSM_PIN,        TAB_GSM_APN,      TAB_GSM_USER,         TAB_GSM_PASSWORD,
    TAB_GSM_FTP_SERVER, TAB_GSM_FTP_USER, TAB_GSM_FTP_PASSWORD, TAB_GSM_FTP_PATH,
    TAB_GSM_INTERVAL,   TAB_GSM_STATION_ID, TAB_GSM_READ_BACK,
};

class GsmSwitch : public testsupport::AppFixture {
 protected:
  void SetUp() override { StartApp(0, 1); }
  // Checks the eleven settings in kModemSettings against the expected dimmed state, and checks
  // that the enable switch stays undimmed in both states.
  void ExpectDimmed(int dimmed) {
    for (int control : kModemSettings) {
      EXPECT_EQ(Attr(tab_gsm, control, ATTR_DIMMED), dimmed) << "control " << control;
    }
    EXPECT_EQ(Attr(tab_gsm, TAB_GSM_ENABLE, ATTR_DIMMED), 0) << "the switch itself";
  }
};

TEST_F(GsmSwitch, DimsTheElevenSettingsAndKeepsTheirValues) {
  // Start-up leaves the resource file's state: dimmed, although the switch
  // may say otherwise until it is committed.
  SetCtrlVal(tab_gsm, TAB_GSM_ENABLE, 1);
  ExpectDimmed(1);

  // These values are set while the settings are dimmed and read back after both toggles, so
  // dimming and undimming must leave them untouched.
  SetCtrlVal(tab_gsm, TAB_GSM_APN, "internet.example");
  SetCtrlVal(tab_gsm, TAB_GSM_INTERVAL, 15);
  ui::UserSetInt(tab_gsm, TAB_GSM_ENABLE, 1);
  ExpectDimmed(0);
  ui::UserSetInt(tab_gsm, TAB_GSM_ENABLE, 0);
  ExpectDimmed(1);
  EXPECT_EQ(Text(tab_gsm, TAB_GSM_APN), "internet.example");
  EXPECT_EQ(Int(tab_gsm, TAB_GSM_INTERVAL), 15);
  EXPECT_EQ(Int(tab_gsm, TAB_GSM_ENABLE), 0);

  // Only a commit acts.
  SetCtrlVal(tab_gsm, TAB_GSM_ENABLE, 1);
  // Starting at -1 means the result check only passes if the callback wrote 0 into it.
  int result = -1;
  // The switch already reads 1 here, yet a value change alone leaves the settings dimmed; only the
  // commit below undims them.
  CallCtrlCallback(tab_gsm, TAB_GSM_ENABLE, EVENT_VAL_CHANGED, 0, 0, &result);
  EXPECT_EQ(result, 0);
  ExpectDimmed(1);
  CallCtrlCallback(tab_gsm, TAB_GSM_ENABLE, EVENT_COMMIT, 0, 0, &result);
  EXPECT_EQ(result, 0);
  ExpectDimmed(0);
}

}  // namespace
