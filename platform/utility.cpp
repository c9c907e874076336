/*
 * Delay waits through WaitKeepingAlive. GetSystemDate and GetSystemTime report the fake clock's
 * fields while one is set, and otherwise the local time. The mutex guards only the fake clock and
 * is released before the real clock is read.
 */
#include "platform/utility.h"

#include "platform/keep_alive.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

namespace {
std::mutex g_clockMutex;
std::optional<platform::FakeClock> g_fake;

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return tm;
}
}  // namespace

namespace platform {
// Copies *clock, so the caller's object may go away afterwards; null returns to the real clock.
void SetFakeClock(const FakeClock* clock) {
  std::lock_guard lock(g_clockMutex);
  if (clock) g_fake = *clock;
  else g_fake.reset();
}
}  // namespace platform

int Delay(double seconds) {
  platform::WaitKeepingAlive(seconds);
  return 0;
}

int GetSystemDate(int* month, int* day, int* year) {
  {
    std::lock_guard lock(g_clockMutex);
    if (g_fake) {
      *month = g_fake->month;
      *day = g_fake->day;
      *year = g_fake->year;
      return 0;
    }
  }
  // tm_mon counts from 0 and tm_year from 1900, so tm_mon 11 gives month 12.
  std::tm tm = LocalNow();
  *month = tm.tm_mon + 1;
  *day = tm.tm_mday;
  *year = tm.tm_year + 1900;
  return 0;
}

int GetSystemTime(int* hours, int* minutes, int* seconds) {
  {
    std::lock_guard lock(g_clockMutex);
    if (g_fake) {
      *hours = g_fake->hours;
      *minutes = g_fake->minutes;
      *seconds = g_fake->seconds;
      return 0;
    }
  }
  std::tm tm = LocalNow();
  *hours = tm.tm_hour;
  *minutes = tm.tm_min;
  *seconds = tm.tm_sec;
  return 0;
}
