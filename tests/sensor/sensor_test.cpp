// The sensor page against the simulated logger on a pseudo-terminal: what
// goes on the line and when, how replies and entries are judged, and what
// the page shows.
#include <gtest/gtest.h>


#include "platform/encoding.h"
#include "tests/sim/logger_sim.h"
#include "tests/support/app_fixture.h"
#include "tests/support/work_dir.h"

using platform::W;
using platform::ui::PopupRecord;

namespace {

// The COM number SetUp points at the simulator's pseudo-terminal and selects on the main panel, so
// every request a test causes goes to the simulator.
constexpr int kCom = 5;

// Each test starts with a running simulator reachable as COM 5, the app started and COM 5 chosen;
// the helpers read back what reached the simulator and what the page shows.
class SensorPage : public testsupport::AppFixture {
 protected:
  sim::LoggerSim logger;
  testsupport::WorkDir dir;

  // An ASSERT failing in SetUp ends it, and gtest then skips the test body, so no test runs
  // against a simulator that could not start.
  void SetUp() override {
    ASSERT_TRUE(logger.ok());
    logger.Start();
    dir.Map(kCom, logger.device());
    // COM 9 is mapped to a path that does not exist, for the test whose port cannot be opened.
    dir.Map(9, "/nonexistent/tty");
    StartApp(0);
    SetCtrlVal(main_panel, MAINPANEL_COMPORT, kCom);
  }
  void TearDown() override {
    logger.Stop();
    AppFixture::TearDown();
  }

  // Both pass `expected` on to the simulator's transcript calls; the tests give the number of
  // frames their presses should have produced by then.
  std::vector<sim::Frame> Frames(std::size_t expected = 0) { return logger.Transcript(expected); }
  std::vector<std::string> Requests(std::size_t expected = 0) {
    return logger.TranscriptTexts(expected);
  }
  // A fault text the simulator cannot take fails the test at once and prints the simulator's own
  // message.
  void Fault(const std::string& faultText) {
    std::string error;
    ASSERT_TRUE(logger.AddFault(faultText, &error)) << error;
  }
  void Press(int control) { platform::ui::UserPress(tab_sensor, control); }
  void Type(int control, const std::string& text) {
    platform::ui::UserTypeText(tab_sensor, control, text);
  }
  std::string Status() { return Text(main_panel, MAINPANEL_STATUS_TEXT); }
  // Gray while no exchange has been reported, green after a good one and red after a failed one,
  // as the tests below expect.
  int Led() { return Attr(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR); }
};

using Strings = std::vector<std::string>;

}  // namespace

// Each identity button wraps its one request between the bus power switching on and off, and the
// reply replaces the field's text.
TEST_F(SensorPage, IdentityReadsFillTheirFieldsInsideTheFirstBracketForm) {
  logger.Set("sensor_serial", "QS-1234");
  logger.Set("sensor_address", "00012F");
  logger.Set("sensor_family", "0A");
  logger.Set("sensor_firmware", "1.07");
  logger.Set("sensor_idn", "");
  struct Case {
    int button, field;
    const char* request;
    const char* shown;
  } cases[] = {
      {TAB_SENSOR_READ_SERIAL, TAB_SENSOR_SERIAL, "GetSerialNumber!", "QS-1234"},
      {TAB_SENSOR_READ_ADDRESS, TAB_SENSOR_ADDRESS, "GetAddress!", "00012F"},
      {TAB_SENSOR_READ_FAMILY, TAB_SENSOR_FAMILY, "GetFamily!", "0A"},
      {TAB_SENSOR_READ_FIRMWARE, TAB_SENSOR_FIRMWARE, "GetFirmwareVersion!", "1.07"},
      {TAB_SENSOR_READ_IDN, TAB_SENSOR_IDN, "GetIDN!", ""},  // an empty reply counts
  };
  for (const auto& c : cases) {
    // With "old" in the field, a read that left the field alone cannot pass as one that filled it.
    SetCtrlVal(tab_sensor, c.field, "old");
    // Counting the transcript first lets each case check only its own three frames, after those of
    // the earlier cases.
    std::size_t before = logger.Transcript().size();
    Press(c.button);
    EXPECT_EQ(Text(tab_sensor, c.field), c.shown) << c.request;
    EXPECT_EQ(Status(), "OK!");
    EXPECT_EQ(Led(), VAL_GREEN);
    auto frames = Frames(before + 3);
    ASSERT_EQ(frames.size(), before + 3) << c.request;
    EXPECT_EQ(frames[before].text, "SwitchOnPower!0");
    EXPECT_EQ(frames[before + 1].text, c.request);
    EXPECT_EQ(frames[before + 2].text, "SwitchOffPower!");
    // 0.2 s after the power switch, then the exchange's own 0.1 s.
    EXPECT_GE(frames[before + 1].seconds - frames[before].seconds, 0.29);
  }
  EXPECT_TRUE(front->Popups().empty());
}

