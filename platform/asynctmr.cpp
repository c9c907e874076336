/*
 * Runs each timer on its own thread, which sleeps until the next tick and then calls the callback
 * with the seconds since the first and since the previous tick. A global map guarded by g_mutex
 * ties ids to shared Timer records. Each record's mutex and condition variable carry its enabled
 * and stop flags to its thread. The thread drops that lock while the callback runs, so the
 * callback can change the flags meanwhile.
 */
#include "platform/asynctmr.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/userint.h"

namespace {

struct Timer {
  std::mutex mu;
  std::condition_variable cv;
  bool enabled = false;
  bool stop = false;
  std::thread thread;
};

std::mutex g_mutex;
std::map<int, std::shared_ptr<Timer>> g_timers;
int g_nextId = 1;

void TimerLoop(std::shared_ptr<Timer> t, int id, double interval, int count,
               TimerCallbackPtr callback, void* data) {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(interval));
  Clock::time_point first{}, previous{};
  bool ticked = false;
  int done = 0;
  auto next = Clock::now() + period;
  std::unique_lock lock(t->mu);
  // A negative count runs until stopped. A thread that ends by count stays in the map until
  // discarded.
  while (!t->stop && (count < 0 || done < count)) {
    if (!t->enabled) {
      t->cv.wait(lock, [&] { return t->stop || t->enabled; });
      // Enabling again restarts the period, so the first tick comes a full interval later.
      next = Clock::now() + period;
      continue;
    }
    // A true result means stop or disable woke the wait, and the loop head then decides what to
    // do.
    if (t->cv.wait_until(lock, next, [&] { return t->stop || !t->enabled; })) continue;
    auto now = Clock::now();
    // A long callback skips the ticks it overran instead of bunching them.
    next += period;
    // Example: period 1 s, tick at T, callback runs 2.5 s: next becomes T+2, which is before now
    // (T+2.5), so next becomes T+3.5.
    if (next < now) next = now + period;
    if (!ticked) {
      first = now;
      previous = now;
      ticked = true;
    }
    // The first tick reports 0 for both.
    double sinceFirst = std::chrono::duration<double>(now - first).count();
    double sincePrevious = std::chrono::duration<double>(now - previous).count();
    previous = now;
    ++done;
    lock.unlock();
    callback(0, id, EVENT_TIMER_TICK, data, &sinceFirst, &sincePrevious);
    lock.lock();
  }
}

}  // namespace

int NewAsyncTimer(double intervalSeconds, int count, int initialState,
                  TimerCallbackPtr callback, void* callbackData) {
  if (!callback || intervalSeconds <= 0) return -1;
  auto t = std::make_shared<Timer>();
  t->enabled = initialState != 0;
  std::lock_guard lock(g_mutex);
  int id = g_nextId++;
  t->thread = std::thread(TimerLoop, t, id, intervalSeconds, count, callback, callbackData);
  g_timers[id] = t;
  return id;
}

int SetAsyncTimerAttribute(int timerId, int attribute, int value) {
  std::shared_ptr<Timer> t;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_timers.find(timerId);
    if (it == g_timers.end()) return -1;
    t = it->second;
  }
  // An unknown attribute gets -2 only for an existing id.
  if (attribute != ASYNC_ATTR_ENABLED) return -2;
  {
    std::lock_guard lock(t->mu);
    t->enabled = value != 0;
  }
  t->cv.notify_all();
  return 0;
}

int DiscardAsyncTimer(int timerId) {
  std::map<int, std::shared_ptr<Timer>> gone;
  {
    std::lock_guard lock(g_mutex);
    if (timerId == -1) {
      gone.swap(g_timers);
    } else {
      auto it = g_timers.find(timerId);
      if (it == g_timers.end()) return -1;
      gone[timerId] = it->second;
      g_timers.erase(it);
    }
  }
  // Stopping and joining happen outside g_mutex, so a callback that calls these functions cannot
  // block the join.
  for (auto& [id, t] : gone) {
    {
      std::lock_guard lock(t->mu);
      t->stop = true;
    }
    t->cv.notify_all();
    if (t->thread.joinable()) {
      // A callback that discards its own timer must not join itself.
      if (t->thread.get_id() == std::this_thread::get_id()) t->thread.detach();
      else t->thread.join();
    }
  }
  return 0;
}
