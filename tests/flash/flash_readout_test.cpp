// The flash read-out on the read-out timer's own thread: what it asks the
// logger and at which rate, what the view and the progress show, how a press,
// a change of language or logger type and Exit stop it, and every way it fails.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "core/callbacks.h"
#include "link/lease.h"
#include "memory/flash.h"
#include "platform/asynctmr.h"
#include "platform/encoding.h"
#include "tests/flash/flash_fixture.h"

namespace {

using platform::W;

// Turns an encoded text into the std::string form that popup texts are compared in.
template <std::size_t N>
std::string Cp(const platform::W<N>& text) {
  return std::string(text.view());
}

// The text every communication failure popup carries in these tests, all of which run in language
// 0.
const std::string kNoCommunication = Cp(
    W("Keine Kommunikation mit Logger möglich! Bitte Anschlusskabel und "
      "Spannungsversorgung prüfen!"));

std::vector<std::string> Opening() {
  // The requests each run sends before any chunk: logger type, flash status, then the switch to
  // 230400 baud.
  return {"GetLoggerType!", "GetFlashStatus!", "SetBaudrate!230400"};
}
std::vector<std::string> Chunks(std::initializer_list<std::pair<int, int>> chunks) {
  // Expected transcript of a whole run: the opening, one ReadFlash per offset and count, then the
  // switch back to 9600. Chunks({}) still holds both switches, and {{0,65535},{65535,1}} gives
  // five frames.
  std::vector<std::string> frames = Opening();
  for (auto [offset, count] : chunks) {
    frames.push_back("ReadFlash!" + std::to_string(offset) + "," + std::to_string(count));
  }
  frames.push_back("SetBaudrate!9600");
  return frames;
}

class Readout : public flashtest::FlashFixture {
 protected:
  // The read-out timer as start-up creates it, with the test told of every
  // run that has ended.
  void StartReadout(int lang = 0) {
    Start(lang);
    // Interval 0.1 s, unlimited count and initial state 0. Worker receives this fixture as its
    // data pointer.
    readout_timer = NewAsyncTimer(0.1, -1, 0, Worker, this);
    ASSERT_GT(readout_timer, 0);
  }
  void TearDown() override {
    // -1 would discard every timer of the process.
    if (readout_timer > 0) DiscardAsyncTimer(readout_timer);
    // Reset to -1 because cases call TearDown themselves and gtest calls it again, so nothing is
    // discarded twice.
    readout_timer = -1;
    AppFixture::TearDown();
  }

  void Press() { platform::ui::UserPress(tab_readout, TAB_READOUT_READ); }
  // Presses the read button and waits until the run it starts has ended.
  void ReadOut() {
    // Counted before the press, so the wait is for the run this press starts, not for one already
    // ended.
    int before = Runs();
    Press();
    ASSERT_TRUE(WaitForRuns(before + 1)) << "the read-out did not end";
    logger().Sync();  // what the handlers saw
  }
  int Runs() {
    // runs_ is written on the timer's thread, so reads take the same mutex.
    std::lock_guard lock(mu_);
    return runs_;
  }
  bool WaitForRuns(int n) {
    std::unique_lock lock(mu_);
    // Returns false after 30 s without the run, which fails ReadOut's assertion instead of
    // hanging.
    return ended_.wait_for(lock, std::chrono::seconds(30), [&] { return runs_ >= n; });
  }

  // The logger's "ReadFlash!" served from `image`, `before` called with each
  // chunk's offset before its reply goes out.
  void Serve(const std::string& image, std::function<void(sim::LoggerSim&, long)> before = {}) {
    logger().SetHandler("ReadFlash!", [image, before](sim::LoggerSim& s, std::string_view args) {
      // Arguments arrive as "offset,count". Both are parsed, and a text that is not a number makes
      // stol throw.
      long offset = std::stol(std::string(args));
      long count = std::stol(std::string(args.substr(args.find(',') + 1)));
      if (before) before(s, offset);
      // The offset is clamped to the image size, and substr shortens the count. So an offset past
      // the end gives an empty reply, and a count past the end gives a short one.
      return std::optional<std::string>(
          image.substr(std::min<std::size_t>(static_cast<std::size_t>(offset), image.size()),
                       static_cast<std::size_t>(count)));
    });
  }

