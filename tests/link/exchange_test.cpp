// The exchange over an in-memory port: what goes on the line, how every kind
// of reply is judged, the trace, and the state the exchange leaves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/state.h"
#include "link/link.h"
#include "platform/rs232.h"

namespace {

using platform::rs232::MemoryPort;

// The memory port is attached under this number for each test and detached again in TearDown, so
// no real device is ever opened.
constexpr int kPort = 11;

// The tests below compare results by name; the numbers behind the names are
// what link_status holds and must not move.
static_assert(kLinkOk == 0 && kLinkPortFailed == -1 && kLinkNoSync == -4 &&
              kLinkFrameFailed == -5);

// A reply frame as a logger sends it, of any length.
std::string ReplyFrame(std::string_view text, int byte1 = 0, std::uint32_t address = 0) {
  // Lays out the sync byte 0x81, byte 1, the address as three big-endian bytes, four zero bytes,
  // the text length as two big-endian bytes, the text, then the CRC-16 of everything before it,
  // high byte first. A frame is therefore 13 bytes longer than its text: "12345" gives 18 bytes,
  // and cutting it at 14 keeps the 11-byte header and three text bytes.
  std::string f;
  f.push_back(static_cast<char>(0x81));
  f.push_back(static_cast<char>(byte1));
  f.push_back(static_cast<char>(address >> 16));
  f.push_back(static_cast<char>(address >> 8));
  f.push_back(static_cast<char>(address));
  f.append(4, '\0');
  f.push_back(static_cast<char>(text.size() >> 8));
  f.push_back(static_cast<char>(text.size() & 0xFF));
  f.append(text);
  std::uint16_t crc = frame_crc16(f);
  f.push_back(static_cast<char>(crc >> 8));
  f.push_back(static_cast<char>(crc & 0xFF));
  return f;
}

// Turns a built request frame into a string so it can be compared with the bytes the memory port
// recorded.
std::string Bytes(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

class Exchange : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryPort> port = std::make_shared<MemoryPort>();
  // The sentinels 12345 and "stale" show whether an exchange wrote link_status and receive_buffer.
  // Pointing com_port at kPort sends request_exchange to the memory port.
  void SetUp() override {
    platform::rs232::AttachMemoryPort(kPort, port);
    com_port = kPort;
    link_status = 12345;
    receive_buffer = "stale";
    debug_messages = 0;
  }
  // A send alone leaves the port open, so it is closed here before the memory port is detached.
  void TearDown() override {
    CloseCom(kPort);
    platform::rs232::AttachMemoryPort(kPort, nullptr);
    debug_messages = 0;
  }
  // Runs one exchange with the debug switch on; returns the console output.
  std::string TracedExchange(const std::string& request, const std::string& reply, int* result) {
    // The reply is queued before output is captured. The trace is printed only while
    // debug_messages is set, and SetUp and TearDown put it back to 0.
    debug_messages = 1;
    port->ReplyToNextRequest(reply);
    testing::internal::CaptureStdout();
    *result = request_exchange(request, kLinkBaud, 0);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(Exchange, SendWritesTheFrameAtTheCallersBaudAndLeavesThePortOpen) {
  // Both rates go through the same send. The port must take the caller's baud and a 2 s time-out,
  // and stay open for the receive that follows.
  for (int baud : {kLinkBaud, kReadoutBaud}) {
    ASSERT_EQ(send_fenbus_message(kPort, baud, 0, 0, "GetBatVoltage!"), kLinkOk);
    EXPECT_EQ(port->TakeWritten(), Bytes(build_fenbus_frame("GetBatVoltage!", 0, 0)));
    EXPECT_EQ(port->baud(), baud);
    EXPECT_DOUBLE_EQ(port->timeout(), 2.0);
    EXPECT_TRUE(port->is_open());
  }
}

TEST_F(Exchange, SendDropsBytesLeftFromAnEarlierReply) {
  ASSERT_EQ(send_fenbus_message(kPort, kLinkBaud, 0, 0, "GetIDN!"), kLinkOk);
  // A whole frame lies unread in the input when the second send starts. The send must flush it, or
  // the receive below would return "old".
  port->Feed(ReplyFrame("old"));  // never read
  port->ReplyToNextRequest(ReplyFrame("new"));
  ASSERT_EQ(send_fenbus_message(kPort, kLinkBaud, 0, 0, "GetIDN!"), kLinkOk);
  std::string reply;
  // The receive returns the text length, 3 for "new".
  EXPECT_EQ(receive_fenbus_message(kPort, kLinkBaud, &reply), 3);
  EXPECT_EQ(reply, "new");
}

TEST_F(Exchange, OverlongRequestIsRefusedWithNothingWrittenAndNothingTraced) {
  debug_messages = 1;
  testing::internal::CaptureStdout();
  // Seven command bytes plus 81 make 88 text bytes, one more than the 87 that fit a 100-byte
  // frame. The refusal comes before the port is opened and before the trace line is printed.
  EXPECT_LT(send_fenbus_message(kPort, kLinkBaud, 0, 0, "SetIDN!" + std::string(81, 'x')), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(port->opens(), 0);
  EXPECT_EQ(port->TakeWritten(), "");

  ASSERT_EQ(send_fenbus_message(kPort, kLinkBaud, 0, 0, "SetIDN!" + std::string(80, 'x')), kLinkOk);
  // 87 text bytes plus the 13 frame bytes.
  EXPECT_EQ(port->TakeWritten().size(), 100u);
}

// result is the expected return: the text length on success, otherwise a kLink code. text is
// checked only when result is not negative.
struct ReceiveCase {
  const char* name;
  std::string line;  // what the peer sends
  int result;
  std::string text;  // the reply text on success
};

TEST_F(Exchange, ReceiveJudgesEachKindOfReply) {
  // 65535 is the most that the two-byte length field can announce.
  const std::string big(65535, 'D');
  std::string good = ReplyFrame("4.4");
  const ReceiveCase cases[] = {
      {"good reply", good, 3, "4.4"},
      {"noise before sync", std::string("\x00\x55", 2) + good, 3, "4.4"},
      {"silent line", "", kLinkNoSync, ""},
      {"noise only", std::string(300, '\x55'), kLinkNoSync, ""},
      {"cut after the third text byte", ReplyFrame("12345").substr(0, 14), kLinkFrameFailed, ""},
      {"cut inside the header", good.substr(0, 6), kLinkFrameFailed, ""},
      {"one CRC byte only", good.substr(0, good.size() - 1), kLinkFrameFailed, ""},
      {"empty reply", ReplyFrame(""), 0, ""},
      {"largest reply", ReplyFrame(big), 65535, big},
      {"byte 1 and address set by the logger", ReplyFrame("ok", 0x17, 0xABCDEF), 2, "ok"},
      {"high bytes unconverted", ReplyFrame("\xE4\x80\xFF"), 3, "\xE4\x80\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sends first, because the send opens the port that the receive then reads and
    // closes.
    ASSERT_EQ(send_fenbus_message(kPort, kLinkBaud, 0, 0, "GetIDN!"), kLinkOk);
    port->Feed(c.line);
    // Preset so that an empty reply has to clear it.
    std::string reply = "stale";
    EXPECT_EQ(receive_fenbus_message(kPort, kLinkBaud, &reply), c.result);
    if (c.result >= 0) {
      EXPECT_EQ(reply, c.text);
      EXPECT_EQ(reply.c_str()[reply.size()], '\0');
    }
    EXPECT_FALSE(port->is_open()) << "the receive closes the port on every path";
  }
}

TEST_F(Exchange, EveryFlippedBitIsRejected) {
  // A single flipped bit anywhere, in the sync byte, header, length, text or CRC, must end in a
  // negative result. It is caught by the CRC, by the wrong length the frame then announces, or by
  // the lost sync byte.
  const std::string good = ReplyFrame("Ostrell60 IDN", 0, 0x000001);
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = good;
      damaged[i] = static_cast<char>(damaged[i] ^ (1 << bit));
      ASSERT_EQ(send_fenbus_message(kPort, kLinkBaud, 0, 0, "GetIDN!"), kLinkOk);
      port->Feed(damaged);
      std::string reply;
      EXPECT_LT(receive_fenbus_message(kPort, kLinkBaud, &reply), 0)
          << "byte " << i << " bit " << bit;
    }
  }
}

TEST_F(Exchange, HuntDropsAsManyBytesAsTheLineCarriesInItsTimeAndNoMore) {
  for (int baud : {kLinkBaud, kReadoutBaud}) {
    SCOPED_TRACE(baud);
    // The bound is the hunt time at ten bit times per byte. One noise byte short of it, the hunt
    // still reaches the frame and returns 4, the length of "late". At the bound itself it gives up
    // with kLinkNoSync.
    const std::size_t bound = hunt_byte_bound(baud);
    EXPECT_EQ(bound, static_cast<std::size_t>(baud / 10 * kHuntMaxSeconds));
    for (auto [noise, result] : {std::pair{bound - 1, 4}, std::pair{bound, int(kLinkNoSync)}}) {
      ASSERT_EQ(send_fenbus_message(kPort, baud, 0, 0, "GetIDN!"), kLinkOk);
      port->Feed(std::string(noise, '\x00') + ReplyFrame("late"));
      std::string reply;
      EXPECT_EQ(receive_fenbus_message(kPort, baud, &reply), result) << noise << " noise bytes";
      EXPECT_FALSE(port->is_open());
    }
  }
}

TEST_F(Exchange, HangUpEndsTheExchangeAsALinkFailure) {
  ASSERT_EQ(send_fenbus_message(kPort, kLinkBaud, 0, 0, "GetIDN!"), kLinkOk);
  // 12 bytes are the 11-byte header and the first of five text bytes; the hang-up then cuts the
  // frame off.
  port->Feed(ReplyFrame("12345").substr(0, 12));
  port->HangUp();
  std::string reply;
  // A hang-up inside an unfinished frame counts as a failed frame, not as a lost sync.
  EXPECT_EQ(receive_fenbus_message(kPort, kLinkBaud, &reply), kLinkFrameFailed);

  // A port that hung up cannot be opened again until it comes back.
  EXPECT_EQ(request_exchange("GetIDN!", kLinkBaud, 0), kLinkFrameFailed);
  EXPECT_EQ(link_status, kLinkFrameFailed);
}

TEST_F(Exchange, RequestExchangeKeepsTheReplyAndSetsLinkStatus) {
  port->ReplyToNextRequest(ReplyFrame("12.6"));
  // The result is the text length, and receive_buffer keeps the text.
  EXPECT_EQ(request_exchange("GetBatVoltage!", kLinkBaud, 0), 4);
  EXPECT_EQ(receive_buffer, "12.6");
  EXPECT_EQ(link_status, kLinkOk);
  EXPECT_EQ(port->TakeWritten(), Bytes(build_fenbus_frame("GetBatVoltage!", 0, 0)));

  port->ReplyToNextRequest(ReplyFrame(""));
  // An empty reply is a success of length 0, and it clears receive_buffer.
  EXPECT_EQ(request_exchange("GetIDN!", kLinkBaud, 0), 0);
  EXPECT_EQ(receive_buffer, "");
  EXPECT_EQ(link_status, kLinkOk);

  // No reply was queued for this request, so the line stays silent.
  EXPECT_EQ(request_exchange("GetIDN!", kLinkBaud, 0), kLinkNoSync);
  EXPECT_EQ(link_status, kLinkNoSync);
}

TEST_F(Exchange, SendFailureSkipsTheReceive) {
  // One past the highest port number makes the send fail. The exchange then returns
  // kLinkFrameFailed without trying to read.
  com_port = kMaxComPort + 1;
  EXPECT_EQ(request_exchange("GetIDN!", kLinkBaud, 0), kLinkFrameFailed);
  EXPECT_EQ(link_status, kLinkFrameFailed);
}

TEST_F(Exchange, TraceOfAGoodExchange) {
  int result = 0;
  std::string out = TracedExchange("GetBatVoltage!", ReplyFrame("12.6"), &result);
  EXPECT_EQ(result, 4);
  EXPECT_EQ(out, "send: GetBatVoltage!\nReceived 4 Bytes as response! Ok!\n");
}

TEST_F(Exchange, TraceOfFailures) {
  int result = 0;
  EXPECT_EQ(TracedExchange("GetIDN!", "", &result),
            "send: GetIDN!\n"
            "ComPort Timeout while waiting for sync byte 0x81! No Response from Logger!\n");
  std::string bad = ReplyFrame("x");
  // Flips the low bit of the last CRC byte.
  bad.back() = static_cast<char>(bad.back() ^ 1);
  EXPECT_EQ(TracedExchange("GetIDN!", bad, &result),
            "send: GetIDN!\nCRC16 Error! Received wrong CRC16 from Logger!\n");
  // A frame cut after one text byte gets the same CRC message as a wrong CRC.
  EXPECT_EQ(TracedExchange("GetIDN!", ReplyFrame("xyz").substr(0, 12), &result),
            "send: GetIDN!\nCRC16 Error! Received wrong CRC16 from Logger!\n");
}

TEST_F(Exchange, TraceShowsTheRequestAsTyped) {
  // The first case shows that the request is printed as text and never used as a format string.
  // The others show that bytes above 0x7F are turned into their two- or three-byte UTF-8 form.
  struct Case {
    std::string request;  // Windows-1252, as it goes on the line
    std::string line;     // the console's UTF-8
  } cases[] = {
      {"SetIDN!100%d %s", "send: SetIDN!100%d %s\n"},
      {"SetIDN!Pegel Nord \xE4", "send: SetIDN!Pegel Nord \xC3\xA4\n"},
      {"SetIDN!\x80 \xDF", "send: SetIDN!\xE2\x82\xAC \xC3\x9F\n"},
  };
  for (const auto& c : cases) {
    int result = 0;
    std::string out = TracedExchange(c.request, ReplyFrame(""), &result);
    // Only the first trace line, the send line, is compared.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.line);
  }
}

TEST_F(Exchange, TraceNeverShowsSecretsNorReplies) {
  int result = 0;
  std::string shortPin = TracedExchange("SetModemPIN!1", ReplyFrame("secret-reply"), &result);
  std::string longPin = TracedExchange("SetModemPIN!98765432", ReplyFrame("secret-reply"), &result);
  // A one-digit PIN and an eight-digit PIN give identical output, so the mask has a fixed length.
  EXPECT_EQ(shortPin, longPin) << "the mask must not reveal the length";
  EXPECT_EQ(shortPin.find("98765432"), std::string::npos);
  EXPECT_EQ(shortPin.find("secret-reply"), std::string::npos);
  EXPECT_EQ(shortPin.rfind("send: SetModemPIN!", 0), 0u);
  // The other two secret requests keep their name but lose everything after it.
  for (std::string name : {"SetModemPWD!", "SetModemFTPPW!"}) {
    std::string out = TracedExchange(name + "hunter2", ReplyFrame(""), &result);
    EXPECT_EQ(out.find("hunter2"), std::string::npos) << name;
    EXPECT_EQ(out.rfind("send: " + name, 0), 0u) << name;
  }
  // Only those requests are masked.
  EXPECT_EQ(request_trace_text("SetModemAPN!internet"), "SetModemAPN!internet");
}

TEST_F(Exchange, NoTraceWithTheSwitchOff) {
  port->ReplyToNextRequest(ReplyFrame("1"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(request_exchange("GetLoggerType!", kLinkBaud, 0), 1);
  // This second call has no queued reply and fails, and that failure prints nothing either.
  request_exchange("GetLoggerType!", kLinkBaud, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Exchange, ComCheckClosesAPortLeftOpenByASendAlone) {
  ASSERT_EQ(send_fenbus_message(kPort, kLinkBaud, 0, 0, "SwitchOffPower!"), kLinkOk);
  ASSERT_TRUE(port->is_open());
  EXPECT_EQ(ComCheck(kPort), kLinkOk);
  EXPECT_FALSE(port->is_open());
  // The memory port ends at 9600 baud, the rate ComCheck opened it with before closing it again.
  EXPECT_EQ(port->baud(), 9600);
}

}  // namespace
