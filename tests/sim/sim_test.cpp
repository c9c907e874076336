// The link against the simulated logger over a real pseudo-terminal, and the
// simulator's own faults, transcript and text forms.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "core/state.h"
#include "link/link.h"
#include "platform/rs232.h"
#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"
#include "tests/sim/sim_area.h"

namespace {

// SetUp copies this number into com_port, since request_exchange takes no port of its own, so
// every exchange in these tests goes to the simulator's pseudo-terminal.
constexpr int kPort = 8;

// Each test gets a fresh simulator and port mapping; logger is declared after dir, so it is
// destroyed first, before the mapping it was reached through.
class SimLink : public ::testing::Test {
 protected:
  sim::ComMapDir dir;
  sim::LoggerSim logger;
  void SetUp() override {
    // A fatal assertion in SetUp makes gtest skip the test body, so no test runs against a
    // simulator that failed to open its device.
    ASSERT_TRUE(logger.ok());
    dir.Map(kPort, logger.device());
    logger.Start();
    com_port = kPort;
  }
  // Fails the test with the error text AddFault reports when it rejects the fault.
  void Fault(const std::string& fault_text) {
    std::string error;
    ASSERT_TRUE(logger.AddFault(fault_text, &error)) << error;
  }
  std::vector<std::string> Texts() { return logger.TranscriptTexts(); }
};

// SetIDN! comes before GetIDN! on purpose: the stored name is what the later request reads back,
// so the order of the cases matters.
TEST_F(SimLink, AnswersEachRequestAndRecordsIt) {
  struct Case {
    const char* request;
    const char* reply;
  } cases[] = {{"GetLoggerType!", "1"},
               {"GetBatVoltage!", "3.62"},
               {"GetFirmwareVersion!", "V2.6.0"},
               {"GetSerialNumber!", "O60-004711"},
               {"SetIDN!Messstelle 7", "Messstelle 7"},
               {"GetIDN!", "Messstelle 7"}};
  for (const auto& c : cases) {
    // On success request_exchange returns the reply's length in bytes, so "V2.6.0" gives 6 and
    // "3.62" gives 4.
    EXPECT_EQ(request_exchange(c.request, kLinkBaud, 0), static_cast<int>(strlen(c.reply)));
    EXPECT_EQ(receive_buffer, c.reply) << c.request;
  }
  auto transcript = logger.Transcript();
  ASSERT_EQ(transcript.size(), std::size(cases));
  for (std::size_t i = 0; i < transcript.size(); ++i) {
    EXPECT_EQ(transcript[i].text, cases[i].request);
    EXPECT_TRUE(transcript[i].crc_ok);
    EXPECT_EQ(transcript[i].baud, 9600);
  }
}

// The transcript keeps the line rate of each request, in order: kReadoutBaud shows as 230400,
// kLinkBaud as 9600.
TEST_F(SimLink, TranscriptShowsTheBaudRateOfTheLine) {
  EXPECT_GE(request_exchange("GetIDN!", kReadoutBaud, 0), 0);
  EXPECT_GE(request_exchange("GetIDN!", kLinkBaud, 0), 0);
  auto t = logger.Transcript();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].baud, 230400);
  EXPECT_EQ(t[1].baud, 9600);
}

TEST_F(SimLink, LargestReplyOverThePseudoTerminal) {
  std::string big;
  // Byte values cycle from 0 to 252, so zero and control bytes must pass the pseudo-terminal
  // unchanged in a 65535-byte reply.
  for (int i = 0; i < 65535; ++i) big.push_back(static_cast<char>(i % 253));
  // The handler is registered as "ReadFlash!" yet answers "ReadFlash!0,65535", so the text after
  // the "!" does not stop it from being used.
  logger.SetHandler("ReadFlash!", [big](sim::LoggerSim&, std::string_view) { return big; });
  EXPECT_EQ(request_exchange("ReadFlash!0,65535", kReadoutBaud, 0), 65535);
  EXPECT_EQ(receive_buffer, big);
  // The simulator's thread last touched the reply through the pseudo-terminal,
  // which no race detector sees; joining it orders that before the cleanup.
  logger.Stop();
}