  std::string Data() { return Text(tab_readout, TAB_READOUT_DATA); }
  std::string Progress() { return Text(tab_readout, TAB_READOUT_PROGRESS_TEXT); }
  std::string ReadLabel() { return Label(tab_readout, TAB_READOUT_READ); }

 private:
  static int Worker(int reserved, int id, int event, void* self, double* first, double* previous) {
    // The application's own callback runs with a null data pointer. Each return is counted as one
    // ended run, so the count goes up only if the timer fires again.
    read_flash_callback(reserved, id, event, nullptr, first, previous);
    auto* test = static_cast<Readout*>(self);
    {
      std::lock_guard lock(test->mu_);
      ++test->runs_;
    }
    test->ended_.notify_all();
    return 0;
  }
  // mu_ guards runs_; ended_ wakes WaitForRuns after each run.
  std::mutex mu_;
  std::condition_variable ended_;
  int runs_ = 0;
};

TEST_F(Readout, ChunksOfAtMost65535BytesAt230400BaudFillTheViewByteForByte) {
  struct Case {
    int used;
    const char* loggerType;
    std::vector<std::string> frames;
    int kind;
  } cases[] = {
      {65535, "1", Chunks({{0, 65535}}), 1},
      {65536, "1", Chunks({{0, 65535}, {65535, 1}}), 1},
      {2 * 65535, "1", Chunks({{0, 65535}, {65535, 65535}}), 1},
      {1000, "2", Chunks({{0, 1000}}), 2},
  };
  StartReadout(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.used);
    // A fresh logger per case while the application stays up; the port map's newest line for the
    // port is the one used.
    NewLogger();
    logger().Set("flash_used", std::to_string(c.used));
    logger().Set("logger_type", c.loggerType);
    ReadOut();
    EXPECT_EQ(Frames(), c.frames);
    std::vector<long> bauds(3, 9600);
    // The three opening frames go at 9600, the switch request included. Every later frame runs at
    // 230400, the switch back too: for 65536 bytes, 9600 three times, then 230400 twice.
    bauds.resize(c.frames.size(), 230400);  // the chunks and the switch back
    EXPECT_EQ(Bauds(), bauds);
    // Compared with == so a mismatch reports a short message rather than printing the whole image.
    EXPECT_TRUE(Data() == sim::GeneratedFlashImage(c.kind, c.used)) << "the view differs";
    // After a full run the text has one decimal and two spaces before the percent sign.
    EXPECT_EQ(Progress(), "100.0  %");
    EXPECT_DOUBLE_EQ(Number(tab_readout, TAB_READOUT_PROGRESS), 100.0);
    EXPECT_EQ(Led(), VAL_GREEN);
    EXPECT_EQ(Status(), "OK!");
    EXPECT_EQ(ReadLabel(), "Logger Auslesen!");
    EXPECT_EQ(front->cursor(), VAL_DEFAULT_CURSOR);
    EXPECT_EQ(readout_logger_kind, c.kind);
  }
  EXPECT_TRUE(front->Popups().empty());
}

TEST_F(Readout, WhileTheDataArrivesTheWindowShowsTheRunAndItsProgress) {
  struct Seen {
    std::string label, status, progress;
    int led, cursor;
    double percent;
    std::size_t data;
  };
  std::vector<Seen> seen;
  std::string image = sim::GeneratedFlashImage(1, 2 * 65535);
  StartReadout(0);
  SetCtrlVal(tab_readout, TAB_READOUT_DATA, "the previous read-out");
  // Runs before each chunk's reply is sent, so it records what the window shows while that chunk
  // is on the line.
  Serve(image, [&](sim::LoggerSim&, long) {
    seen.push_back({ReadLabel(), Status(), Progress(), Led(), front->cursor(),
                    Number(tab_readout, TAB_READOUT_PROGRESS), Data().size()});
  });
  logger().Set("flash_used", std::to_string(image.size()));
  ReadOut();
  // Two chunks for 2*65535 bytes, so two snapshots.
  ASSERT_EQ(seen.size(), 2u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.label, "Abbrechen!");
    EXPECT_EQ(s.status, "Logger wird\nausgelesen!\n\nBitte Warten!");
    EXPECT_EQ(s.led, VAL_YELLOW);
    EXPECT_EQ(s.cursor, VAL_HOUR_GLASS_CURSOR);
  }
  // Before the first reply: "0 %" with no decimal and an empty view. Before the second: 50.0 % and
  // exactly the 65535 bytes of chunk one.
  EXPECT_EQ(seen[0].progress, "0 %");
  EXPECT_EQ(seen[0].data, 0u);  // the previous read-out is gone
  EXPECT_EQ(seen[1].progress, "50.0  %");
  EXPECT_DOUBLE_EQ(seen[1].percent, 50.0);
  EXPECT_EQ(seen[1].data, 65535u);
  EXPECT_EQ(front->cursor(), VAL_DEFAULT_CURSOR);
}

