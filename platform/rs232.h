// The serial port services: COM port numbers mapped to devices, raw 8N1
// lines on POSIX termios, per-byte time-outs, and reads served from a
// user-space buffer so that a byte-at-a-time protocol costs no system call
// per byte.
//
// COM n reaches /dev/ttyS(n-1) unless the mapping file in the working
// directory names another device for it (see kComPortMapFile). A port is
// opened for exclusive use (TIOCEXCL and an flock), so a device held by
// another program fails to open here. A hang-up (adapter unplugged, peer of a
// pseudo-terminal gone) makes every later read, write and status call fail at
// once with kComHungUp instead of waiting for a time-out.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

// Results below 0. Every call returns one of these on failure.
enum ComError : int {
  kComBadPort = -2,          // port number outside 1..kMaxComPort
  kComNotOpen = -3,          // the port is not open
  kComNoDevice = -6,         // the number maps to no device, or it cannot be opened
  kComBadSettings = -7,      // a setting (baud rate, parity, bits) cannot be applied
  kComIoError = -8,          // a read or write failed for another reason
  kComHungUp = -9,           // the line hung up during use
  kComTimeout = -99,         // no byte within the port's time-out
};

inline constexpr int kMaxComPort = 256;
// Lines "COM<n>=<device path>"; blank lines and lines starting with '#' are
// ignored, as are lines that do not parse. The program only reads the file.
inline constexpr const char* kComPortMapFile = "ostrell_comports.txt";

// parity: 0 none, 1 odd, 2 even. deviceName empty: the port number's device.
// Opening an open port closes it first. 0 on success.
int OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity,
                  int dataBits, int stopBits, int inputQueueSize, int outputQueueSize);
// The time-out of every later read and write, in seconds.
int SetComTime(int port, double seconds);
int FlushInQ(int port);
int FlushOutQ(int port);
// Queues one byte for output; 1 when queued.
int ComWrtByte(int port, int byte);
// Bytes still waiting to go out (our queue and the driver's). kComTimeout when
// the queue has not shrunk for the port's time-out.
int GetOutQLen(int port);
// The next byte (0..255), kComTimeout when none arrives within the time-out.
int ComRdByte(int port);
// 0 while the port is open and usable, negative otherwise.
int GetComStat(int port);
int CloseCom(int port);

namespace platform::rs232 {

// The device that a COM number reaches: the mapping file's entry, else the
// conventional device. Nothing for a number outside 1..kMaxComPort.
std::optional<std::string> DeviceForPort(int port, const std::string& mapFile = kComPortMapFile);
// The entry for a port number in a mapping file's text, if any (the last one wins).
std::optional<std::string> ParsePortMap(std::string_view fileText, int port);

// A port in memory for unit tests and fuzzing, attached to a COM number in
// place of a device. Reads never wait: a read finding no byte times out at once.
class MemoryPort {
 public:
  // Bytes the peer sends now.
  void Feed(std::string_view bytes);
  // Bytes the peer sends in answer to the next output that drains (after a
  // request has been written), as a logger answers a request.
  void ReplyToNextRequest(std::string bytes);
  // What the program has written so far; cleared by the call.
  std::string TakeWritten();
  // From now on every call on the port fails as a hung-up line.
  void HangUp();
  // The last time-out the program set, and the last baud rate it opened with.
  double timeout() const;
  long baud() const;
  bool is_open() const;
  // How many times the port was opened and closed.
  int opens() const;
  int closes() const;

 private:
  friend struct MemoryPortAccess;
  mutable std::mutex mu_;
  std::string input_;
  std::size_t read_pos_ = 0;
  std::optional<std::string> pending_reply_;
  std::string written_;
  bool hung_up_ = false;
  bool open_ = false;
  double timeout_ = 0;
  long baud_ = 0;
  int opens_ = 0, closes_ = 0;
};

// Attaches (or with nullptr detaches) a memory port to a COM number.
void AttachMemoryPort(int port, std::shared_ptr<MemoryPort> memoryPort);

}  // namespace platform::rs232