TEST_F(SimLink, LateReplyWithTheLoggersOwnHeaderIsAccepted) {
  // The late reply carries the header set here; the delay fault aims only at GetBatVoltage!.
  logger.SetReplyHeader(0x17, 0xABCDEF);
  Fault("delay:0.3@GetBatVoltage!");
  EXPECT_EQ(request_exchange("GetBatVoltage!", kLinkBaud, 0), 4);
  EXPECT_EQ(receive_buffer, "3.62");
}

TEST_F(SimLink, NoiseBeforeSyncIsDropped) {
  // Two hexadecimal noise bytes come once before the sync; the link must skip them and still
  // return the 21-byte name.
  Fault("noise:0055*1");
  EXPECT_EQ(request_exchange("GetIDN!", kLinkBaud, 0), 21);
  EXPECT_EQ(receive_buffer, "Ostrell60 Datenlogger");
}

TEST_F(SimLink, DamagedReplyFailsOnlyWhereTheFaultIsAimed) {
  // The fault aims at SetIDN! and hits once, so the GetIDN! before it is untouched and the second
  // SetIDN! gets its 1-byte reply "x".
  Fault("wrong-crc@SetIDN!*1");
  EXPECT_EQ(request_exchange("GetIDN!", kLinkBaud, 0), 21);
  EXPECT_EQ(request_exchange("SetIDN!x", kLinkBaud, 0), kLinkFrameFailed);
  EXPECT_EQ(link_status, kLinkFrameFailed);
  EXPECT_EQ(request_exchange("SetIDN!x", kLinkBaud, 0), 1) << "the fault hit once only";
}

TEST_F(SimLink, SilentLoggerGivesNoSyncAfterTheTimeOut) {
  // With "silence" the logger records the request but never answers; the exchange gives up only
  // after its time-out, checked as at least 1.9 s.
  Fault("silence");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(request_exchange("GetBatVoltage!", kLinkBaud, 0), kLinkNoSync);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
  EXPECT_EQ(Texts(), std::vector<std::string>{"GetBatVoltage!"});
}

TEST_F(SimLink, CutOffReplyFails) {
  // "3.62" has four text bytes, so cutting after 14 loses the last one and everything after it.
  Fault("cut:14");  // sync, header and three text bytes
  EXPECT_EQ(request_exchange("GetBatVoltage!", kLinkBaud, 0), kLinkFrameFailed);
}

TEST_F(SimLink, LineDroppedDuringTheReplyFails) {
  // Without a count both faults hit every request, so the second exchange fails just as the first.
  Fault("cut:12");
  Fault("hangup");
  EXPECT_LT(request_exchange("GetBatVoltage!", kLinkBaud, 0), 0);
  EXPECT_LT(request_exchange("GetBatVoltage!", kLinkBaud, 0), 0);
}

TEST_F(SimLink, DamagedRequestIsRecordedAndNotAnswered) {
  ASSERT_EQ(OpenComConfig(kPort, "", 9600, 0, 8, 1, 512, 512), 0);
  // The frame is written straight to the port, not through request_exchange; changing its last
  // byte makes the simulator's check fail, so it records the text with crc_ok false and sends
  // nothing back, which the 0.3 s read sees as a time-out.
  auto frame = build_fenbus_frame("GetIDN!", 0, 0);
  frame.back() ^= 0x40;
  for (auto b : frame) ComWrtByte(kPort, b);
  // Waits until the output queue has drained, so the 0.3 s time-out counts from after the frame
  // left.
  while (GetOutQLen(kPort) > 0) {
  }
  SetComTime(kPort, 0.3);
  EXPECT_EQ(ComRdByte(kPort), kComTimeout);
  CloseCom(kPort);
  auto t = logger.Transcript();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "GetIDN!");
  EXPECT_FALSE(t[0].crc_ok);
}