TEST_F(Readout, AnEmptyMemoryShowsItsNoticeWithoutSwitchingTheLink) {
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {{"flash_used", "0"}, {"flash_status", "4194304"}};  // no comma: used 0
  StartReadout(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    NewLogger();
    logger().Set(c.key, c.value);
    // Set beforehand so the test shows the empty case writes "0 %" itself.
    SetCtrlVal(tab_readout, TAB_READOUT_PROGRESS_TEXT, "old");
    ReadOut();
    // Only type and status are asked; with nothing to read, neither rate switch is sent.
    EXPECT_EQ(Frames(), (std::vector<std::string>{"GetLoggerType!", "GetFlashStatus!"}));
    EXPECT_EQ(Data(), "Logger memory is empty! No data available!");
    EXPECT_EQ(Progress(), "0 %");
    EXPECT_EQ(Led(), VAL_GREEN);
    EXPECT_EQ(Status(), "OK!");
    EXPECT_EQ(ReadLabel(), "Read Data!");
  }
}

TEST_F(Readout, TheLoggerKindComesFromTheTypeAnswer) {
  struct Case {
    const char* answer;
    int kind;
  } cases[] = {{"1", 1}, {"3", 1}, {"4", 1}, {"2", 2}, {"0", 0},
               {"7", 7}, {" 4", 1}, {"RS485", 9}, {"", 9}};  // no number: kept
  StartReadout(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Set to 9 before each case, so a kept value is visible.
    readout_logger_kind = 9;
    logger().Set("logger_type", c.answer);
    // Zero bytes used, so each run stops after the type and status requests.
    logger().Set("flash_used", "0");
    ReadOut();
    EXPECT_EQ(readout_logger_kind, c.kind);
    EXPECT_EQ(Status(), "OK!");
  }
}