// "7,1.5,2.25,0.045,9.5" fills the four fields with "7", "1.50", "2.25" and "0.05". As a double,
// 0.045 lies just under 0.045 and prints as "0.04"; as a float it lies just over, so "0.05" shows
// the value went through single precision.
TEST_F(SensorPage, ValuesReadUsesTheSecondFormAndFormatsFromSinglePrecision) {
  logger.Set("sensor_values", "7,1.5,2.25,0.045,9.5");
  Press(TAB_SENSOR_READ_VALUES);
  EXPECT_EQ(Text(tab_sensor, TAB_SENSOR_VALUE_1), "7");
  EXPECT_EQ(Text(tab_sensor, TAB_SENSOR_VALUE_2), "1.50");
  EXPECT_EQ(Text(tab_sensor, TAB_SENSOR_VALUE_3), "2.25");
  EXPECT_EQ(Text(tab_sensor, TAB_SENSOR_VALUE_4), "0.05");
  EXPECT_EQ(Status(), "OK!");
  auto frames = Frames(3);
  ASSERT_EQ(Requests(), (Strings{"SwitchOnPower!0", "GetAllMeasurements!", "SwitchOffPower!"}));
  // Its power switch is a whole exchange: 0.1 s after its reply, not 0.3 s.
  double gap = frames[1].seconds - frames[0].seconds;
  // The lower bound keeps the exchange's 0.1 s wait; the upper one rules out the 0.3 s the
  // identity reads leave.
  EXPECT_GE(gap, 0.09);
  EXPECT_LT(gap, 0.29);
}

// An unanswered power switch does not stop the read: the request and the switch-off still go out,
// and "12,3.333" fills only the first two fields, as "12" and "3.33".
TEST_F(SensorPage, ValuesReadWaitsOutASilentPowerSwitchAndShowsPartialReplies) {
  Fault("silence@SwitchOnPower!");
  logger.Set("sensor_values", "12,3.333");
  Press(TAB_SENSOR_READ_VALUES);
  EXPECT_EQ(Requests(3), (Strings{"SwitchOnPower!0", "GetAllMeasurements!", "SwitchOffPower!"}));
  EXPECT_EQ(Text(tab_sensor, TAB_SENSOR_VALUE_1), "12");
  EXPECT_EQ(Text(tab_sensor, TAB_SENSOR_VALUE_2), "3.33");
  EXPECT_EQ(Text(tab_sensor, TAB_SENSOR_VALUE_3), "");
  EXPECT_EQ(Status(), "OK!") << "a short reply still counts";
}