TEST(SimText, FaultSpecs) {
  std::string error;
  // A full fault text: kind with argument, aimed request and count, read back field by field.
  auto f = sim::ParseFault("cut:14@GetIDN!*2", &error);
  ASSERT_TRUE(f) << error;
  EXPECT_EQ(f->kind, sim::FaultKind::CutAfter);
  EXPECT_EQ(f->bytes, 14u);
  EXPECT_EQ(f->request, "GetIDN!");
  EXPECT_EQ(f->count, 2);
  f = sim::ParseFault("noise:0A0B", &error);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->noise, "\x0A\x0B");
  // Without "*" the count is -1, which FaultOccurrences shows to mean every occurrence.
  EXPECT_EQ(f->count, -1);
  EXPECT_TRUE(f->request.empty());
  // Covers a missing argument, an argument where none is taken, odd-length hex, a non-number, an
  // unknown kind, a request without "!", and occurrences or counts that are zero, empty, negative
  // or not numbers.
  for (const char* bad : {"cut", "silence:3", "noise:0", "delay:x", "fire", "silence@GetIDN",
                          "silence*x", "silence*0", "silence#0", "silence#x", "silence#",
                          "silence@GetIDN!#-1"}) {
    EXPECT_FALSE(sim::ParseFault(bad, &error)) << bad;
  }
}

TEST(SimText, FaultOccurrences) {
  struct Case {
    const char* text;
    int first, count;
  } cases[] = {
      {"silence@ReadFlash!#2", 2, 1},
      {"silence@SetCommandList!#5*3", 5, 3},
      {"silence*3", 1, 3},
      {"hangup#7", 7, 1},
      {"silence", 1, -1},
  };
  for (const auto& c : cases) {
    std::string error;
    auto f = sim::ParseFault(c.text, &error);
    ASSERT_TRUE(f) << c.text << ": " << error;
    EXPECT_EQ(f->first, c.first) << c.text;
    EXPECT_EQ(f->count, c.count) << c.text;
  }
}