TEST_F(Readout, EachFailureEndsAsTheUserIsToSeeIt) {
  // The logger's rate switch, with the switch back answered by `back`.
  auto switchBack = [](std::function<std::optional<std::string>(sim::LoggerSim&)> back) {
    // Handler for SetBaudrate!. The switch up to 230400 is confirmed, and any other rate moves the
    // logger to 9600 before back gives the reply. AfterReply changes the logger's rate only once
    // the reply has gone out at the old one.
    return [back](sim::LoggerSim& s, std::string_view args) -> std::optional<std::string> {
      if (args == "230400") {
        s.AfterReply([&s] { s.SetLoggerBaud(230400); });
        return "Baudrate changed to 230400";
      }
      s.AfterReply([&s] { s.SetLoggerBaud(9600); });
      return back(s);
    };
  };
  const std::string image = sim::GeneratedFlashImage(1, 65536);
  // Per case: faults to add, handler changes, then the LED, progress text, popup count, view
  // contents, logger kind and transcript expected. Failed type or status requests show the popup;
  // the later failures end red with no popup at all.
  struct Case {
    const char* name;
    std::vector<std::string> faults;
    std::function<void(sim::LoggerSim&)> setup;
    int led;
    const char* progress;
    int popups;
    std::string data;
    int kind;
    std::vector<std::string> frames;
  } cases[] = {
      {"type fails", {"wrong-crc@GetLoggerType!"}, {}, VAL_RED, "0 %", 1, "", 0,
       {"GetLoggerType!", "GetFlashStatus!"}},
      {"both fail", {"wrong-crc@GetLoggerType!", "wrong-crc@GetFlashStatus!"}, {}, VAL_RED,
       "Error!", 2, "", 0, {"GetLoggerType!", "GetFlashStatus!"}},
      {"status fails", {"wrong-crc@GetFlashStatus!"}, {}, VAL_RED, "Error!", 1, "", 1,
       {"GetLoggerType!", "GetFlashStatus!"}},
      {"switch up fails", {"wrong-crc@SetBaudrate!"}, {}, VAL_RED, "Error!", 0, "", 1, Opening()},
      {"switch up not confirmed", {},
       [](sim::LoggerSim& s) {
         // Answers the switch up with a 9600 confirmation and never changes the logger's rate.
         s.SetHandler("SetBaudrate!", [](sim::LoggerSim&, std::string_view) {
           return std::optional<std::string>("Baudrate changed to 9600");
         });
       },
       VAL_RED, "0 %", 0, "", 1, Opening()},
      {"third chunk failure in a row", {"wrong-crc@ReadFlash!*3"}, {}, VAL_RED, "0 %", 0, "", 1,
       {"GetLoggerType!", "GetFlashStatus!", "SetBaudrate!230400", "ReadFlash!0,65535",
        "ReadFlash!0,65535", "ReadFlash!0,65535", "SetBaudrate!9600"}},
      {"switch back fails", {},
       [switchBack](sim::LoggerSim& s) {
         s.SetHandler("SetBaudrate!", switchBack([](sim::LoggerSim& l) {
                        // Adds a one-time wrong-CRC fault for SetBaudrate! while the switch back
                        // is answered. The data is already complete, yet the run ends red.
                        l.AddFault(sim::Fault{sim::FaultKind::WrongCrc, "SetBaudrate!", 1});
                        return std::optional<std::string>("Baudrate changed to 9600");
                      }));
       },
       VAL_RED, "Error!", 0, image, 1, Chunks({{0, 65535}, {65535, 1}})},
      {"switch back not confirmed", {},
       [switchBack](sim::LoggerSim& s) {
         s.SetHandler("SetBaudrate!", switchBack([](sim::LoggerSim&) {
                        return std::optional<std::string>("Baudrate unchanged");
                      }));
       },
       VAL_RED, "100.0  %", 0, image, 1, Chunks({{0, 65535}, {65535, 1}})},
  };
  // A fresh logger and timer per case; TearDown at the end discards that timer before the next one
  // is made.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewLogger();
    StartReadout(0);
    // 65536 bytes, so a complete run takes chunks of 65535 and 1.
    logger().Set("flash_used", "65536");
    for (const std::string& f : c.faults) Fault(f);
    if (c.setup) c.setup(logger());
    ReadOut();
    EXPECT_EQ(Frames(), c.frames);
    EXPECT_EQ(Led(), c.led);
    EXPECT_EQ(Status(), "Error!");
    EXPECT_EQ(Progress(), c.progress);
    EXPECT_TRUE(Data() == c.data) << "the view holds " << Data().size() << " bytes";
    EXPECT_EQ(readout_logger_kind, c.kind);
    EXPECT_EQ(ReadLabel(), "Logger Auslesen!");
    EXPECT_EQ(front->cursor(), VAL_DEFAULT_CURSOR);
    auto popups = front->Popups();
    ASSERT_EQ(static_cast<int>(popups.size()), c.popups);
    // The popup texts are the same for every failure that shows one, so only their number tells
    // the cases apart.
    for (const auto& p : popups) {
      EXPECT_EQ(p.title, "Error!");
      EXPECT_EQ(p.text, kNoCommunication);
    }
    TearDown();
  }
}

