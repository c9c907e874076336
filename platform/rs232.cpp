#include "platform/rs232.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

namespace platform::rs232 {

// The memory port's state is touched only by the port functions below.
struct MemoryPortAccess {
  static int Open(MemoryPort& m, long baud) {
    std::lock_guard lock(m.mu_);
    if (m.hung_up_) return kComNoDevice;
    m.open_ = true;
    m.baud_ = baud;
    ++m.opens_;
    return 0;
  }
  static void SetTime(MemoryPort& m, double s) {
    std::lock_guard lock(m.mu_);
    m.timeout_ = s;
  }
  static int FlushIn(MemoryPort& m) {
    std::lock_guard lock(m.mu_);
    if (m.hung_up_) return kComHungUp;
    m.input_.clear();
    m.read_pos_ = 0;
    return 0;
  }
  static int Write(MemoryPort& m, int byte) {
    std::lock_guard lock(m.mu_);
    if (m.hung_up_) return kComHungUp;
    m.written_.push_back(static_cast<char>(byte));
    return 1;
  }
  static int OutQLen(MemoryPort& m) {
    std::lock_guard lock(m.mu_);
    if (m.hung_up_) return kComHungUp;
    if (m.pending_reply_) {
      m.input_.append(*m.pending_reply_);
      m.pending_reply_.reset();
    }
    return 0;
  }
  static int Read(MemoryPort& m) {
    std::lock_guard lock(m.mu_);
    if (m.read_pos_ < m.input_.size()) {
      return static_cast<unsigned char>(m.input_[m.read_pos_++]);
    }
    return m.hung_up_ ? kComHungUp : kComTimeout;
  }
  static int Stat(MemoryPort& m) {
    std::lock_guard lock(m.mu_);
    return m.hung_up_ ? kComHungUp : 0;
  }
  static void Close(MemoryPort& m) {
    std::lock_guard lock(m.mu_);
    m.open_ = false;
    ++m.closes_;
  }
};

void MemoryPort::Feed(std::string_view bytes) {
  std::lock_guard lock(mu_);
  input_.append(bytes);
}
void MemoryPort::ReplyToNextRequest(std::string bytes) {
  std::lock_guard lock(mu_);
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

using Clock = std::chrono::steady_clock;

// Writes are gathered and handed to the driver in chunks of this size, or
// when the caller asks how much is still queued.
constexpr std::size_t kWriteChunk = 4096;

// Every serial call takes its port's lock, once per byte on the read path:
// a lock whose release is a plain store costs half of a mutex there. A port
// serves one operation at a time, so waiting is rare; a waiter yields (a
// blocking read holds the lock for up to its time-out).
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
  bool open = false;
  int fd = -1;
  std::shared_ptr<MemoryPort> memory;
  double timeout = 10.0;
  bool hung_up = false;
  std::vector<unsigned char> rx;
  std::size_t rx_pos = 0, rx_len = 0;
  std::string tx;
  std::size_t tx_pos = 0;
  int last_queued = INT_MAX;
  Clock::time_point last_progress{};
};

std::array<Port, kMaxComPort + 1> g_ports;
std::mutex g_memory_mu;
std::array<std::shared_ptr<MemoryPort>, kMaxComPort + 1> g_memory;

Port* Find(int port) {
  if (port < 1 || port > kMaxComPort) return nullptr;
  return &g_ports[static_cast<std::size_t>(port)];
}

speed_t SpeedFor(long baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return 0;
  }
}

int MillisUntil(Clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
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
  if (p.memory) {
    MemoryPortAccess::Close(*p.memory);
    p.memory.reset();
  } else if (p.fd >= 0) {
    // Exclusive mode outlives our descriptor when another one stays open
    // (a simulator holding its side); leaving it set would lock others out.
    ioctl(p.fd, TIOCNXCL);
    flock(p.fd, LOCK_UN);
    ::close(p.fd);
  }
  p.fd = -1;
  p.open = false;
  p.hung_up = false;
  ResetBuffers(p);
}

