#include "platform/rs232.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/keep_alive.h"
#include "platform/serial_line.h"

namespace {

using platform::serial::Clock;
using platform::serial::Line;

// Writes are gathered and handed to the transport in chunks of this size,
// or when the caller asks how much is still queued.
constexpr std::size_t kWriteChunk = 4096;

// The longest stretch a wait goes without letting the window paint.
const auto kWaitSlice = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(platform::kKeepAliveInterval));

// A read of a known count that finds only a few bytes pauses for the line
// time of what is missing, up to this long, before it reads again: a peer
// that writes each byte on its own would otherwise wake the reader for every
// byte or two. Short enough that the bounds of an exchange barely move and
// the kernel's input buffer (4 KiB on a terminal) stays far from full.
constexpr auto kGatherPause = std::chrono::milliseconds(5);

// Every serial call takes its port's lock, once per byte on the read path:
// a lock whose release is a plain store costs half of a mutex there. A port
// serves one operation at a time, so waiting is rare; a waiter yields.
class PortLock {
 public:
  void lock() {
    if (!held_.exchange(true, std::memory_order_acquire)) return;
    for (int spins = 0;; ++spins) {
      if (!held_.load(std::memory_order_relaxed) &&
          !held_.exchange(true, std::memory_order_acquire)) {
        return;
      }
      if (spins < 64) continue;
      std::this_thread::sleep_for(std::chrono::microseconds(spins < 1000 ? 0 : 200));
    }
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

struct Port {
  PortLock mu;
  std::unique_ptr<Line> line;
  // Counts opens, so a wait that let go of the lock sees a port reopened meanwhile.
  std::uint64_t generation = 0;
  double timeout = 10.0;
  // How long the line takes to carry one byte with its start, parity and stop bits.
  double byte_seconds = 0;
  bool hung_up = false;
  std::vector<unsigned char> rx;
  std::size_t rx_pos = 0, rx_len = 0;
  std::vector<unsigned char> tx;
  std::size_t tx_pos = 0;
  int last_queued = INT_MAX;
  Clock::time_point last_progress{};
};

using PortGuard = std::unique_lock<PortLock>;

std::array<Port, kMaxComPort + 1> g_ports;

Port* Find(int port) {
  if (port < 1 || port > kMaxComPort) return nullptr;
  return &g_ports[static_cast<std::size_t>(port)];
}

Clock::time_point DeadlineAfter(double seconds) {
  if (!(seconds > 0)) return Clock::now();
  // Caps an absurd time-out rather than overflowing the clock.
  seconds = std::min(seconds, 1e6);
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(seconds));
}

void ResetBuffers(Port& p) {
  p.rx_pos = p.rx_len = 0;
  p.tx.clear();
  p.tx_pos = 0;
  p.last_queued = INT_MAX;
}

void CloseLocked(Port& p) {
  p.line.reset();
  p.hung_up = false;
  ResetBuffers(p);
}

// The result of a transport call, noting a hang-up for every later call.
int Noted(Port& p, int result) {
  if (result == kComHungUp) p.hung_up = true;
  return result;
}

// Between two slices of a wait: lets the window paint, then sleeps until
// `until` if that is still ahead, without holding the port. False when the
// port was closed or reopened meanwhile.
bool KeepAliveBetweenSlices(Port& p, PortGuard& lock, Clock::time_point until = {}) {
  std::uint64_t generation = p.generation;
  lock.unlock();
  platform::KeepWindowAlive();
  std::this_thread::sleep_until(until);
  lock.lock();
  return p.line && p.generation == generation;
}

// Reads what has arrived, up to `size` bytes, waiting until the deadline for
// the first: the count (> 0) or a ComError.
int ReadArrived(Port& p, PortGuard& lock, unsigned char* into, std::size_t size,
                Clock::time_point deadline) {
  if (p.hung_up) return kComHungUp;
  for (;;) {
    Clock::time_point slice = std::min(deadline, Clock::now() + kWaitSlice);
    int n = p.line->Read(into, size, slice);
    if (n > 0) return n;
    if (n != kComTimeout) return Noted(p, n);
    if (!p.line->Waits() || Clock::now() >= deadline) return kComTimeout;
    if (!KeepAliveBetweenSlices(p, lock)) return kComNotOpen;
  }
}

// Refills the read buffer and returns its first byte, waiting until the deadline.
int Refill(Port& p, PortGuard& lock, Clock::time_point deadline) {
  int n = ReadArrived(p, lock, p.rx.data(), p.rx.size(), deadline);
  if (n < 0) return n;
  p.rx_len = static_cast<std::size_t>(n);
  p.rx_pos = 1;
  return p.rx[0];
}

// The pause before the next read when a read of a known count came up
// short: `brought` bytes came in `took` since the read before. Bytes that
// come faster than the line carries them (a pseudo-terminal, an adapter's
// burst) are read on at once, so those keep their speed.
Clock::duration GatherPause(const Port& p, std::size_t brought, Clock::duration took,
                            std::size_t missing) {
  if (!p.line->Waits() || !(p.byte_seconds > 0)) return Clock::duration::zero();
  const auto lineTime = [&p](std::size_t bytes) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) * p.byte_seconds));
  };
  if (lineTime(brought) > 2 * took) return Clock::duration::zero();
  return std::min<Clock::duration>(lineTime(missing), kGatherPause);
}

