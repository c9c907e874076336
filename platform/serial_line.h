// A transport's table of operations: one open serial line, as the serial
// services (platform/rs232.cpp) drive it. The services own port numbers,
// buffering, locking and the slicing of every wait; a transport only moves
// bytes and never asks which port number or which caller it serves.
//
// Two transports implement it: termios devices (serial_termios.cpp) and the
// in-memory test port (serial_memory.cpp). Another operating system's serial
// API would be a third implementation, opened where rs232.cpp picks the
// transport for a port, not a branch inside every call.
//
// A Line is used by one thread at a time (the services hold the port's lock).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

// Results below 0. Every serial call, and every transport, returns one of
// these on failure.
enum ComError : int {
  kComBadPort = -2,          // port number outside 1..kMaxComPort
  kComNotOpen = -3,          // the port is not open
  kComNoDevice = -6,         // the number maps to no device, or it cannot be opened
  kComBadSettings = -7,      // a setting (baud rate, parity, bits) cannot be applied
  kComIoError = -8,          // a read or write failed for another reason
  kComHungUp = -9,           // the line hung up during use
  kComBusy = -10,            // another program holds the device
  kComTimeout = -99,         // no byte within the port's time-out
};

inline constexpr int kMaxComPort = 256;

namespace platform::rs232 {
class MemoryPort;
}

namespace platform::serial {

using Clock = std::chrono::steady_clock;

struct LineSettings {
  long baud = 9600;
  int parity = 0;  // 0 none, 1 odd, 2 even
  int data_bits = 8;
  int stop_bits = 1;
};

class Line {
 public:
  virtual ~Line() = default;  // closes the line; another program may then take it

  // Copies up to `size` bytes that have arrived into `into`; when none has,
  // waits for the first until `deadline` (a deadline in the past still takes
  // what has arrived). The count (> 0), kComTimeout, or kComHungUp /
  // kComIoError.
  virtual int Read(unsigned char* into, std::size_t size, Clock::time_point deadline) = 0;
  // Hands bytes to the driver, waiting for room until `deadline`. The count
  // taken (0 when there was no room by then), or kComHungUp / kComIoError.
  virtual int Write(const unsigned char* bytes, std::size_t size, Clock::time_point deadline) = 0;
  // Bytes the driver still holds for output; 0 when it cannot tell.
  virtual int OutputQueued() = 0;
  // Drops input that has arrived and not been read.
  virtual int DiscardInput() = 0;
  // 0 while usable, negative (kComHungUp) otherwise.
  virtual int Status() = 0;
  // The per-byte time-out the program set; a transport may only note it.
  virtual void TimeoutSet(double /*seconds*/) {}
  // False for a line whose reads never wait (the memory port): a read that
  // finds no byte has timed out, however much of the time-out is left.
  virtual bool Waits() const { return true; }
};

// The outcome of opening a line: the line, or the ComError why not.
struct Opened {
  std::unique_ptr<Line> line;
  int error = 0;
};

Opened OpenTermiosLine(const std::string& device, const LineSettings& settings);
Opened OpenMemoryLine(std::shared_ptr<rs232::MemoryPort> port, const LineSettings& settings);

}  // namespace platform::serial
