// The termios transport: a terminal device (a serial adapter or a
// pseudo-terminal) in raw mode, held for exclusive use, non-blocking, every
// wait a poll() up to the caller's deadline.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/serial_line.h"

namespace platform::serial {
namespace {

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

bool IsHangUp(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

class TermiosLine : public Line {
 public:
  explicit TermiosLine(int fd) : fd_(fd) {}
  ~TermiosLine() override {
    // Exclusive mode outlives our descriptor when another one stays open
    // (a simulator holding its side); leaving it set would lock others out.
    ioctl(fd_, TIOCNXCL);
    flock(fd_, LOCK_UN);
    ::close(fd_);
  }

  int Read(unsigned char* into, std::size_t size, Clock::time_point deadline) override {
    for (;;) {
      ssize_t n = ::read(fd_, into, size);
      if (n > 0) return static_cast<int>(n);
      // A terminal reads end-of-file only once it has hung up.
      if (n == 0 || IsHangUp(errno)) return kComHungUp;
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return kComIoError;
      int ms = MillisUntil(deadline);
      if (ms == 0) return kComTimeout;
      pollfd pfd{fd_, POLLIN, 0};
      int r = ::poll(&pfd, 1, ms);
      if (r < 0) {
        if (errno == EINTR) continue;
        return kComIoError;
      }
      if (r == 0) return kComTimeout;
      if ((pfd.revents & POLLIN) == 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        return kComHungUp;
      }
    }
  }

  int Write(const unsigned char* bytes, std::size_t size, Clock::time_point deadline) override {
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = ::write(fd_, bytes + done, size - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN) return IsHangUp(errno) ? kComHungUp : kComIoError;
      int ms = MillisUntil(deadline);
      if (ms == 0) break;
      pollfd pfd{fd_, POLLOUT, 0};
      int r = ::poll(&pfd, 1, ms);
      if (r < 0 && errno != EINTR) return kComIoError;
      if (r > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) return kComHungUp;
    }
    return static_cast<int>(done);
  }

  int OutputQueued() override {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
    return queued;
  }

  int DiscardInput() override {
    tcflush(fd_, TCIFLUSH);
    return 0;
  }

  int Status() override {
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      return kComHungUp;
    }
    return 0;
  }

 private:
  int fd_;
};

bool Configure(int fd, const LineSettings& s, speed_t speed) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag |= s.data_bits == 5 ? CS5 : s.data_bits == 6 ? CS6 : s.data_bits == 7 ? CS7 : CS8;
  if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
  if (s.parity != 0) {
    t.c_cflag |= PARENB;
    if (s.parity == 1) t.c_cflag |= PARODD;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  termios check{};
  return tcsetattr(fd, TCSANOW, &t) == 0 && tcgetattr(fd, &check) == 0 &&
         cfgetospeed(&check) == speed;
}

}  // namespace

Opened OpenTermiosLine(const std::string& path, const LineSettings& s) {
  // Only a terminal device is a port: a mapping file naming a regular file or
  // a pipe must not make the program write into it.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {nullptr, kComNoDevice};
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // EBUSY: another program set exclusive mode on the device.
  if (fd < 0) return {nullptr, errno == EBUSY ? kComBusy : kComNoDevice};
  auto fail = [fd](int code) -> Opened {
    ::close(fd);
    return {nullptr, code};
  };
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd)) return fail(kComNoDevice);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return fail(errno == EWOULDBLOCK ? kComBusy : kComNoDevice);
  }
  speed_t speed = SpeedFor(s.baud);
  if (speed == 0 || s.parity < 0 || s.parity > 2 || s.data_bits < 5 || s.data_bits > 8 ||
      s.stop_bits < 1 || s.stop_bits > 2) {
    return fail(kComBadSettings);
  }
  if (ioctl(fd, TIOCEXCL) != 0) return fail(kComNoDevice);
  if (!Configure(fd, s, speed)) {
    ioctl(fd, TIOCNXCL);
    return fail(kComBadSettings);
  }
  // Only stale input goes: output that an earlier open handed to the driver
  // (a request whose reply is never read) is still on its way to the logger.
  tcflush(fd, TCIFLUSH);
  return {std::make_unique<TermiosLine>(fd), 0};
}

}  // namespace platform::serial