int OpenDevice(const std::string& path, long baud, int parity, int dataBits, int stopBits) {
  // Only a terminal device is a port: a mapping file naming a regular file or
  // a pipe must not make the program write into it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return kComNoDevice;
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kComNoDevice;
  auto fail = [fd](int code) {
    ::close(fd);
    return code;
  };
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return fail(kComNoDevice);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(kComNoDevice);
  termios t{};
  if (tcgetattr(fd, &t) != 0) return fail(kComNoDevice);
  if (ioctl(fd, TIOCEXCL) != 0) return fail(kComNoDevice);

  speed_t speed = SpeedFor(baud);
  if (speed == 0 || parity < 0 || parity > 2 || dataBits < 5 || dataBits > 8 || stopBits < 1 ||
      stopBits > 2) {
    ioctl(fd, TIOCNXCL);
    return fail(kComBadSettings);
  }
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
  if (stopBits == 2) t.c_cflag |= CSTOPB;
  if (parity != 0) {
    t.c_cflag |= PARENB;
    if (parity == 1) t.c_cflag |= PARODD;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  termios check{};
  if (tcsetattr(fd, TCSANOW, &t) != 0 || tcgetattr(fd, &check) != 0 ||
      cfgetospeed(&check) != speed) {
    ioctl(fd, TIOCNXCL);
    return fail(kComBadSettings);
  }
  tcflush(fd, TCIOFLUSH);
  return fd;
}

// Hands queued bytes to the driver; with wait, until all are taken or the
// time-out passes.
int Push(Port& p, bool wait) {
  Clock::time_point deadline = wait ? DeadlineAfter(p.timeout) : Clock::now();
  while (p.tx_pos < p.tx.size()) {
    ssize_t n = ::write(p.fd, p.tx.data() + p.tx_pos, p.tx.size() - p.tx_pos);
    if (n > 0) {
      p.tx_pos += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      if (errno == EIO || errno == ENXIO || errno == ENODEV) {
        p.hung_up = true;
        return kComHungUp;
      }
      return kComIoError;
    }
    if (!wait) break;
    int ms = MillisUntil(deadline);
    if (ms == 0) return kComTimeout;
    pollfd pfd{p.fd, POLLOUT, 0};
    int r = ::poll(&pfd, 1, ms);
    if (r < 0 && errno != EINTR) return kComIoError;
    if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      p.hung_up = true;
      return kComHungUp;
    }
  }
  if (p.tx_pos == p.tx.size()) {
    p.tx.clear();
    p.tx_pos = 0;
  }
  return 0;
}

int ReadDevice(Port& p) {
  Clock::time_point deadline = DeadlineAfter(p.timeout);
  for (;;) {
    ssize_t n = ::read(p.fd, p.rx.data(), p.rx.size());
    if (n > 0) {
      p.rx_len = static_cast<std::size_t>(n);
      p.rx_pos = 1;
      return p.rx[0];
    }
    // A terminal reads end-of-file only once it has hung up.
    if (n == 0 || errno == EIO || errno == ENXIO || errno == ENODEV) {
      p.hung_up = true;
      return kComHungUp;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return kComIoError;
    int ms = MillisUntil(deadline);
    if (ms == 0) return kComTimeout;
    pollfd pfd{p.fd, POLLIN, 0};
    int r = ::poll(&pfd, 1, ms);
    if (r < 0) {
      if (errno == EINTR) continue;
      return kComIoError;
    }
    if (r == 0) return kComTimeout;
    if ((pfd.revents & POLLIN) == 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      p.hung_up = true;
      return kComHungUp;
    }
  }
}

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

std::optional<std::string> ParsePortMap(std::string_view text, int port) {
  std::optional<std::string> found;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line.size() < 4 || (line[0] != 'C' && line[0] != 'c') ||
        (line[1] != 'O' && line[1] != 'o') || (line[2] != 'M' && line[2] != 'm')) {
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string digits = Trim(std::string_view(line).substr(3, eq - 3));
    if (digits.empty() || digits.size() > 4) continue;
    bool numeric = true;
    int number = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') numeric = false;
      else number = number * 10 + (c - '0');
    }
    if (!numeric || number != port) continue;
    std::string path = Trim(std::string_view(line).substr(eq + 1));
    if (!path.empty()) found = path;
  }
  return found;
}

std::optional<std::string> DeviceForPort(int port, const std::string& mapFile) {
  if (port < 1 || port > kMaxComPort) return std::nullopt;
  std::ifstream in(mapFile, std::ios::binary);
  if (in) {
    // A mapping file is a few lines; more than this is not one.
    std::string text(64 * 1024, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (auto path = ParsePortMap(text, port)) return path;
  }
  return "/dev/ttyS" + std::to_string(port - 1);
}

void AttachMemoryPort(int port, std::shared_ptr<MemoryPort> memoryPort) {
  if (port < 1 || port > kMaxComPort) return;
  std::lock_guard lock(g_memory_mu);
  g_memory[static_cast<std::size_t>(port)] = std::move(memoryPort);
}

}  // namespace platform::rs232

