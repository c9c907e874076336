// One operation at a time: every operation's button pressed while another
// thread holds the line is refused, sends nothing and changes nothing; the
// holder's own nested calls run; the line's release leaves no port open.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/link.h"
#include "platform/encoding.h"
#include "platform/rs232.h"
#include "tests/support/app_fixture.h"

namespace {

using platform::W;
using platform::rs232::MemoryPort;

// The memory port is attached under this COM number, which Start selects in the main panel.
constexpr int kCom = 12;

// A button that starts an operation, with what its page needs for the
// operation to go ahead were the line free. The next operations add their
// buttons here.
struct Operation {
  const char* name;
  // Held as a pointer so that the panel handle is read at press time. The list is built only once,
  // while the app is started anew for each language.
  const int* panel;
  int button;
  // Runs before the press to meet what the page needs: a confirmation answered 1, a filled
  // read-out box, an undimmed button or a queued file choice.
  std::function<void(platform::ui::HeadlessFrontEnd&)> prepare = nullptr;
};

const std::vector<Operation>& EveryOperation() {
  auto confirm = [](platform::ui::HeadlessFrontEnd& front) { front.QueueConfirm(1); };
  auto readout = [](platform::ui::HeadlessFrontEnd&) {
    ResetTextBox(tab_readout, TAB_READOUT_DATA, "12.03.2021 10:15:00,1.5\r\n");
  };
  // Built on the first call. Each entry must reach the point where its operation would take the
  // line.
  static const std::vector<Operation> operations = {
      {"read battery voltage", &tab_misc, TAB_MISC_READ_BATTERY},
      {"read logger firmware", &tab_misc, TAB_MISC_READ_FIRMWARE},
      {"read logger serial number", &tab_misc, TAB_MISC_READ_SERIAL},
      {"read logger IDN", &tab_misc, TAB_MISC_READ_IDN},
      {"program logger IDN", &tab_misc, TAB_MISC_PROGRAM_IDN, confirm},
      {"read flash status", &tab_misc, TAB_MISC_READ_FLASH_STATUS},
      {"erase flash", &tab_misc, TAB_MISC_ERASE_FLASH, confirm},
      {"read sensor serial number", &tab_sensor, TAB_SENSOR_READ_SERIAL},
      {"read sensor address", &tab_sensor, TAB_SENSOR_READ_ADDRESS},
      {"read sensor family ID", &tab_sensor, TAB_SENSOR_READ_FAMILY},
      {"read sensor firmware", &tab_sensor, TAB_SENSOR_READ_FIRMWARE},
      {"read sensor IDN", &tab_sensor, TAB_SENSOR_READ_IDN},
      {"read sensor values", &tab_sensor, TAB_SENSOR_READ_VALUES},
      {"program sensor address", &tab_sensor, TAB_SENSOR_PROGRAM_ADDRESS},
      {"program sensor family ID", &tab_sensor, TAB_SENSOR_PROGRAM_FAMILY},
      {"program sensor IDN", &tab_sensor, TAB_SENSOR_PROGRAM_IDN},
      {"program logger", &tab_program, TAB_PROGRAM_PROGRAM_LOGGER},
      {"read program back", &tab_program, TAB_PROGRAM_READ_BACK},
      {"read GSM settings back", &tab_gsm, TAB_GSM_READ_BACK,
       [](platform::ui::HeadlessFrontEnd&) {
         SetCtrlAttribute(tab_gsm, TAB_GSM_READ_BACK, ATTR_DIMMED, 0);
       }},
      {"preview", &tab_readout, TAB_READOUT_SEPARATOR, readout},
      {"save read-out to a text file", &tab_readout, TAB_READOUT_SAVE_FILE,
       [](platform::ui::HeadlessFrontEnd& front) {
         ResetTextBox(tab_readout, TAB_READOUT_DATA, "12.03.2021 10:15:00,1.5\r\n");
         front.QueueFileSelect(VAL_NEW_FILE_SELECTED, "refused.txt");
       }},
      {"export to a spreadsheet", &tab_readout, TAB_READOUT_EXCEL, readout},
  };
  return operations;
}

// Another thread holding the line for as long as this object lives.
class HeldElsewhere {
 public:
  explicit HeldElsewhere(LineUser user) {
    std::promise<bool> taken;
    auto held = taken.get_future();
    // The thread takes the line and keeps it until done_ is set. The constructor waits for that
    // take, so the line is held by the time the test presses a button.
    thread_ = std::thread([this, user, &taken] {
      auto line = take_line(user);
      // taken lives on the constructor's stack, which is still waiting in held.get() when this
      // line runs.
      taken.set_value(static_cast<bool>(line));
      done_.get_future().wait();
    });
    ok_ = held.get();
  }
  ~HeldElsewhere() {
    // Setting done_ lets the thread return and give the line up; join waits until it has.
    done_.set_value();
    thread_.join();
  }
  bool ok() const { return ok_; }