// Which of a row of requests a fault hits: it counts only the requests it
// matches, from its first occurrence on.
TEST_F(SimLink, FaultsHitTheirOccurrencesOfTheirRequest) {
  struct Case {
    const char* fault;
    std::vector<const char*> requests;
    std::vector<bool> fails;
  } cases[] = {
      {"wrong-crc@GetIDN!#2", {"GetIDN!", "GetBatVoltage!", "GetIDN!", "GetIDN!"},
       {false, false, true, false}},
      {"wrong-crc@GetIDN!#2*2", {"GetIDN!", "GetIDN!", "GetBatVoltage!", "GetIDN!", "GetIDN!"},
       {false, true, false, true, false}},
      {"wrong-crc*2", {"GetIDN!", "GetBatVoltage!", "GetIDN!"}, {true, true, false}},
      {"wrong-crc#3", {"GetIDN!", "GetBatVoltage!", "GetIDN!", "GetIDN!"},
       {false, false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    // Clearing first means each case's occurrences count from its own first request, not from the
    // previous case's.
    logger.ClearFaults();
    Fault(c.fault);
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
      EXPECT_EQ(request_exchange(c.requests[i], kLinkBaud, 0) < 0, c.fails[i]) << i;
    }
  }
}

TEST_F(SimLink, TheSensorAnswersOnlyWhileItsBusIsPowered) {
  logger.Set("sensor_idn", "Sensor 7");
  EXPECT_EQ(request_exchange("GetIDN!", kLinkBaud, 0), 21);
  EXPECT_EQ(receive_buffer, "Ostrell60 Datenlogger") << "the logger answers";
  // While sensor_power is "1" the sensor, not the logger, answers GetIDN!, with the 8-byte "Sensor
  // 7" stored above.
  logger.Set("sensor_power", "1");
  EXPECT_EQ(request_exchange("GetIDN!", kLinkBaud, 0), 8);
  EXPECT_EQ(receive_buffer, "Sensor 7") << "the sensor answers";
  logger.Set("sensor_power", "0");
  EXPECT_EQ(request_exchange("GetAddress!", kLinkBaud, 0), kLinkNoSync) << "nobody answers";
}

// Paced, a reply takes at least its time on the line at the baud rate the
// program's side shows: 10 bits a byte; written byte by byte as well.
TEST_F(SimLink, PacedRepliesKeepToTheLineRate) {
  struct Case {
    sim::Pacing pacing;
    int baud;
    std::size_t bytes;
  } cases[] = {{sim::Pacing::line, kLinkBaud, 470},
               {sim::Pacing::line, kReadoutBaud, 11500},
               {sim::Pacing::byte_by_byte, kLinkBaud, 470},
               {sim::Pacing::byte_by_byte, kReadoutBaud, 11500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "baud " << c.baud << ", byte by byte "
                                    << (c.pacing == sim::Pacing::byte_by_byte));
    logger.SetPacing(c.pacing);
    std::string reply(c.bytes, 'r');
    logger.SetHandler("ReadFlash!", [reply](sim::LoggerSim&, std::string_view) { return reply; });
    // The request is sent before the clock starts, so only the reply's time is measured.
    ASSERT_EQ(send_fenbus_message(kPort, c.baud, 0, 0, "ReadFlash!0,1"), kLinkOk);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(receive_fenbus_message(kPort, c.baud, &receive_buffer), static_cast<int>(c.bytes));
    EXPECT_EQ(receive_buffer, reply);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // For 470 bytes at 9600 baud this is (470 + 13) * 10 / 9600 ≈ 0.503 s; for 11500 bytes at
    // 230400 baud (11500 + 13) * 10 / 230400 ≈ 0.500 s.
    double lineTime = (c.bytes + 13) * 10.0 / c.baud;
    // At least 95% of the line time and at most half a second over it, byte by byte or not.
    EXPECT_GE(took, lineTime * 0.95);
    EXPECT_LE(took, lineTime + 0.5);
  }
  logger.Stop();
}

TEST(SimAreas, EveryKeyOnceAndNoTwoAreasAlwaysAnsweringOneRequest) {
  std::set<std::string> keys, always;
  const sim::Areas areas = sim::MakeAreas();
  for (const sim::Area& area : areas.all()) {
    for (const auto& v : area.values) {
      EXPECT_TRUE(keys.insert(v.key).second) << v.key << " in " << area.name;
      // A prefix key is checked with "x" added, because IsKnownKey rejects the bare prefix, as
      // "reply:" below shows.
      EXPECT_TRUE(sim::LoggerSim::IsKnownKey(v.prefix ? v.key + "x" : v.key)) << v.key;
      EXPECT_FALSE(v.meaning.empty()) << v.key;
    }
    // Only handlers of areas whose active flag is false go into always, so two such areas claiming
    // one request fail the test.
    if (area.active) continue;
    for (const auto& [request, handler] : area.handlers) {
      EXPECT_TRUE(always.insert(request).second) << request << " in " << area.name;
      EXPECT_EQ(request.back(), '!') << request;
    }
  }
  EXPECT_FALSE(sim::LoggerSim::IsKnownKey("no_such_key"));
  EXPECT_TRUE(sim::LoggerSim::IsKnownKey("reply:SetTime!")) << "a key of a prefix";
  EXPECT_FALSE(sim::LoggerSim::IsKnownKey("reply:"));
}

TEST(SimText, WordsAndTranscriptLines) {
  EXPECT_EQ(sim::SplitWords(R"(expect value X "a \"b\"\n\xFC" 3)"),
            (std::vector<std::string>{"expect", "value", "X", "a \"b\"\n\xFC", "3"}));
  // The explicit length 11 ends the text in a space, leaving off the "z", so the round trip must
  // keep a trailing space as well as the backslash and the two non-printing bytes.
  sim::Frame f{1.5, 230400, false, std::string("Set\\IDN!\x01\xFC z", 11)};
  auto back = sim::ParseFrameLine(sim::FormatFrame(f));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, f.text);
  EXPECT_EQ(back->baud, 230400);
  EXPECT_FALSE(back->crc_ok);
}

}  // namespace
