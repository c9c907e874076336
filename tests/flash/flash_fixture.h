// The application on the headless front end with the simulated logger on the
// selected COM port, for the flash memory's operations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"
#include "tests/support/app_fixture.h"

namespace flashtest {

constexpr int kPort = 4;

class FlashFixture : public testsupport::AppFixture {
 protected:
  sim::ComMapDir dir;

  void SetUp() override { NewLogger(); }
  // A logger of its own (fresh memory, faults and transcript) on the port,
  // for each case of a table.
  void NewLogger() {
    auto fresh = std::make_unique<sim::LoggerSim>();
    ASSERT_TRUE(fresh->ok());
    fresh->Start();
    dir.Map(kPort, fresh->device());  // the last line for a port counts
    logger_ = std::move(fresh);
  }
  sim::LoggerSim& logger() { return *logger_; }

  void Start(int lang = 0) {
    StartApp(lang);
    SetCtrlVal(main_panel, MAINPANEL_COMPORT, kPort);
    logger_->Sync();  // handlers may look at the window
  }
  void Fault(const std::string& text) {
    std::string error;
    ASSERT_TRUE(logger_->AddFault(text, &error)) << error;
  }
  // The requests on the line so far; each must have reached the logger at
  // the rate its own port ran at.
  std::vector<std::string> Frames(std::size_t atLeast = 0) {
    std::vector<std::string> texts;
    for (const sim::Frame& f : logger_->Transcript(atLeast)) {
      EXPECT_TRUE(f.baud_ok) << f.text << " at " << f.baud << " baud";
      texts.push_back(f.text);
    }
    return texts;
  }
  std::vector<long> Bauds() {
    std::vector<long> bauds;
    for (const sim::Frame& f : logger_->Transcript()) bauds.push_back(f.baud);
    return bauds;
  }
  double Number(int panel, int control) {
    double v = 0;
    EXPECT_EQ(GetCtrlVal(panel, control, &v), 0) << "control " << control;
    return v;
  }
  int Led() { return Attr(main_panel, MAINPANEL_STATUS_LED, ATTR_ON_COLOR); }
  std::string Status() { return Text(main_panel, MAINPANEL_STATUS_TEXT); }

 private:
  std::unique_ptr<sim::LoggerSim> logger_;
};

}  // namespace flashtest