 private:
  std::promise<void> done_;
  std::thread thread_;
  bool ok_ = false;
};

// Every control's value and looks, to tell that nothing changed.
std::string Snapshot() {
  // Writes out every panel's controls with their texts and attributes, so two snapshots differ if
  // a refused operation changed anything.
  return platform::ui::WithModel([](platform::ui::Model& m) {
    std::ostringstream out;
    for (const auto& [handle, panel] : m.panels) {
      for (const auto& c : panel.controls) {
        out << handle << ' ' << c.name << ' ' << c.text << '|' << c.number << '|' << c.index
            << '|' << c.on_color << '|' << c.text_bgcolor << '|' << c.dimmed << '|' << c.label
            << '\n';
        if (c.textbox) out << c.textbox->text << '\n';
      }
    }
    return out.str();
  });
}

// A request frame as a string. It serves both as a queued reply and as the bytes expected on the
// line.
std::string Frame(std::string_view text) {
  auto f = build_fenbus_frame(text, 0, 0);
  return {f.begin(), f.end()};
}

class Lease : public testsupport::AppFixture {
 protected:
  std::shared_ptr<MemoryPort> port = std::make_shared<MemoryPort>();
  void SetUp() override { platform::rs232::AttachMemoryPort(kCom, port); }
  void TearDown() override {
    platform::rs232::AttachMemoryPort(kCom, nullptr);
    AppFixture::TearDown();
  }
  void Start(int lang) {
    StartApp(lang);
    // Points the app at the memory port's number.
    SetCtrlVal(main_panel, MAINPANEL_COMPORT, kCom);
    // Entries that the sensor writes would accept.
    SetCtrlVal(tab_sensor, TAB_SENSOR_NEW_ADDRESS, "12f");
    SetCtrlVal(tab_sensor, TAB_SENSOR_NEW_FAMILY, "a");
    SetCtrlVal(tab_sensor, TAB_SENSOR_NEW_IDN, "Feld 7");
    SetCtrlVal(tab_misc, TAB_MISC_NEW_IDN, "Pegel Nord");
  }
};

struct Refusal {
  int language;
  std::string title, text;
};

TEST_F(Lease, EveryOperationIsRefusedWhileTheReadOutHoldsTheLine) {
  const Refusal refusals[] = {
      {0, "Hinweis",
       "Der Logger wird gerade ausgelesen! Bitte warten oder den Vorgang abbrechen."},
      {1, "Note", "The logger is being read out! Please wait or cancel the read-out."},
  };
  for (const auto& r : refusals) {
    Start(r.language);
    // The line is held as the read-out from another thread; every press below comes from this
    // thread.
    HeldElsewhere readout(LineUser::readout);
    ASSERT_TRUE(readout.ok());
    for (const auto& op : EveryOperation()) {
      SCOPED_TRACE(op.name);
      if (op.prepare) op.prepare(*front);
      // Sentinels: a refused operation must not run the port check, which would set com_port and
      // link_status.
      com_port = 99;
      link_status = 12345;
      front->ClearPopups();
      const std::string before = Snapshot();
      platform::ui::UserPress(*op.panel, op.button);
      auto popups = front->Popups();
      // Exactly one popup, the refusal, with no error popup after it.
      ASSERT_EQ(popups.size(), 1u);
      EXPECT_EQ(popups[0].kind, platform::ui::PopupRecord::Message);
      EXPECT_EQ(popups[0].title, r.title);
      EXPECT_EQ(popups[0].text, r.text);
      EXPECT_EQ(Snapshot(), before);
      EXPECT_EQ(com_port, 99);
      EXPECT_EQ(link_status, 12345);
      EXPECT_EQ(port->opens(), 0) << "the line is untouched";
    }
    // Tears the app down so that the next language starts it afresh.
    AppFixture::TearDown();
  }
}

TEST_F(Lease, TheReadOutIsRefusedWhileAnotherOperationHoldsTheLine) {
  const Refusal refusals[] = {
      {0, "Hinweis",
       std::string(W("Eine andere Logger-Operation läuft gerade! Bitte warten, bis sie beendet "
                     "ist."))},
      {1, "Note", "Another logger operation is running! Please wait until it has finished."},
      {3, "", ""},  // no language: no popup
  };
  for (const auto& r : refusals) {
    Start(0);
    // Set after starting, so only the language of the refusal changes.
    language = r.language;
    auto line = take_line();
    ASSERT_TRUE(line);
    com_port = 99;
    link_status = 12345;
    bool readoutGotIt = true;
    // The read-out's check runs on a thread of its own, since this thread holds the line.
    std::thread([&] { readoutGotIt = static_cast<bool>(port_check(LineUser::readout)); }).join();
    EXPECT_FALSE(readoutGotIt);
    auto popups = front->Popups();
    if (r.title.empty()) {
      EXPECT_TRUE(popups.empty());
    } else {
      ASSERT_EQ(popups.size(), 1u);
      EXPECT_EQ(popups[0].title, r.title);
      EXPECT_EQ(popups[0].text, r.text);
    }
    EXPECT_EQ(com_port, 99);
    EXPECT_EQ(link_status, 12345);
    EXPECT_EQ(port->opens(), 0);
    // Gives the line up before the app is torn down.
    line.release();
    AppFixture::TearDown();
  }
}

TEST_F(Lease, TheHoldersNestedCallsRunAndOnlyTheOutermostReleaseClosesThePort) {
  Start(1);
  auto outer = take_line();
  ASSERT_TRUE(outer);
  port->ReplyToNextRequest(Frame("4.4"));
  // The press runs while the outer hold is in place, so its own take of the line succeeds as a
  // nested one.
  platform::ui::UserPress(tab_misc, TAB_MISC_READ_BATTERY);
  EXPECT_EQ(Text(tab_misc, TAB_MISC_BATTERY), "4.4");

  // A sensor read ends with a request whose reply is never read.
  platform::ui::UserPress(tab_sensor, TAB_SENSOR_READ_SERIAL);
  EXPECT_TRUE(front->Popups().empty());
  std::string written = port->TakeWritten();
  EXPECT_EQ(written.substr(written.size() - Frame("SwitchOffPower!").size()),
            Frame("SwitchOffPower!"));
  EXPECT_TRUE(port->is_open()) << "the outer operation still holds the line";
  outer.release();
  // Only the release of the outer hold closes the port that the unread request left open.
  EXPECT_FALSE(port->is_open());
  // Every open was matched by a close.
  EXPECT_EQ(port->closes(), port->opens());
}

TEST_F(Lease, NoPortStaysOpenWhenAnOperationEnds) {
  Start(0);
  // Each of these sensor operations ends with a request whose reply is never read.
  for (int button : {TAB_SENSOR_READ_IDN, TAB_SENSOR_READ_VALUES, TAB_SENSOR_PROGRAM_IDN}) {
    platform::ui::UserPress(tab_sensor, button);
    EXPECT_FALSE(port->is_open()) << button;
    EXPECT_EQ(port->closes(), port->opens()) << button;
    std::string written = port->TakeWritten();
    EXPECT_EQ(written.substr(written.size() - Frame("SwitchOffPower!").size()),
              Frame("SwitchOffPower!"))
        << "the last frame went out before the port closed";
  }
  // A later operation takes the line as usual.
  port->ReplyToNextRequest(Frame("V2.6.0"));
  // After the sensor operations, the firmware read gets the line and its reply.
  platform::ui::UserPress(tab_misc, TAB_MISC_READ_FIRMWARE);
  EXPECT_EQ(Text(tab_misc, TAB_MISC_FIRMWARE), "V2.6.0");
}

}  // namespace
