// A FIFO that nobody writes to, standing where a program expects a file: a
// reader that opens it the ordinary way waits in open() for good. So that a
// test of that fault fails instead of hanging, a watchdog releases such a
// reader after a grace time, by opening the writing end once (the blocked
// open returns, and the read then sees the end of the file); Released()
// tells whether it had to.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class StuckFifo {
 public:
  explicit StuckFifo(std::string path,
                     std::chrono::milliseconds grace = std::chrono::milliseconds(3000))
      : path_(std::move(path)) {
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    watchdog_ = std::thread([this, grace] {
      std::unique_lock lock(mutex_);
      if (stop_cv_.wait_for(lock, grace, [this] { return stop_; })) return;
      // Only a reader waiting in open() lets a non-blocking writer in.
      while (!stop_) {
        int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          released_ = true;
          ::close(fd);
        }
        stop_cv_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; });
      }
    });
  }
  ~StuckFifo() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stop_cv_.notify_all();
    watchdog_.join();
    ::unlink(path_.c_str());
  }
  StuckFifo(const StuckFifo&) = delete;
  StuckFifo& operator=(const StuckFifo&) = delete;

  bool made() const { return made_; }
  bool Released() const { return released_; }

 private:
  std::string path_;
  bool made_ = false;
  std::mutex mutex_;
  std::condition_variable stop_cv_;
  bool stop_ = false;
  std::atomic<bool> released_{false};
  std::thread watchdog_;
};

}  // namespace testsupport
