// What the logger information page shows while its request is on the line,
// and the entries it refuses before anything is sent.
#include <gtest/gtest.h>

#include "platform/encoding.h"
#include "link/link.h"
#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"
#include "tests/support/app_fixture.h"

namespace {

using platform::W;

// The COM port number the app is told to use; SetUp maps the same number to the simulated logger's
// device, so the app's requests on that port reach the simulator.
constexpr int kPort = 3;

// A snapshot taken from inside the logger's request handler: the status lamp's on-colour, the
// status text and the watched field's text, as they stand while the request is being answered.
struct Seen {
  int led = 0;
  std::string status, field;
};

class LoggerInfo : public testsupport::AppFixture {
 protected:
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  void SetUp() override {
    ASSERT_TRUE(logger.ok());
    dir.Map(kPort, logger.device());
    logger.Start();
  }
  void Start(int lang) {
    StartApp(lang);
    SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
  }
  // Records the window's state when the request arrives at the logger.
  void LookWhenRequested(const std::string& request, int field, Seen* seen, std::string reply) {
    // The handler copies seen, field and reply and captures the fixture through this; the pointer
    // stays valid because each test presses the button, and so sends the request, while its local
    // Seen is still in scope.
    logger.SetHandler(request, [=, this](sim::LoggerSim&, std::string_view) {
      GetCtrlAttribute(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR, &seen->led);
      GetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, &seen->status);
      GetCtrlVal(tab_misc, field, &seen->field);
      return reply;
    });
  }
  std::vector<std::string> Frames() { return logger.TranscriptTexts(); }
};

TEST_F(LoggerInfo, BusyDisplayAndEmptiedFieldWhileTheRequestRuns) {
  struct Case {
    int language;
    std::string busy;
  } cases[] = {{0, std::string(W("Kommunikation\nläuft!\n\nBitte warten!").view())},
               {1, "Communication\nin progress!\n\nPlease wait!"}};
  for (const auto& c : cases) {
    Start(c.language);
    // Filling the field with "old" first means an empty snapshot shows the page cleared it before
    // sending, not that it was never filled.
    SetCtrlVal(tab_misc, TAB_MISC_BATTERY, "old");
    Seen seen;
    LookWhenRequested("GetBatVoltage!", TAB_MISC_BATTERY, &seen, "4.4");
    platform::ui::UserPress(tab_misc, TAB_MISC_READ_BATTERY);
    // These three checks see the window during the exchange; the two after UserPress returns see
    // its end state: the reply in the field and the lamp back to green.
    EXPECT_EQ(seen.led, VAL_YELLOW);
    EXPECT_EQ(seen.status, c.busy);
    EXPECT_EQ(seen.field, "");
    EXPECT_EQ(Text(tab_misc, TAB_MISC_BATTERY), "4.4");
    EXPECT_EQ(Attr(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR), VAL_GREEN);
    // Each pass ends with the fixture's teardown, so the next language is checked on an app
    // started anew by Start.
    AppFixture::TearDown();
  }
}

TEST_F(LoggerInfo, IdnWriteEmptiesTheIdnFieldBeforeTheWrite) {
  Start(0);
  SetCtrlVal(tab_misc, TAB_MISC_IDN, "old");
  platform::ui::UserTypeText(tab_misc, TAB_MISC_NEW_IDN, "neu");
  Seen seen;
  LookWhenRequested("SetIDN!", TAB_MISC_IDN, &seen, "neu");
  // Answers yes in advance to the confirmation the IDN write asks before it sends anything.
  front->QueueConfirm(1);
  platform::ui::UserPress(tab_misc, TAB_MISC_PROGRAM_IDN);
  EXPECT_EQ(seen.led, VAL_YELLOW);
  EXPECT_EQ(seen.field, "");
  // The write is followed by a read of the IDN, so the field is filled again from the logger's
  // answer.
  EXPECT_EQ(Frames(), (std::vector<std::string>{"SetIDN!neu", "GetIDN!"}));
}

TEST_F(LoggerInfo, IdnThatDoesNotFitAFrameIsRefusedWithNothingSent) {
  Start(0);
  status_ok();
  SetCtrlVal(tab_misc, TAB_MISC_IDN, "kept");
  // Only the program can put more than the entry's own limit into it.
  SetCtrlVal(tab_misc, TAB_MISC_NEW_IDN, std::string(81, 'x'));
  front->QueueConfirm(1);
  platform::ui::UserPress(tab_misc, TAB_MISC_PROGRAM_IDN);
  auto popups = front->Popups();
  // Two popups: the question answered by the queued confirmation, then the refusal checked below.
  ASSERT_EQ(popups.size(), 2u);
  EXPECT_EQ(popups[1].kind, platform::ui::PopupRecord::Message);
  EXPECT_EQ(popups[1].title, "Achtung");
  EXPECT_EQ(popups[1].text,
            std::string(W("Die neue IDN ist zu lang!\n\nSie darf höchstens 80 Zeichen lang sein.")
                            .view()));
  // The lamp and text still show what status_ok set, so no busy state was entered.
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(Text(tab_misc, TAB_MISC_IDN), "kept");
  EXPECT_EQ(Attr(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR), VAL_GREEN);
  EXPECT_EQ(Text(main_panel, MAINPANEL_STATUS_TEXT), "OK!");

  // 80 bytes fill the largest request frame and go out whole.
  SetCtrlVal(tab_misc, TAB_MISC_NEW_IDN, std::string(80, 'y'));
  front->QueueConfirm(1);
  platform::ui::UserPress(tab_misc, TAB_MISC_PROGRAM_IDN);
  // "SetIDN!" plus the 80 bytes makes an 87-byte frame.
  EXPECT_EQ(Frames(), (std::vector<std::string>{"SetIDN!" + std::string(80, 'y'), "GetIDN!"}));
  EXPECT_EQ(Text(tab_misc, TAB_MISC_IDN), std::string(80, 'y'));
}

TEST_F(LoggerInfo, NoQuestionAndNoExchangeInALanguageOutsideTheTwo) {
  Start(0);
  // The app started in German, then finds a language that is neither 0 nor 1; the gray lamp shows
  // no exchange began.
  language = 3;
  front->QueueConfirm(1);
  platform::ui::UserPress(tab_misc, TAB_MISC_PROGRAM_IDN);
  EXPECT_TRUE(front->Popups().empty());
  EXPECT_TRUE(Frames().empty());
  EXPECT_EQ(Attr(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR), VAL_GRAY);
}

}  // namespace
