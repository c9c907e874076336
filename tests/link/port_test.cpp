// The serial services on pseudo-terminals, the COM port mapping, and the port
// check's popup.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <sys/file.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "link/link.h"
#include "platform/keep_alive.h"
#include "platform/rs232.h"
#include "tests/support/stuck_fifo.h"
#include "tests/support/work_dir.h"
#include "tests/support/app_fixture.h"

namespace fs = std::filesystem;
using platform::W;

namespace {

// The far end of a line: a pseudo-terminal master.
struct Pty {
  // Stays -1 when posix_openpt, grantpt or unlockpt fails. slave then stays empty, and the
  // fixtures stop in SetUp.
  int master = -1;
  std::string slave;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    // The slave's path goes into the port mapping file as the COM device.
    slave = ptsname(master);
  }
  ~Pty() { Close(); }
  // Closing the master hangs up the slave, which the hang-up tests rely on.
  void Close() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  void Send(std::string_view bytes) const {
    // A short write fails the test instead of leaving bytes unsent.
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string Receive(std::size_t count) const {
    std::string got;
    while (got.size() < count) {
      pollfd pfd{master, POLLIN, 0};
      // Each wait gives up after 2 s of silence, so the call returns what came instead of blocking
      // when fewer than count bytes arrive.
      if (::poll(&pfd, 1, 2000) <= 0) break;
      char buf[4096];
      // Reads no more than is still missing, so bytes after count stay in the master.
      ssize_t n = ::read(master, buf, std::min(sizeof buf, count - got.size()));
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }
  speed_t Speed() const {
    termios t{};
    // Master and slave share one terminal setting, so this shows the speed the port code set on
    // the slave.
    tcgetattr(master, &t);
    return cfgetospeed(&t);
  }
};


// No parity, 8 data bits, 1 stop bit and 512-byte queues at the given baud. The result is 0 or a
// kCom code.
int Open(int port, long baud = 9600) { return OpenComConfig(port, "", baud, 0, 8, 1, 512, 512); }

struct MapCase {
  const char* name;
  const char* file;
  int port;
  const char* device;  // nullptr: no entry
};

TEST(PortMap, FileEntries) {
  // These cases fix the rules. The COM prefix matches in any case; spaces and a trailing CR are
  // trimmed; # lines and blank lines are skipped; the last entry for a number wins; a leading zero
  // is read. A sign, a missing = or an empty path gives no entry, and spaces inside a path stay.
  const MapCase cases[] = {
      {"plain", "COM3=/dev/pts/7\n", 3, "/dev/pts/7"},
      {"other number", "COM3=/dev/pts/7\n", 30, nullptr},
      {"spaces, CRLF, lower case", "  com12 = /dev/ttyUSB0 \r\n", 12, "/dev/ttyUSB0"},
      {"comment and blank lines", "# COM3=/dev/no\n\nCOM3=/dev/yes", 3, "/dev/yes"},
      {"last entry wins", "COM2=/dev/a\nCOM2=/dev/b\n", 2, "/dev/b"},
      {"leading zero", "COM07=/dev/x\n", 7, "/dev/x"},
      {"no equals sign", "COM3 /dev/pts/7\n", 3, nullptr},
      {"empty path", "COM3=\n", 3, nullptr},
      {"sign in number", "COM-3=/dev/x\nCOM+3=/dev/y\n", 3, nullptr},
      {"path with spaces kept", "COM4=/dev/serial/by-id/usb-My Adapter\n", 4,
       "/dev/serial/by-id/usb-My Adapter"},
      {"not a COM line", "PORT3=/dev/x\n", 3, nullptr},
  };
  for (const auto& c : cases) {
    auto got = platform::rs232::ParsePortMap(c.file, c.port);
    if (c.device) {
      EXPECT_EQ(got.value_or("<none>"), c.device) << c.name;
    } else {
      // Any value that was wrongly found is printed.
      EXPECT_FALSE(got.has_value()) << c.name << ": " << got.value_or("");
    }
  }
}

TEST(PortMap, DefaultsAndRange) {
  testsupport::WorkDir dir;
  // With no mapping file, COMn falls back to /dev/ttyS(n-1), for n from 1 to 256.
  EXPECT_EQ(platform::rs232::DeviceForPort(1).value_or(""), "/dev/ttyS0");
  EXPECT_EQ(platform::rs232::DeviceForPort(256).value_or(""), "/dev/ttyS255");
  EXPECT_FALSE(platform::rs232::DeviceForPort(0).has_value());
  EXPECT_FALSE(platform::rs232::DeviceForPort(257).has_value());
  // A mapping entry overrides the default only for its own number.
  dir.Write(kComPortMapFile, "COM1=/dev/pts/9\n");
  EXPECT_EQ(platform::rs232::DeviceForPort(1).value_or(""), "/dev/pts/9");
  EXPECT_EQ(platform::rs232::DeviceForPort(2).value_or(""), "/dev/ttyS1");
  // Numbers outside 1..256 fail with kComBadPort.
  EXPECT_EQ(Open(0), kComBadPort);
  EXPECT_EQ(Open(257), kComBadPort);
  // Closing or querying a port that was never opened gives an error, not success.
  EXPECT_EQ(CloseCom(5), kComNotOpen);
  EXPECT_LT(GetComStat(5), 0);
}

// What stands under the mapping file's name decides whether it is read: only
// a plain file of at most 64 KiB is, and nothing else may hold the port
// operation (a FIFO would block an ordinary open for good).
struct MapFileCase {
  const char* name;
  std::function<void(const fs::path&)> make;  // nothing: a FIFO no one writes to
  const char* device;
};

// Names the case in gtest output instead of dumping its members.
void PrintTo(const MapFileCase& c, std::ostream* os) { *os << c.name; }

class MapFileKind : public ::testing::TestWithParam<MapFileCase> {};

TEST_P(MapFileKind, OnlyAPlainFileOfTheBoundIsRead) {
  testsupport::WorkDir dir;
  const fs::path path = dir.path() / kComPortMapFile;
  // Optional, so that the FIFO is made only in the FIFO case.
  std::optional<testsupport::StuckFifo> fifo;
  if (GetParam().make) {
    GetParam().make(path);
  } else {
    fifo.emplace(path.string());
    ASSERT_TRUE(fifo->made());
  }
  // Every refused kind of file leaves COM1 on its default device.
  EXPECT_EQ(platform::rs232::DeviceForPort(1).value_or(""), GetParam().device);
  if (fifo) {
    EXPECT_FALSE(fifo->Released()) << "the port waited in open() for a writer";
  }
}

void MapFileOf(const fs::path& p, std::uintmax_t size) {
  std::ofstream(p, std::ios::binary) << "COM1=/dev/pts/9\n";
  // The entry sits at the start, so the size alone decides between exactly 64 KiB and one byte
  // more.
  fs::resize_file(p, size);  // sparse: zero bytes after the entry
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapFileKind,
    ::testing::Values(
        MapFileCase{"PlainFileOf64KiB", [](const fs::path& p) { MapFileOf(p, 64 * 1024); },
                    "/dev/pts/9"},
        MapFileCase{"OneByteLarger", [](const fs::path& p) { MapFileOf(p, 64 * 1024 + 1); },
                    "/dev/ttyS0"},
        MapFileCase{"Fifo", nullptr, "/dev/ttyS0"},
        MapFileCase{"Device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
                    "/dev/ttyS0"},
        MapFileCase{"Folder", [](const fs::path& p) { fs::create_directory(p); }, "/dev/ttyS0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PortMap, OnlyTerminalDevicesAreOpened) {
  testsupport::WorkDir dir;
  std::ofstream(dir.path() / "plain-file") << "keep me";
  // None of these is a terminal. /dev/null is a character device, the plain file exists, and the
  // third path does not exist.
  dir.Write(kComPortMapFile, "COM1=/dev/null\nCOM2=" + (dir.path() / "plain-file").string() +
          "\nCOM3=/dev/ostrell-no-such-device\n");
  for (int port : {1, 2, 3}) EXPECT_EQ(Open(port), kComNoDevice) << "COM" << port;
  // The open must neither write to nor truncate the plain file.
  std::ifstream in(dir.path() / "plain-file");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "keep me");
}

class PtyPort : public ::testing::Test {
 protected:
  testsupport::WorkDir dir;
  Pty pty;
  void SetUp() override {
    ASSERT_FALSE(pty.slave.empty());
    // COM4 and COM5 name the same slave, so a second open of one device can be tried under another
    // number.
    dir.Write(kComPortMapFile, "COM4=" + pty.slave + "\nCOM5=" + pty.slave + "\n");
  }
  void TearDown() override {
    // Closing a port that is not open only returns kComNotOpen, so both are closed whatever the
    // test opened.
    CloseCom(4);
    CloseCom(5);
  }
};

TEST_F(PtyPort, BaudRateIsReallySet) {
  ASSERT_EQ(Open(4, 230400), 0);
  EXPECT_EQ(pty.Speed(), B230400);
  // Reopening an open port applies the new speed instead of failing.
  ASSERT_EQ(Open(4, 9600), 0);  // reopening an open port
  EXPECT_EQ(pty.Speed(), B9600);
  // 12345 is not a rate the terminal offers, so the settings are refused.
  EXPECT_EQ(Open(4, 12345), kComBadSettings);
}

TEST_F(PtyPort, RawLineCarriesEveryByteUnchanged) {
  ASSERT_EQ(Open(4), 0);
  ASSERT_EQ(SetComTime(4, 2.0), 0);
  std::string all;
  // All 256 byte values, control characters included, must pass both ways without any translation.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  pty.Send(all);
  std::string got;
  for (int i = 0; i < 256; ++i) {
    int b = ComRdByte(4);
    ASSERT_GE(b, 0) << "byte " << i;
    got.push_back(static_cast<char>(b));
  }
  EXPECT_EQ(got, all);

  for (char c : all) ASSERT_EQ(ComWrtByte(4, static_cast<unsigned char>(c)), 1);
  // Spins until the port reports an empty output queue, so the far end can read every byte.
  while (GetOutQLen(4) > 0) {
  }
  EXPECT_EQ(pty.Receive(256), all);
}

TEST_F(PtyPort, LongStreamArrivesInOrderAcrossBufferRefills) {
  // 1000-byte queues against 20000 bytes make the port refill its input buffer many times.
  ASSERT_EQ(OpenComConfig(4, "", 230400, 0, 8, 1, 1000, 1000), 0);
  SetComTime(4, 2.0);
  std::string data;
  // The pattern repeats only every 251 bytes, so a dropped or repeated byte shifts the sequence
  // and shows up.
  for (int i = 0; i < 20000; ++i) data.push_back(static_cast<char>((i * 7) % 251));
  // The writer runs alongside, because the master may not hold all 20000 bytes until they are
  // read.
  std::thread writer([&] { pty.Send(data); });
  std::string got;
  for (std::size_t i = 0; i < data.size(); ++i) {
    int b = ComRdByte(4);
    if (b < 0) break;
    got.push_back(static_cast<char>(b));
  }
  writer.join();
  EXPECT_EQ(got, data);
}

TEST_F(PtyPort, FlushInQDropsWhatArrivedBefore) {
  ASSERT_EQ(Open(4), 0);
  SetComTime(4, 2.0);
  pty.Send("old");
  // This read may pull the rest of "old" into the port's own buffer. The flush must drop those
  // bytes as well as anything still in the terminal.
  ASSERT_EQ(ComRdByte(4), 'o');  // the rest sits in the buffer
  // Gives the rest of "old" time to arrive before the flush.
  usleep(20000);
  ASSERT_EQ(FlushInQ(4), 0);
  pty.Send("N");
  EXPECT_EQ(ComRdByte(4), 'N');
}

TEST_F(PtyPort, SilentLineTimesOut) {
  ASSERT_EQ(Open(4), 0);
  SetComTime(4, 0.2);
  // A time-out is not a port error: the status stays 0.
  EXPECT_EQ(ComRdByte(4), kComTimeout);
  EXPECT_EQ(GetComStat(4), 0);
}

TEST_F(PtyPort, SecondOpenOfTheSameDeviceFails) {
  ASSERT_EQ(Open(4), 0);
  // The device is held once per device, not once per COM number.
  EXPECT_EQ(Open(5), kComBusy);
  EXPECT_LT(GetComStat(5), 0);
  CloseCom(4);
  EXPECT_EQ(Open(5), 0) << "closing releases the device";
}

TEST_F(PtyPort, HangUpFailsAtOnceNotAfterTheTimeOut) {
  ASSERT_EQ(Open(4), 0);
  // With a 30 s time-out, a hang-up noticed only by waiting would take that long.
  SetComTime(4, 30.0);
  pty.Send("ab");
  ASSERT_EQ(ComRdByte(4), 'a');
  pty.Close();
  EXPECT_EQ(ComRdByte(4), 'b') << "bytes already received are still delivered";
  // Once the buffered bytes are gone, the read reports the hang-up. From then on the status and
  // the writes report it too.
  EXPECT_EQ(ComRdByte(4), kComHungUp);
  EXPECT_EQ(GetComStat(4), kComHungUp);
  EXPECT_EQ(ComWrtByte(4, 0x81), kComHungUp);
}

TEST_F(PtyPort, ExchangeOverAPseudoTerminal) {
  // The send writes the request and leaves the port open for the receive.
  ASSERT_EQ(send_fenbus_message(4, kLinkBaud, 0, 0, "GetIDN!"), kLinkOk);
  auto frame = build_fenbus_frame("GetIDN!", 0, 0);
  EXPECT_EQ(pty.Receive(frame.size()), std::string(frame.begin(), frame.end()));
  // The sync byte is followed by nine zero bytes: byte 1, the address, the four zero bytes and the
  // length's high byte. Then come length 2 and the text, giving 15 bytes once the CRC is added.
  std::string reply = "\x81" + std::string(9, '\0') + "\x02" + "ok";
  std::uint16_t crc = frame_crc16(reply);
  reply.push_back(static_cast<char>(crc >> 8));
  reply.push_back(static_cast<char>(crc & 0xFF));
  pty.Send(reply);
  std::string text;
  EXPECT_EQ(receive_fenbus_message(4, kLinkBaud, &text), 2);
  EXPECT_EQ(text, "ok");
  // The receive closed the port.
  EXPECT_EQ(GetComStat(4), kComNotOpen);
}

// Another device's traffic on the line: `bytes` noise bytes every `interval`
// seconds, from a thread, until stopped.
class Chatter {
 public:
  Chatter(int master, std::size_t bytes, double interval)
      : thread_([this, master, bytes, interval] {
          // Non-blocking, so a full terminal buffer drops the noise instead of blocking the thread
          // and holding up the destructor's join.
          fcntl(master, F_SETFL, O_NONBLOCK);
          // 0x55 is never the sync byte 0x81.
          const std::string noise(bytes, '\x55');
          std::unique_lock lock(mu_);
          // wait_for returns false when the interval passes without stop_, which sends one more
          // burst. It returns true once stop_ is set.
          while (!cv_.wait_for(lock, std::chrono::duration<double>(interval),
                               [this] { return stop_; })) {
            (void)::write(master, noise.data(), noise.size());
          }
        }) {}
  ~Chatter() {
    {
      // stop_ is set under the lock so the waiting thread sees it and leaves its loop before the
      // join.
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;
  std::thread thread_;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct NoiseCase {
  const char* name;
  std::size_t bytes;
  double interval;
  double atLeast, atMost;  // seconds until the hunt gives up
};

void PrintTo(const NoiseCase& c, std::ostream* os) { *os << c.name; }

class NoisyLine : public PtyPort, public ::testing::WithParamInterface<NoiseCase> {};

// The hunt ends in its time, however the noise comes: fast chatter at the
// byte bound, single bytes dripping in just before every byte time-out at
// the time bound.
TEST_P(NoisyLine, HuntForTheSyncByteEndsWithinItsBound) {
  const NoiseCase& c = GetParam();
  ASSERT_EQ(send_fenbus_message(4, kLinkBaud, 0, 0, "GetIDN!"), kLinkOk);
  // The noise starts after the send, so it arrives while the receive hunts for 0x81.
  Chatter chatter(pty.master, c.bytes, c.interval);
  auto start = std::chrono::steady_clock::now();
  std::string text;
  EXPECT_EQ(receive_fenbus_message(4, kLinkBaud, &text), kLinkNoSync);
  double took = SecondsSince(start);
  EXPECT_GE(took, c.atLeast);
  EXPECT_LE(took, c.atMost);
  EXPECT_EQ(GetComStat(4), kComNotOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Noise, NoisyLine,
    ::testing::Values(NoiseCase{"Chatter", 64, 0.005, 0.0, kHuntMaxSeconds - 1},
                      NoiseCase{"DripEveryTenth", 1, 0.1, kHuntMaxSeconds - 0.2,
                                kHuntMaxSeconds + 0.5},
                      NoiseCase{"DripJustInsideTheByteTimeOut", 1, 1.9, kHuntMaxSeconds - 0.2,
                                kHuntMaxSeconds + 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply announced long and trickled in ends at its frame deadline: twice
// its line time plus one byte time-out, not after every byte's time-out.
TEST_F(PtyPort, TricklingReplyEndsAtItsDeadline) {
  ASSERT_EQ(send_fenbus_message(4, kLinkBaud, 0, 0, "GetIDN!"), kLinkOk);
  constexpr std::size_t kLength = 200;
  // 13 frame bytes around the 200 text bytes, ten bit times each, doubled, plus one byte time-out.
  const double deadline = 2 * (13 + kLength) * 10.0 / kLinkBaud + kByteTimeout;
  // The sync byte and eight zero bytes; the length follows, so the 11-byte header announces 200
  // text bytes.
  std::string header = "\x81" + std::string(8, '\0');
  header.push_back(static_cast<char>(kLength >> 8));
  header.push_back(static_cast<char>(kLength & 0xFF));
  pty.Send(header);
  // One byte every 0.5 s, inside the byte time-out, so only the frame deadline ends the read.
  Chatter trickle(pty.master, 1, 0.5);
  auto start = std::chrono::steady_clock::now();
  std::string text;
  EXPECT_EQ(receive_fenbus_message(4, kLinkBaud, &text), kLinkFrameFailed);
  double took = SecondsSince(start);
  EXPECT_GE(took, deadline - 0.6);
  EXPECT_LE(took, deadline + 0.5);
  EXPECT_EQ(GetComStat(4), kComNotOpen);
}

// The far end writing a byte string in pieces, each after its gap, from a
// thread; `finished` is when the last piece went out.
struct Piece {
  int gap_us;
  std::size_t bytes;
};

// count one-byte pieces, each sent after gap_us microseconds.
std::vector<Piece> Drip(std::size_t count, int gap_us) {
  return std::vector<Piece>(count, Piece{gap_us, 1});
}

class PieceWriter {
 public:
  PieceWriter(int master, std::string data, std::vector<Piece> pieces)
      : thread_([this, master, data = std::move(data), pieces = std::move(pieces)] {
          std::size_t at = 0;
          for (const Piece& piece : pieces) {
            std::this_thread::sleep_for(std::chrono::microseconds(piece.gap_us));
            // A piece may ask for more bytes than are left; it is cut to the rest.
            std::size_t n = std::min(piece.bytes, data.size() - at);
            // A short write ends the thread early, with finished_ still at its zero value.
            if (::write(master, data.data() + at, n) != static_cast<ssize_t>(n)) return;
            at += n;
          }
          // Join reads this only after the thread has been joined, and the join orders this write
          // before that read.
          finished_ = std::chrono::steady_clock::now();
        }) {}
  ~PieceWriter() { Join(); }
  std::chrono::steady_clock::time_point Join() {
    if (thread_.joinable()) thread_.join();
    return finished_;
  }

 private:
  std::chrono::steady_clock::time_point finished_{};
  std::thread thread_;
};

// Byte i is i * 7 mod 251, so the order of any run of bytes can be checked.
std::string Numbered(std::size_t count) {
  std::string data;
  for (std::size_t i = 0; i < count; ++i) data.push_back(static_cast<char>(i * 7 % 251));
  return data;
}

struct ArrivalCase {
  const char* name;
  long baud;
  std::vector<Piece> pieces;
  bool firstByteAlone;  // one byte read on its own first, the next ones left in the port's buffer
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class CountedRead : public PtyPort, public ::testing::WithParamInterface<ArrivalCase> {};

// However the bytes of a count come, they are read whole and in order, the
// read ends with the last of them, and what follows stays for the next read.
TEST_P(CountedRead, AssemblesTheCountAndEndsWithItsLastByte) {
  const ArrivalCase& c = GetParam();
  std::size_t sent = 0;
  for (const Piece& piece : c.pieces) sent += piece.bytes;
  constexpr std::size_t kFollowing = 3;
  // The last three bytes sent are not part of the count and must stay for ComRdByte afterwards:
  // 403 bytes sent give a count of 400.
  const std::size_t count = sent - kFollowing;
  const std::string data = Numbered(sent);
  ASSERT_EQ(Open(4, c.baud), 0);
  SetComTime(4, 2.0);

  PieceWriter writer(pty.master, data, c.pieces);
  std::string got(count, '\0');
  std::size_t at = 0;
  // A 5 s deadline that no case should reach.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  if (c.firstByteAlone) {
    // Reading one byte alone leaves the next ones in the port's buffer, which ReadBytesBefore must
    // use up before it reads the terminal.
    int b = ComRdByte(4);
    ASSERT_GE(b, 0);
    got[at++] = static_cast<char>(b);
  }
  EXPECT_EQ(platform::rs232::ReadBytesBefore(
                4, reinterpret_cast<unsigned char*>(got.data() + at), count - at, deadline),
            static_cast<int>(count - at));
  auto ended = std::chrono::steady_clock::now();
  EXPECT_EQ(got, data.substr(0, count));
  for (std::size_t i = count; i < sent; ++i) {
    EXPECT_EQ(ComRdByte(4), static_cast<unsigned char>(data[i])) << "byte " << i;
  }
  auto lastSent = writer.Join();
  // The read must end with its last byte, within 0.1 s of the last write, not after a time-out.
  EXPECT_LT(std::chrono::duration<double>(ended - lastSent).count(), 0.1);
}

// 43 us is about one byte time at 230400 baud (10 / 230400 s). 3000 us is about three byte times
// at 9600 baud.
INSTANTIATE_TEST_SUITE_P(
    Arrivals, CountedRead,
    ::testing::Values(
        ArrivalCase{"AtOnce", 230400, {{0, 403}}, false},
        ArrivalCase{"ByteByByteAtTheLineRate", 230400, Drip(403, 43), false},
        ArrivalCase{"BurstsAfterLongPauses", 230400,
                    {{0, 1}, {20000, 150}, {8000, 2}, {30000, 250}}, false},
        ArrivalCase{"DripSlowerThanTheLine", 9600, Drip(60, 3000), false},
        ArrivalCase{"FirstByteReadAloneTheRestLater", 230400,
                    {{0, 40}, {10000, 1}, {10000, 300}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoundCase {
  const char* name;
  std::vector<Piece> pieces;
  double timeout;         // the port's, per byte
  double deadline;        // seconds from the read's start
  double endsAt, within;  // the read fails at endsAt seconds, give or take `within`
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class CountedReadBound : public PtyPort, public ::testing::WithParamInterface<BoundCase> {};

// Pausing for bytes to come never carries a read past the port's time-out or
// the caller's deadline.
TEST_P(CountedReadBound, FailsWhenItsBoundIsReached) {
  const BoundCase& c = GetParam();
  ASSERT_EQ(Open(4, 230400), 0);
  SetComTime(4, c.timeout);
  auto start = std::chrono::steady_clock::now();
  // The writer starts together with the clock, so the deadline counts from the same moment.
  PieceWriter writer(pty.master, Numbered(1000), c.pieces);
  unsigned char into[1000];
  EXPECT_EQ(platform::rs232::ReadBytesBefore(
                4, into, sizeof into,
                start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(c.deadline))),
            kComTimeout);
  EXPECT_NEAR(SecondsSince(start), c.endsAt, c.within);
}

// In the first case 50 bytes are followed by silence, so the 0.3 s byte time-out ends the read at
// about 0.3 s despite the 5 s deadline. In the second, a byte every 50 ms keeps the byte time-out
// from firing. The 0.5 s deadline then ends the read before the 12 bytes are through at 0.6 s.
INSTANTIATE_TEST_SUITE_P(
    Bounds, CountedReadBound,
    ::testing::Values(BoundCase{"SilentAfterSomeBytes", {{0, 50}}, 0.3, 5.0, 0.3, 0.05},
                      BoundCase{"DripNeverLetsAByteTimeOut", Drip(12, 50000), 0.3, 0.5, 0.5,
                                0.05}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PtyPort, SendToAPortTakenAfterThePortCheckIsAPortFailure) {
  // The check opens and closes COM4, so the port is free when the other program takes it.
  ASSERT_EQ(ComCheck(4), kLinkOk);
  int other = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  // An exclusive flock on the device stands for another program. The exchange's open must respect
  // it and fail.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);  // another program's lock
  com_port = 4;
  EXPECT_EQ(request_exchange("GetIDN!", kLinkBaud, 0), kLinkPortFailed);
  EXPECT_EQ(link_status, kLinkPortFailed);
  ::close(other);
  // Once the lock is gone, the same port opens again.
  EXPECT_EQ(send_fenbus_message(4, kLinkBaud, 0, 0, "GetIDN!"), kLinkOk);
}

// A request whose reply is never read must still reach the logger when the
// next operation opens the port at once: an open that flushed the output
// lost such a frame now and then, so it is tried many times.
TEST_F(PtyPort, ReopeningKeepsOutputAlreadyWritten) {
  // SwitchOffPower! has 15 bytes, so each frame has 28 bytes and 100 sends write 2800 bytes.
  auto frame = build_fenbus_frame("SwitchOffPower!", 0, 0);
  constexpr int kTimes = 100;
  std::string expected;
  for (int i = 0; i < kTimes; ++i) {
    // Each send opens the port again while the previous send left it open.
    ASSERT_EQ(send_fenbus_message(4, kLinkBaud, 0, 0, "SwitchOffPower!"), kLinkOk);
    expected.append(frame.begin(), frame.end());
  }
  CloseCom(4);
  // Only the count is compared; one lost frame would leave it 28 bytes short.
  EXPECT_EQ(pty.Receive(expected.size()).size(), expected.size());
}

std::atomic<int> g_keepAliveCalls{0};
// Written by the keep-alive hook. g_lastKeepAlive at 0 means no call yet, and g_longestGap holds
// steady_clock ticks.
std::atomic<std::int64_t> g_lastKeepAlive{0}, g_longestGap{0};

void CountKeepAlive() {
  auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  auto last = g_lastKeepAlive.exchange(now);
  // The first call has no earlier call to measure a gap from.
  if (last != 0) g_longestGap = std::max<std::int64_t>(g_longestGap, now - last);
  ++g_keepAliveCalls;
}

class KeepAlive : public PtyPort {
 protected:
  void SetUp() override {
    PtyPort::SetUp();
    // Reset before the hook goes in, so one test's counts never carry into the next.
    g_keepAliveCalls = 0;
    g_lastKeepAlive = 0;
    g_longestGap = 0;
    platform::SetKeepAliveHook(CountKeepAlive);
  }
  void TearDown() override {
    platform::SetKeepAliveHook(nullptr);
    PtyPort::TearDown();
  }
  double LongestGap() const {
    // Turns the tick count back into seconds.
    return std::chrono::duration<double>(std::chrono::steady_clock::duration(g_longestGap))
        .count();
  }
};

TEST_F(KeepAlive, AWaitForBytesKeepsTheWindowAliveAndABufferedByteDoesNot) {
  ASSERT_EQ(Open(4), 0);
  SetComTime(4, 0.4);
  EXPECT_EQ(ComRdByte(4), kComTimeout);
  // At least 8 calls in a 0.4 s wait, with no gap of 0.1 s, show that the hook runs all through
  // the wait.
  EXPECT_GE(g_keepAliveCalls, 8);
  EXPECT_LT(LongestGap(), 0.1);

  pty.Send(std::string(1000, 'x'));
  ASSERT_EQ(ComRdByte(4), 'x');  // may wait for the first
  // Counting starts after the first read, which may have had to wait.
  g_keepAliveCalls = 0;
  for (int i = 1; i < 1000; ++i) ASSERT_EQ(ComRdByte(4), 'x');
  // Bytes already in the buffer are returned without a call to the hook.
  EXPECT_EQ(g_keepAliveCalls, 0);
}

TEST_F(KeepAlive, AWaitForRoomToWriteKeepsTheWindowAlive) {
  // The far end reads nothing: the writes fill the terminal's buffers, and
  // the send waits for room until the port's time-out.
  ASSERT_EQ(Open(4), 0);
  SetComTime(4, 0.4);
  int r = 1;
  // The 1 << 20 cap only keeps the loop finite should the buffers never fill.
  for (int i = 0; i < 1 << 20 && r == 1; ++i) r = ComWrtByte(4, 'y');
  EXPECT_EQ(r, kComTimeout);
  EXPECT_GE(g_keepAliveCalls, 8);
  EXPECT_LT(LongestGap(), 0.1);
}

// Bytes that drip in one by one keep a counted read pausing between its
// reads; the window paints meanwhile as in any other wait.
TEST_F(KeepAlive, ACountedReadOfDrippingBytesKeepsTheWindowAlive) {
  ASSERT_EQ(Open(4, 9600), 0);
  SetComTime(4, 2.0);
  // 150 bytes 2 ms apart take at least 0.3 s, and the hook must keep running all that time.
  PieceWriter writer(pty.master, Numbered(150), Drip(150, 2000));
  unsigned char into[150];
  EXPECT_EQ(platform::rs232::ReadBytesBefore(
                4, into, sizeof into, std::chrono::steady_clock::now() + std::chrono::seconds(5)),
            150);
  EXPECT_GE(g_keepAliveCalls, 5);
  EXPECT_LT(LongestGap(), 0.1);
}

TEST_F(PtyPort, LoggerUnpluggedDuringTheReplyEndsTheExchange) {
  ASSERT_EQ(send_fenbus_message(4, kLinkBaud, 0, 0, "GetIDN!"), kLinkOk);
  // Drains the 20-byte GetIDN! request.
  pty.Receive(20);
  pty.Send("\x81");
  pty.Close();
  std::string text;
  // Whether the sync byte survives the hang-up is the kernel's affair.
  EXPECT_LT(receive_fenbus_message(4, kLinkBaud, &text), 0);
  // The failed receive closed the port.
  EXPECT_EQ(GetComStat(4), kComNotOpen);
}

// The port check's popup, through the application's front end.
class PortCheck : public testsupport::AppFixture {
 protected:
  testsupport::WorkDir dir;
  Pty pty;
  void SetUp() override {
    ASSERT_FALSE(pty.slave.empty());
    // COM6 maps to a path that does not exist, so it fails for another reason than a busy COM5.
    dir.Write(kComPortMapFile, "COM4=" + pty.slave + "\nCOM5=" + pty.slave + "\nCOM6=/dev/ostrell-none\n");
  }
  void TearDown() override {
    CloseCom(4);
    CloseCom(5);
    AppFixture::TearDown();
  }
};

TEST_F(PortCheck, OpenablePortPassesAndIsClosedAgain) {
  StartApp(0);
  EXPECT_EQ(ComCheck(4), kLinkOk);
  EXPECT_EQ(GetComStat(4), kComNotOpen);
  EXPECT_TRUE(front->Popups().empty());
}

TEST_F(PortCheck, PortInUseShowsThePopupInTheCurrentLanguage) {
  const std::string german = std::string(W("Zugriff auf ComPort nicht möglich!\n\nBitte prüfen, ob die Portnummer korrekt ist!\n"
        "Bitte prüfen, ob eine andere Anwendung den ComPort blockiert!").view());
  const std::string english =
      "No access to specified comport!\n\nPlease check if specified comport is correct!\n"
      "Please check if comport is blocked by other programs!";
  struct Case {
    int language;
    int port;
    const char* title;
    std::string text;
  } cases[] = {{0, 5, "Achtung", german}, {1, 5, "Error!", english}, {0, 6, "Achtung", german}};
  for (const auto& c : cases) {
    StartApp(c.language);
    ASSERT_EQ(Open(4), 0);  // another user holds the device
    EXPECT_EQ(ComCheck(c.port), kLinkPortFailed);
    auto popups = front->Popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].kind, platform::ui::PopupRecord::Message);
    EXPECT_EQ(popups[0].title, c.title);
    EXPECT_EQ(popups[0].text, c.text);
    CloseCom(4);
    AppFixture::TearDown();
  }
}

TEST_F(PortCheck, NoPopupForALanguageOutsideTheTwo) {
  StartApp(0);
  // A language number other than 0 and 1, set after the start, keeps the failed check silent.
  language = 3;
  EXPECT_EQ(ComCheck(6), kLinkPortFailed);
  EXPECT_TRUE(front->Popups().empty());
}

TEST_F(PortCheck, PortCheckTakesTheSelectedNumber) {
  StartApp(1);
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, 6);
  // port_check reads the number selected in the main panel into com_port and sets link_status from
  // the check.
  EXPECT_FALSE(port_check());
  EXPECT_EQ(com_port, 6);
  EXPECT_EQ(link_status, kLinkPortFailed);
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, 4);
  EXPECT_TRUE(port_check());
  EXPECT_EQ(com_port, 4);
  EXPECT_EQ(link_status, kLinkOk);
  // Only the failed check showed a popup.
  EXPECT_EQ(front->Popups().size(), 1u);
}

}  // namespace