// A bad checksum turns every field of the read into "Error!", sets the status and a red LED and
// raises no popup, yet the power is still switched off.
TEST_F(SensorPage, ALinkFailureShowsErrorWithoutPopupAndStillSwitchesOff) {
  Fault("wrong-crc@GetAllMeasurements!");
  Press(TAB_SENSOR_READ_VALUES);
  for (int f : {TAB_SENSOR_VALUE_1, TAB_SENSOR_VALUE_2, TAB_SENSOR_VALUE_3, TAB_SENSOR_VALUE_4}) {
    EXPECT_EQ(Text(tab_sensor, f), "Error!");
  }
  logger.ClearFaults();
  Fault("wrong-crc@GetFamily!");
  Press(TAB_SENSOR_READ_FAMILY);
  EXPECT_EQ(Text(tab_sensor, TAB_SENSOR_FAMILY), "Error!");
  EXPECT_EQ(Status(), "Error!");
  EXPECT_EQ(Led(), VAL_RED);
  // Three frames from each press, so six in all, the last being the second press's switch-off.
  EXPECT_EQ(Requests(6).back(), "SwitchOffPower!");
  EXPECT_TRUE(front->Popups().empty());
}

TEST_F(SensorPage, APortThatCannotBeOpenedShowsOnlyThePortPopup) {
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, 9);
  SetCtrlVal(tab_sensor, TAB_SENSOR_SERIAL, "kept");
  Press(TAB_SENSOR_READ_SERIAL);
  SetCtrlVal(tab_sensor, TAB_SENSOR_NEW_ADDRESS, "");
  // An empty address would give its own "Hinweis" popup, as the refusal test shows, so seeing only
  // "Achtung" popups shows the port is tried before the entry is checked.
  Press(TAB_SENSOR_PROGRAM_ADDRESS);  // the empty entry is never looked at
  auto popups = front->Popups();
  ASSERT_EQ(popups.size(), 2u);
  for (const auto& p : popups) EXPECT_EQ(p.title, "Achtung");
  EXPECT_EQ(Text(tab_sensor, TAB_SENSOR_SERIAL), "kept");
  EXPECT_EQ(Led(), VAL_GRAY);
  EXPECT_TRUE(Requests().empty());
}

// An address goes out as six upper-case hex digits and a family ID as two: "12f" becomes "00012F",
// "00FFFFFF" becomes "FFFFFF". The echo must match that text or, for a family ID, its decimal
// value ("10" for "a", "255" for "ff"), so "12F" and "0a" are refused. An IDN goes out as typed,
// 49 characters, spaces and non-ASCII text included.
TEST_F(SensorPage, ProgrammingSendsTheFormattedValueAndAcceptsOnlyItsEcho) {
  struct Case {
    int entry, button, echoField;
    std::string typed;
    const char* request;
    const char* echoForm;  // the simulator's echo: "hex", "decimal" or a fixed text
    const char* shown;     // the echo field afterwards; nullptr: unchanged and red
  } cases[] = {
      {TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS, TAB_SENSOR_ADDRESS, "12f",
       "SetAddress!00012F", "hex", "00012F"},
      {TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS, TAB_SENSOR_ADDRESS, "12f",
       "SetAddress!00012F", "12F", nullptr},
      {TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS, TAB_SENSOR_ADDRESS, "00FFFFFF",
       "SetAddress!FFFFFF", "hex", "FFFFFF"},
      {TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS, TAB_SENSOR_ADDRESS, "0",
       "SetAddress!000000", "hex", "000000"},
      {TAB_SENSOR_NEW_FAMILY, TAB_SENSOR_PROGRAM_FAMILY, TAB_SENSOR_FAMILY, "a",
       "SetFamily!0A", "hex", "0A"},
      {TAB_SENSOR_NEW_FAMILY, TAB_SENSOR_PROGRAM_FAMILY, TAB_SENSOR_FAMILY, "a",
       "SetFamily!0A", "decimal", "0A"},
      {TAB_SENSOR_NEW_FAMILY, TAB_SENSOR_PROGRAM_FAMILY, TAB_SENSOR_FAMILY, "a",
       "SetFamily!0A", "0a", nullptr},
      {TAB_SENSOR_NEW_FAMILY, TAB_SENSOR_PROGRAM_FAMILY, TAB_SENSOR_FAMILY, "ff",
       "SetFamily!FF", "decimal", "FF"},
      {TAB_SENSOR_NEW_IDN, TAB_SENSOR_PROGRAM_IDN, TAB_SENSOR_IDN, std::string(49, 'x') ,
       nullptr, "hex", nullptr},
      {TAB_SENSOR_NEW_IDN, TAB_SENSOR_PROGRAM_IDN, TAB_SENSOR_IDN, W(" Boden Süd 3 ").view().data(),
       nullptr, "hex", nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.typed + " / " + c.echoForm);
    bool idn = c.entry == TAB_SENSOR_NEW_IDN;
    // IDN cases carry no request of their own; it is built from the typed text.
    std::string request = idn ? "SetIDN!" + c.typed : c.request;
    logger.Set("sensor_echo", c.echoForm);
    SetCtrlVal(tab_sensor, c.echoField, "before");
    SetCtrlVal(tab_sensor, c.entry, c.typed);
    std::size_t before = logger.Transcript().size();
    Press(c.button);
    auto frames = Frames(before + 3);
    ASSERT_EQ(frames.size(), before + 3);
    EXPECT_EQ(frames[before + 1].text, request);
    EXPECT_EQ(frames[before + 2].text, "SwitchOffPower!");
    // A refused echo leaves "before"; an accepted one shows the formatted value, not what was
    // typed.
    std::string expected = idn ? c.typed : (c.shown ? c.shown : "before");
    EXPECT_EQ(Text(tab_sensor, c.echoField), expected);
    // Every IDN case is accepted, since the simulator's "hex" echo returns the IDN as sent.
    bool ok = idn || c.shown;
    EXPECT_EQ(Status(), ok ? "OK!" : "Error!");
    EXPECT_EQ(Led(), ok ? VAL_GREEN : VAL_RED);
  }
  EXPECT_TRUE(front->Popups().empty()) << "a wrong echo shows no popup";
}