TEST_F(Readout, TwoFailedAttemptsAtAChunkAreRetriedAtOnce) {
  const std::string image = sim::GeneratedFlashImage(1, 2 * 65535);
  int attempt = 0;
  // Attempts 1, 2, 4 and 5 fail: never three in a row at one chunk.
  Serve(image, [&](sim::LoggerSim& s, long) {
    ++attempt;
    if (attempt != 3 && attempt != 6) s.AddFault(sim::Fault{sim::FaultKind::WrongCrc, "", 1});
  });
  logger().Set("flash_used", std::to_string(image.size()));
  StartReadout(0);
  ReadOut();
  std::vector<std::string> frames = Opening();
  // A retry repeats the same offset and count, three frames per chunk.
  frames.insert(frames.end(), 3, "ReadFlash!0,65535");
  frames.insert(frames.end(), 3, "ReadFlash!65535,65535");
  frames.push_back("SetBaudrate!9600");
  EXPECT_EQ(Frames(), frames);
  EXPECT_TRUE(Data() == image);
  EXPECT_EQ(Status(), "OK!");
  EXPECT_TRUE(front->Popups().empty());
}

TEST_F(Readout, AStopDuringAChunkEndsAfterItAndSwitchesBack) {
  // What the user does while chunk 2 of 4 is on the line.
  struct Case {
    const char* name;
    std::function<void()> stop;
    const char* label;
  } cases[] = {
      {"the cancel button", [] { platform::ui::UserPress(tab_readout, TAB_READOUT_READ); },
       "Logger Auslesen!"},
      {"the language", [] { platform::ui::UserSetInt(main_panel, MAINPANEL_LANGUAGE, 1); },
       "Read Data!"},
      {"the logger type", [] { platform::ui::UserSetInt(main_panel, MAINPANEL_LOGGER_TYPE, 2); },
       "Logger Auslesen!"},
  };
  const std::string image = sim::GeneratedFlashImage(1, 4 * 65535);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NewLogger();
    StartReadout(0);
    // The stop comes during the second of four chunks. The run still takes that chunk, then
    // switches back, so half the image arrives and the run ends green.
    Serve(image, [&](sim::LoggerSim&, long offset) {
      if (offset == 65535) c.stop();
    });
    logger().Set("flash_used", std::to_string(image.size()));
    ReadOut();
    EXPECT_EQ(Frames(), Chunks({{0, 65535}, {65535, 65535}}));
    EXPECT_TRUE(Data() == image.substr(0, 2 * 65535));
    EXPECT_EQ(Progress(), "50.0  %");
    EXPECT_EQ(Led(), VAL_GREEN);
    EXPECT_EQ(Status(), "OK!");
    // Changing the language to 1 gives the English start label; the other stops keep the German
    // one.
    EXPECT_EQ(ReadLabel(), c.label);
    EXPECT_TRUE(front->Popups().empty());
    TearDown();
  }
}

TEST_F(Readout, AStopWhileTheFirstRequestsRunStillSwitchesUpAndBack) {
  for (const char* request : {"GetLoggerType!", "GetFlashStatus!"}) {
    SCOPED_TRACE(request);
    NewLogger();
    StartReadout(0);
    // The status reply carries a used size, so the run would read chunks if it were not stopped.
    std::string reply = request == std::string("GetLoggerType!") ? "1" : "4194304,200000";
    logger().SetHandler(request, [reply](sim::LoggerSim&, std::string_view) {
      // Cancels from inside the request, before its reply goes out.
      platform::ui::UserPress(tab_readout, TAB_READOUT_READ);
      return std::optional<std::string>(reply);
    });
    ReadOut();
    // Even so, the rates still switch up and back, with no ReadFlash between them.
    EXPECT_EQ(Frames(), Chunks({}));
    EXPECT_EQ(Data(), "");
    EXPECT_EQ(Status(), "OK!");
    EXPECT_EQ(ReadLabel(), "Logger Auslesen!");
    TearDown();
  }
}

TEST_F(Readout, AShortReplyIsKeptAndTheOffsetMovesByTheCountAsked) {
  // The logger reports more than it holds: the last chunk comes back short.
  logger().Set("flash_used", "65536");
  // The read length follows the status reply's 70000, while the logger holds 65536 bytes. The
  // second request asks 70000-65535 = 4465 bytes and gets 1 back.
  logger().Set("flash_status", "4194304,70000");
  StartReadout(0);
  ReadOut();
  EXPECT_EQ(Frames(), Chunks({{0, 65535}, {65535, 4465}}));
  EXPECT_TRUE(Data() == sim::GeneratedFlashImage(1, 65536));
  EXPECT_EQ(Progress(), "100.0  %");
  EXPECT_EQ(Status(), "OK!");
}

