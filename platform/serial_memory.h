// A port in memory for unit tests and fuzzing, attached to a COM number in
// place of a device: the serial services then reach it through its own
// transport (platform/serial_memory.cpp). Reads never wait: a read finding no
// byte times out at once. Every member is safe from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform::rs232 {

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
  friend class MemoryLine;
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

// Attaches (or with nullptr detaches) a memory port to a COM number; the
// next open of that number reaches it.
void AttachMemoryPort(int port, std::shared_ptr<MemoryPort> memoryPort);
// The memory port attached to a COM number, if any.
std::shared_ptr<MemoryPort> AttachedMemoryPort(int port);

}  // namespace platform::rs232