// German titles are "Hinweis" for an empty or out-of-range entry and "Achtung" for wrong
// characters, a "0x" prefix or a leading space included; every English title is "Error!".
// "1000000" is 0x1000000, one above 0xFFFFFF, "100" is one above a family ID's 0xFF, and 50
// characters are one more than an IDN takes.
TEST_F(SensorPage, RefusedEntriesShowTheirPopupAndSendNothing) {
  struct Case {
    int entry, button;
    std::string typed;
    int lang;
    std::string title;
    std::string text;
  } cases[] = {
      {TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS, "", 0, "Hinweis",
       "Bitte zuerst eine Adresse eingeben!"},
      {TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS, "", 1, "Error!",
       "Please enter a valid address first!"},
      {TAB_SENSOR_NEW_FAMILY, TAB_SENSOR_PROGRAM_FAMILY, "", 0, "Hinweis",
       "Bitte zuerst eine Family-ID eingeben!"},
      {TAB_SENSOR_NEW_IDN, TAB_SENSOR_PROGRAM_IDN, "", 1, "Error!", "Please enter a valid IDN first!"},
      {TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS, "0x12", 0, "Achtung",
       "Es sind nur die Ziffern 0...9 und A...F oder a...f erlaubt!"},
      {TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS, " 12", 1, "Error!",
       "Allowed address characters: 0...9 and A...F or a...f!"},
      {TAB_SENSOR_NEW_FAMILY, TAB_SENSOR_PROGRAM_FAMILY, "g", 0, "Achtung",
       "Es sind nur die Ziffern 0...9 und A...F oder a...f erlaubt!"},
      {TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS, "1000000", 0, "Hinweis",
       std::string(W("Ungültige Fenbus Adresse! Bitte gültige Adresse im Bereich 0x000000 bis "
                     "0xFFFFFF angeben!"))},
      {TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS, "FFFFFFFFFFFFFFFFFFFFFF", 1, "Error!",
       "Invalid Fenbus Address! Please enter a valid Fenbus address between 0x000000 and "
       "0xFFFFFF !"},
      {TAB_SENSOR_NEW_FAMILY, TAB_SENSOR_PROGRAM_FAMILY, "100", 1, "Error!",
       "Invalid family ID! Family ID must be a value between 0x00 and 0xFF !"},
      {TAB_SENSOR_NEW_IDN, TAB_SENSOR_PROGRAM_IDN, std::string(50, 'i'), 0, "Hinweis",
       "IDN ist zu lang! Max. 49 Zeichen sind erlaubt!"},
      {TAB_SENSOR_NEW_IDN, TAB_SENSOR_PROGRAM_IDN, std::string(50, 'i'), 1, "Error!",
       "Maximum 49 characters are allowed in IDN field!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    language = c.lang;
    // Clearing the popups first lets each case see only its own.
    front->ClearPopups();
    SetCtrlVal(tab_sensor, c.entry, c.typed);
    Press(c.button);
    auto popups = front->Popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, c.title);
    EXPECT_EQ(popups[0].text, c.text);
  }
  // No case reached the port, though each pressed a program button.
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(Led(), VAL_GRAY) << "the status display is untouched";

  // With no language, a refusal is silent.
  language = 4;
  front->ClearPopups();
  SetCtrlVal(tab_sensor, TAB_SENSOR_NEW_ADDRESS, "");
  Press(TAB_SENSOR_PROGRAM_ADDRESS);
  EXPECT_TRUE(front->Popups().empty());
}