TEST_F(Readout, BytesAfterAZeroByteInAChunkAreKept) {
  const char raw[] = "12.03.2021 10:15:00,1.52\r\n\0\0garbled\r\n12.03.2021 10:30:00,1.53\r\n";
  // sizeof counts the literal's final NUL, so dropping it leaves 26+2+9+26 = 63 bytes. The two
  // inner NULs stay in.
  const std::string stored(raw, sizeof raw - 1);
  dir.Write("image.bin", stored);
  // The logger's memory is taken from this file, so one chunk of 63 bytes is read.
  logger().Set("flash_file", (dir.path() / "image.bin").string());
  StartReadout(0);
  ReadOut();
  EXPECT_EQ(Frames(), Chunks({{0, 63}}));
  EXPECT_EQ(Data(), stored);
}

TEST_F(Readout, AFailedPortCheckOnlyResetsTheButton) {
  // Port 9 maps to a device that does not exist, so the check fails before any request is sent.
  dir.Map(9, "/dev/ostrell-no-such-port");
  StartReadout(0);
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, 9);
  SetCtrlVal(tab_readout, TAB_READOUT_DATA, "kept");
  ReadOut();
  auto popups = front->Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].title, "Achtung");
  EXPECT_EQ(Data(), "kept");
  // The failure shows one "Achtung" popup, sets the LED gray and leaves the view as it was.
  EXPECT_EQ(Led(), VAL_GRAY);
  EXPECT_EQ(ReadLabel(), "Logger Auslesen!");
  EXPECT_EQ(front->cursor(), VAL_DEFAULT_CURSOR);
  EXPECT_TRUE(Frames().empty());
}

TEST_F(Readout, WithoutItsTimerTheButtonOnlyTogglesItsLabel) {
  // Language 1, so the labels are the English ones.
  Start(1);
  readout_timer = -1;  // its creation failed at start-up
  Press();
  EXPECT_EQ(ReadLabel(), "Cancel!");
  Press();
  EXPECT_EQ(ReadLabel(), "Read Data!");
  // Waits three timer intervals to show that no run started.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(Frames().empty());
}

TEST_F(Readout, APressAfterTheLastChunkStartsNoFurtherRun) {
  // Stop and start again while the switch back is on the line: the run that
  // ends leaves the button at its start label and no run armed.
  logger().Set("flash_used", "1000");
  // Presses twice while the switch back to 9600 is answered, stopping and restarting during the
  // run's last request. Each rate change takes effect after its reply.
  logger().SetHandler("SetBaudrate!", [](sim::LoggerSim& s, std::string_view args) {
    if (args == "9600") {
      platform::ui::UserPress(tab_readout, TAB_READOUT_READ);
      platform::ui::UserPress(tab_readout, TAB_READOUT_READ);
    }
    long baud = std::stol(std::string(args));
    s.AfterReply([&s, baud] { s.SetLoggerBaud(baud); });
    return std::optional<std::string>("Baudrate changed to " + std::string(args));
  });
  StartReadout(0);
  ReadOut();
  EXPECT_EQ(ReadLabel(), "Logger Auslesen!");
  // Four timer intervals without another run show that the second press armed nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(Runs(), 1);
  EXPECT_EQ(Frames().size(), Chunks({{0, 1000}}).size());
}