int ReadCount(Port& p, PortGuard& lock, unsigned char* into, std::size_t count,
              Clock::time_point deadline) {
  std::size_t got = std::min(count, p.rx_len - p.rx_pos);
  std::copy_n(p.rx.data() + p.rx_pos, got, into);
  p.rx_pos += got;
  if (got == count) return static_cast<int>(count);
  // Each byte gets the port's time-out from the read that brought the one
  // before; a pause between reads counts into it.
  Clock::time_point lastRead = Clock::now();
  Clock::time_point byteDeadline = std::min(deadline, DeadlineAfter(p.timeout));
  while (got < count) {
    int n = ReadArrived(p, lock, into + got, count - got, byteDeadline);
    if (n < 0) return n;
    got += static_cast<std::size_t>(n);
    Clock::time_point now = Clock::now();
    byteDeadline = std::min(deadline, DeadlineAfter(p.timeout));
    if (got == count) break;
    Clock::duration pause =
        GatherPause(p, static_cast<std::size_t>(n), now - lastRead, count - got);
    lastRead = now;
    if (pause > Clock::duration::zero() &&
        !KeepAliveBetweenSlices(p, lock, std::min(now + pause, byteDeadline))) {
      return kComNotOpen;
    }
  }
  return static_cast<int>(count);
}

// Hands queued bytes to the transport; with wait, until all are taken or the
// time-out passes.
int Push(Port& p, PortGuard& lock, bool wait) {
  Clock::time_point deadline = wait ? DeadlineAfter(p.timeout) : Clock::now();
  while (p.tx_pos < p.tx.size()) {
    Clock::time_point slice = std::min(deadline, Clock::now() + kWaitSlice);
    int n = p.line->Write(p.tx.data() + p.tx_pos, p.tx.size() - p.tx_pos, slice);
    if (n < 0) return Noted(p, n);
    p.tx_pos += static_cast<std::size_t>(n);
    if (n > 0 || p.tx_pos == p.tx.size()) continue;
    if (!wait) break;
    if (Clock::now() >= deadline) return kComTimeout;
    if (!KeepAliveBetweenSlices(p, lock)) return kComNotOpen;
  }
  if (p.tx_pos == p.tx.size()) {
    p.tx.clear();
    p.tx_pos = 0;
  }
  return 0;
}

int ReadByte(int port, const Clock::time_point* deadline) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  PortGuard lock(p->mu);
  if (!p->line) return kComNotOpen;
  if (p->rx_pos < p->rx_len) return p->rx[p->rx_pos++];
  Clock::time_point byteDeadline = DeadlineAfter(p->timeout);
  return Refill(*p, lock, deadline ? std::min(*deadline, byteDeadline) : byteDeadline);
}

}  // namespace

int OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity,
                  int dataBits, int stopBits, int inputQueueSize, int /*outputQueueSize*/) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  PortGuard lock(p->mu);
  if (p->line) CloseLocked(*p);

  platform::serial::LineSettings settings{baudRate, parity, dataBits, stopBits};
  platform::serial::Opened opened;
  // The transport is chosen here, once per open; the calls below never ask.
  if (auto memory = platform::rs232::AttachedMemoryPort(port)) {
    opened = platform::serial::OpenMemoryLine(std::move(memory), settings);
  } else {
    std::optional<std::string> path = deviceName.empty()
                                          ? platform::rs232::DeviceForPort(port)
                                          : std::optional<std::string>(deviceName);
    if (!path) return kComNoDevice;
    opened = platform::serial::OpenTermiosLine(*path, settings);
  }
  if (!opened.line) return opened.error;
  p->line = std::move(opened.line);
  ++p->generation;
  p->byte_seconds = baudRate > 0 ? (1.0 + dataBits + (parity != 0) + stopBits) / baudRate : 0;
  p->rx.assign(static_cast<std::size_t>(std::clamp(inputQueueSize, 512, 65536)), 0);
  p->hung_up = false;
  p->timeout = 10.0;
  ResetBuffers(*p);
  return 0;
}

int SetComTime(int port, double seconds) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  PortGuard lock(p->mu);
  if (!p->line) return kComNotOpen;
  p->timeout = seconds;
  p->line->TimeoutSet(seconds);
  return 0;
}

int FlushInQ(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  PortGuard lock(p->mu);
  if (!p->line) return kComNotOpen;
  p->rx_pos = p->rx_len = 0;
  if (p->hung_up) return kComHungUp;
  return Noted(*p, p->line->DiscardInput());
}

int FlushOutQ(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  PortGuard lock(p->mu);
  if (!p->line) return kComNotOpen;
  p->tx.clear();
  p->tx_pos = 0;
  p->last_queued = INT_MAX;
  return p->hung_up ? kComHungUp : 0;
}

int ComWrtByte(int port, int byte) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  PortGuard lock(p->mu);
  if (!p->line) return kComNotOpen;
  if (p->hung_up) return kComHungUp;
  p->tx.push_back(static_cast<unsigned char>(byte & 0xFF));
  if (p->tx.size() - p->tx_pos >= kWriteChunk) {
    int r = Push(*p, lock, true);
    if (r < 0) return r;
  }
  return 1;
}

int GetOutQLen(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  PortGuard lock(p->mu);
  if (!p->line) return kComNotOpen;
  if (p->hung_up) return kComHungUp;
  int r = Push(*p, lock, false);
  if (r < 0) return r;
  int driver = p->line->OutputQueued();
  if (driver < 0) return Noted(*p, driver);
  long total = static_cast<long>(p->tx.size() - p->tx_pos) + driver;
  int queued = total > INT_MAX ? INT_MAX : static_cast<int>(total);
  if (queued == 0) {
    p->last_queued = INT_MAX;
    return 0;
  }
  auto now = Clock::now();
  if (queued < p->last_queued) {
    p->last_queued = queued;
    p->last_progress = now;
  } else if (now - p->last_progress >
             std::chrono::duration<double>(std::max(p->timeout, 0.0))) {
    return kComTimeout;
  }
  // A caller polls this until the queue is empty: a short pause keeps that
  // from spinning while the line sends (about 1 ms per byte at 9600 baud).
  lock.unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return queued;
}

int ComRdByte(int port) { return ReadByte(port, nullptr); }

int GetComStat(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  PortGuard lock(p->mu);
  if (!p->line) return kComNotOpen;
  if (p->hung_up) return kComHungUp;
  return Noted(*p, p->line->Status());
}

int CloseCom(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  PortGuard lock(p->mu);
  if (!p->line) return kComNotOpen;
  if (!p->hung_up) Push(*p, lock, false);
  CloseLocked(*p);
  return 0;
}

namespace platform::rs232 {

int ReadByteBefore(int port, std::chrono::steady_clock::time_point deadline) {
  return ReadByte(port, &deadline);
}

int ReadBytesBefore(int port, unsigned char* into, std::size_t count,
                    std::chrono::steady_clock::time_point deadline) {
  if (count > static_cast<std::size_t>(INT_MAX)) return kComIoError;
  Port* p = Find(port);
  if (!p) return kComBadPort;
  PortGuard lock(p->mu);
  if (!p->line) return kComNotOpen;
  return ReadCount(*p, lock, into, count, deadline);
}

}  // namespace platform::rs232