TEST_F(SensorPage, AfterALinkFailureThePowerGoesOffOnlyOnceThePopupIsClosed) {
  Fault("silence@SetIDN!");
  SetCtrlVal(tab_sensor, TAB_SENSOR_IDN, "before");
  SetCtrlVal(tab_sensor, TAB_SENSOR_NEW_IDN, "Feld 7");
  Strings seenWhileOpen;
  // The observer runs as the popup opens and copies the transcript then: only the switch-on and
  // SetIDN! have gone out at that point.
  front->SetPopupObserver([&](const PopupRecord&) { seenWhileOpen = Requests(); });
  Press(TAB_SENSOR_PROGRAM_IDN);
  // Removed here because the observer holds a reference to seenWhileOpen, a local of this test.
  front->SetPopupObserver(nullptr);
  EXPECT_EQ(seenWhileOpen, (Strings{"SwitchOnPower!0", "SetIDN!Feld 7"}));
  // The switch-off is the third frame, sent after the popup.
  EXPECT_EQ(Requests(3).back(), "SwitchOffPower!");
  auto popups = front->Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "Error!");
  EXPECT_EQ(popups[0].text, std::string(W("Keine Kommunikation mit Sensor möglich! Bitte "
                                          "Anschlusskabel und Spannungsversorgung prüfen!")));
  EXPECT_EQ(Text(tab_sensor, TAB_SENSOR_IDN), "before");
  EXPECT_EQ(Status(), "Error!");
}

// Typing checks only the characters: anything outside 0-9, A-F and a-f turns the entry red and
// dims its program button, and the next good text undoes both. Range is not checked here, so
// "1234567" passes for both entries although it is past the range of each; an empty entry counts
// as good.
TEST_F(SensorPage, LiveChecksColourTheEntryAndDimItsButton) {
  struct Case {
    const char* typed;
    bool bad;
  } cases[] = {
      {"1", false}, {"12", false}, {"12G", true}, {"12", false}, {"", false},
      {"0x12", true}, {" 1", true}, {"aBcDeF", false}, {"1234567", false},
  };
  for (auto [entry, button] : {std::pair{TAB_SENSOR_NEW_ADDRESS, TAB_SENSOR_PROGRAM_ADDRESS},
                               std::pair{TAB_SENSOR_NEW_FAMILY, TAB_SENSOR_PROGRAM_FAMILY}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.typed);
      Type(entry, c.typed);
      EXPECT_EQ(Attr(tab_sensor, entry, ATTR_TEXT_BGCOLOR), c.bad ? VAL_RED : VAL_WHITE);
      EXPECT_EQ(Attr(tab_sensor, button, ATTR_DIMMED), c.bad ? 1 : 0);
    }
  }
  // Typing alone sends nothing to the logger.
  EXPECT_TRUE(Requests().empty());
}