TEST_F(Readout, OperationsPressedMeanwhileAreRefusedAndTheReadOutGoesOn) {
  const std::string image = sim::GeneratedFlashImage(1, 2 * 65535);
  std::string battery = "?";
  // During the first chunk only: asks for the battery, then presses erase with a yes already
  // queued. Both are refused, so neither sends a request.
  Serve(image, [&](sim::LoggerSim&, long offset) {
    if (offset != 0) return;
    platform::ui::UserPress(tab_misc, TAB_MISC_READ_BATTERY);
    front->QueueConfirm(1);
    platform::ui::UserPress(tab_misc, TAB_MISC_ERASE_FLASH);
    battery = Text(tab_misc, TAB_MISC_BATTERY);
  });
  logger().Set("flash_used", std::to_string(image.size()));
  StartReadout(0);
  SetCtrlVal(tab_misc, TAB_MISC_BATTERY, "kept");
  ReadOut();
  // The battery text read during the run is unchanged, and the transcript holds only the
  // read-out's frames.
  EXPECT_EQ(battery, "kept");
  auto popups = front->Popups();
  ASSERT_EQ(popups.size(), 2u);  // no erase question: the refusal comes first
  for (const auto& p : popups) {
    EXPECT_EQ(p.title, "Hinweis");
    EXPECT_EQ(p.text, "Der Logger wird gerade ausgelesen! Bitte warten oder den Vorgang abbrechen.");
  }
  EXPECT_EQ(Frames(), Chunks({{0, 65535}, {65535, 65535}}));
  EXPECT_TRUE(Data() == image);
  EXPECT_EQ(Status(), "OK!");
}

TEST_F(Readout, ARunThatFindsTheLineTakenEndsAtOnce) {
  StartReadout(1);
  SetCtrlVal(tab_readout, TAB_READOUT_DATA, "kept");
  {
    // Holding the line lease makes the timer run find it taken. The lease is released when the
    // block ends.
    auto line = take_line();  // an operation on the main thread
    ASSERT_TRUE(line);
    ReadOut();
  }
  auto popups = front->Popups();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].text, "Another logger operation is running! Please wait until it has finished.");
  EXPECT_EQ(ReadLabel(), "Read Data!");
  // The run ends before touching the view, the logger or the label's start text.
  EXPECT_EQ(Data(), "kept");
  EXPECT_EQ(front->cursor(), VAL_DEFAULT_CURSOR);
  EXPECT_TRUE(Frames().empty());
}

// Exit while a read-out runs: it stops as a cancel does, the program waits
// for the chunk on the line and the switch back, then saves and quits.
TEST_F(Readout, ExitWaitsForTheChunkOnTheLineAndTheSwitchBack) {
  const std::string image = sim::GeneratedFlashImage(1, 6 * 65535);
  std::promise<void> second;
  // Only the second chunk, at offset 65535, signals the test and then waits 300 ms before its
  // reply.
  Serve(image, [&](sim::LoggerSim&, long offset) {
    if (offset != 65535) return;
    second.set_value();
    // The chunk is still on its way when Exit is pressed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  });
  logger().Set("flash_used", std::to_string(image.size()));
  StartReadout(0);
  Press();
  // The press starts the run; Exit is sent only once the second chunk is being served.
  ASSERT_EQ(second.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  platform::ui::UserPress(main_panel, MAINPANEL_EXIT);
  // Exit returned only once the run had ended.
  EXPECT_EQ(Runs(), 1);
  EXPECT_TRUE(front->quit_requested());
  // The panel state was saved into the test folder before quitting.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / kPanelStateFile));
  // Exit stops the run like a cancel: two of six chunks are read, then the switch back.
  EXPECT_EQ(Frames(), Chunks({{0, 65535}, {65535, 65535}}));
  EXPECT_TRUE(Data() == image.substr(0, 2 * 65535));
  EXPECT_EQ(Status(), "OK!");
}

TEST_F(Readout, AfterExitTheReadOutShowsNoPopup) {
  std::promise<void> asked;
  // Signals the test, waits so Exit arrives while the request is open, and adds a one-time
  // wrong-CRC fault. The run then fails.
  logger().SetHandler("GetLoggerType!", [&](sim::LoggerSim& s, std::string_view) {
    asked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.AddFault(sim::Fault{sim::FaultKind::WrongCrc, "", 1});
    return std::optional<std::string>("1");
  });
  StartReadout(0);
  Press();
  ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  platform::ui::UserPress(main_panel, MAINPANEL_EXIT);
  EXPECT_EQ(Runs(), 1);
  EXPECT_TRUE(front->quit_requested());
  EXPECT_EQ(Frames(), (std::vector<std::string>{"GetLoggerType!", "GetFlashStatus!"}));
  // The run still ends with "Error!", but once Exit has been pressed no popup is shown.
  EXPECT_EQ(Status(), "Error!");
  EXPECT_TRUE(front->Popups().empty());
}

}  // namespace