using namespace platform::rs232;

int OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity,
                  int dataBits, int stopBits, int inputQueueSize, int /*outputQueueSize*/) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  std::lock_guard lock(p->mu);
  if (p->open) CloseLocked(*p);

  std::shared_ptr<MemoryPort> memory;
  {
    std::lock_guard mlock(g_memory_mu);
    memory = g_memory[static_cast<std::size_t>(port)];
  }
  if (memory) {
    int r = MemoryPortAccess::Open(*memory, baudRate);
    if (r < 0) return r;
    p->memory = std::move(memory);
  } else {
    std::optional<std::string> path =
        deviceName.empty() ? DeviceForPort(port) : std::optional<std::string>(deviceName);
    if (!path) return kComNoDevice;
    int fd = OpenDevice(*path, baudRate, parity, dataBits, stopBits);
    if (fd < 0) return fd;
    p->fd = fd;
    std::size_t size = static_cast<std::size_t>(std::clamp(inputQueueSize, 512, 65536));
    p->rx.assign(size, 0);
  }
  p->open = true;
  p->hung_up = false;
  p->timeout = 10.0;
  ResetBuffers(*p);
  return 0;
}

int SetComTime(int port, double seconds) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  std::lock_guard lock(p->mu);
  if (!p->open) return kComNotOpen;
  p->timeout = seconds;
  if (p->memory) MemoryPortAccess::SetTime(*p->memory, seconds);
  return 0;
}

int FlushInQ(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  std::lock_guard lock(p->mu);
  if (!p->open) return kComNotOpen;
  p->rx_pos = p->rx_len = 0;
  if (p->memory) return MemoryPortAccess::FlushIn(*p->memory);
  if (p->hung_up) return kComHungUp;
  tcflush(p->fd, TCIFLUSH);
  return 0;
}

int FlushOutQ(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  std::lock_guard lock(p->mu);
  if (!p->open) return kComNotOpen;
  p->tx.clear();
  p->tx_pos = 0;
  p->last_queued = INT_MAX;
  if (p->memory) return 0;
  if (p->hung_up) return kComHungUp;
  tcflush(p->fd, TCOFLUSH);
  return 0;
}

int ComWrtByte(int port, int byte) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  std::lock_guard lock(p->mu);
  if (!p->open) return kComNotOpen;
  if (p->memory) return MemoryPortAccess::Write(*p->memory, byte & 0xFF);
  if (p->hung_up) return kComHungUp;
  p->tx.push_back(static_cast<char>(byte & 0xFF));
  if (p->tx.size() - p->tx_pos >= kWriteChunk) {
    int r = Push(*p, true);
    if (r < 0) return r;
  }
  return 1;
}

int GetOutQLen(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  std::lock_guard lock(p->mu);
  if (!p->open) return kComNotOpen;
  if (p->memory) return MemoryPortAccess::OutQLen(*p->memory);
  if (p->hung_up) return kComHungUp;
  int r = Push(*p, false);
  if (r < 0) return r;
  int driver = 0;
  if (ioctl(p->fd, TIOCOUTQ, &driver) != 0 || driver < 0) driver = 0;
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
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return queued;
}

int ComRdByte(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  std::lock_guard lock(p->mu);
  if (!p->open) return kComNotOpen;
  if (p->memory) return MemoryPortAccess::Read(*p->memory);
  if (p->rx_pos < p->rx_len) return p->rx[p->rx_pos++];
  if (p->hung_up) return kComHungUp;
  return ReadDevice(*p);
}

int GetComStat(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  std::lock_guard lock(p->mu);
  if (!p->open) return kComNotOpen;
  if (p->memory) return MemoryPortAccess::Stat(*p->memory);
  if (p->hung_up) return kComHungUp;
  pollfd pfd{p->fd, POLLIN, 0};
  if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    p->hung_up = true;
    return kComHungUp;
  }
  return 0;
}

int CloseCom(int port) {
  Port* p = Find(port);
  if (!p) return kComBadPort;
  std::lock_guard lock(p->mu);
  if (!p->open) return kComNotOpen;
  if (!p->memory && !p->hung_up) Push(*p, false);
  CloseLocked(*p);
  return 0;
}
