// The in-memory port's transport: the far end is a MemoryPort that a test
// feeds and reads back.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/serial_line.h"
#include "platform/serial_memory.h"

namespace platform::rs232 {

// The transport side of a MemoryPort. Every operation takes the port's mutex, works on the port's
// fields directly as its friend and returns at once, so the deadlines passed in are never looked
// at.
class MemoryLine : public serial::Line {
 public:
  explicit MemoryLine(std::shared_ptr<MemoryPort> port) : port_(std::move(port)) {}
  // Closing marks the port closed and counts the close, which a test reads back through is_open()
  // and closes().
  ~MemoryLine() override {
    std::lock_guard lock(port_->mu_);
    port_->open_ = false;
    ++port_->closes_;
  }

  // A hung-up port refuses to open with kComNoDevice; otherwise the open is counted and only the
  // baud rate of the settings is kept.
  static serial::Opened Open(std::shared_ptr<MemoryPort> port, long baud) {
    {
      std::lock_guard lock(port->mu_);
      if (port->hung_up_) return {nullptr, kComNoDevice};
      port->open_ = true;
      port->baud_ = baud;
      ++port->opens_;
    }
    return {std::make_unique<MemoryLine>(std::move(port)), 0};
  }

  int Read(unsigned char* into, std::size_t size, serial::Clock::time_point) override {
    std::lock_guard lock(port_->mu_);
    // Input stays in input_ and read_pos_ marks how far it has been read, so bytes fed before a
    // hang-up are still returned and kComHungUp comes only once they are used up. Example: with 5
    // bytes fed, a read of size 3 returns 3 and the next returns 2.
    std::size_t left = port_->input_.size() - port_->read_pos_;
    if (left == 0) return port_->hung_up_ ? kComHungUp : kComTimeout;
    std::size_t n = std::min(left, size);
    std::memcpy(into, port_->input_.data() + port_->read_pos_, n);
    port_->read_pos_ += n;
    return static_cast<int>(n);
  }
  int Write(const unsigned char* bytes, std::size_t size, serial::Clock::time_point) override {
    std::lock_guard lock(port_->mu_);
    if (port_->hung_up_) return kComHungUp;
    port_->written_.append(reinterpret_cast<const char*>(bytes), size);
    return static_cast<int>(size);
  }
  int OutputQueued() override {
    std::lock_guard lock(port_->mu_);
    if (port_->hung_up_) return kComHungUp;
    // Everything written has drained: the peer answers now.
    if (port_->pending_reply_) {
      // Appending after the unread input keeps bytes fed earlier ahead of the reply; the reply is
      // delivered once, on the first call after it was set.
      port_->input_.append(*port_->pending_reply_);
      port_->pending_reply_.reset();
    }
    return 0;
  }
  int DiscardInput() override {
    std::lock_guard lock(port_->mu_);
    if (port_->hung_up_) return kComHungUp;
    // Clearing the text and resetting read_pos_ together keeps read_pos_ within input_.
    port_->input_.clear();
    port_->read_pos_ = 0;
    return 0;
  }
  int Status() override {
    std::lock_guard lock(port_->mu_);
    return port_->hung_up_ ? kComHungUp : 0;
  }
  void TimeoutSet(double seconds) override {
    std::lock_guard lock(port_->mu_);
    port_->timeout_ = seconds;
  }
  bool Waits() const override { return false; }

 private:
  std::shared_ptr<MemoryPort> port_;
};

void MemoryPort::Feed(std::string_view bytes) {
  std::lock_guard lock(mu_);
  input_.append(bytes);
}
void MemoryPort::ReplyToNextRequest(std::string bytes) {
  std::lock_guard lock(mu_);
  // A later call replaces a reply not yet delivered.
  pending_reply_ = std::move(bytes);
}
std::string MemoryPort::TakeWritten() {
  std::lock_guard lock(mu_);
  return std::exchange(written_, {});
}
void MemoryPort::HangUp() {
  std::lock_guard lock(mu_);
  hung_up_ = true;
}
double MemoryPort::timeout() const {
  std::lock_guard lock(mu_);
  return timeout_;
}
long MemoryPort::baud() const {
  std::lock_guard lock(mu_);
  return baud_;
}
bool MemoryPort::is_open() const {
  std::lock_guard lock(mu_);
  return open_;
}
int MemoryPort::opens() const {
  std::lock_guard lock(mu_);
  return opens_;
}
int MemoryPort::closes() const {
  std::lock_guard lock(mu_);
  return closes_;
}

namespace {
std::mutex g_attachedMutex;
// One slot per COM number, indexed by the number itself; slot 0 is never used.
std::array<std::shared_ptr<MemoryPort>, kMaxComPort + 1> g_attached;
}  // namespace

void AttachMemoryPort(int port, std::shared_ptr<MemoryPort> memoryPort) {
  if (port < 1 || port > kMaxComPort) return;
  std::lock_guard lock(g_attachedMutex);
  g_attached[static_cast<std::size_t>(port)] = std::move(memoryPort);
}

std::shared_ptr<MemoryPort> AttachedMemoryPort(int port) {
  if (port < 1 || port > kMaxComPort) return nullptr;
  std::lock_guard lock(g_attachedMutex);
  return g_attached[static_cast<std::size_t>(port)];
}

}  // namespace platform::rs232

namespace platform::serial {

Opened OpenMemoryLine(std::shared_ptr<rs232::MemoryPort> port, const LineSettings& settings) {
  return rs232::MemoryLine::Open(std::move(port), settings.baud);
}

}  // namespace platform::serial
