/*
 * Stores one hook, and the id of the thread that installed it, in atomics; only that thread ever
 * calls the hook. Because OnHookThread gates every access, g_lastCall is touched by that one
 * thread only, and it spaces out the calls. WaitKeepingAlive sleeps in slices of at most
 * kKeepAliveInterval on the hook's thread, with keep-alive calls between them; on any other thread
 * it sleeps in one piece.
 */
#include "platform/keep_alive.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<KeepAliveHook> g_hook{nullptr};
std::atomic<std::thread::id> g_hookThread{};
// Only the hook's thread touches it.
Clock::time_point g_lastCall{};

bool OnHookThread() {
  return g_hook.load(std::memory_order_acquire) != nullptr &&
         g_hookThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

}  // namespace

void SetKeepAliveHook(KeepAliveHook hook) {
  // Stores the thread id before the hook, so a thread that acquire-loads the new hook also sees
  // the matching thread id.
  g_hookThread.store(std::this_thread::get_id(), std::memory_order_release);
  g_hook.store(hook, std::memory_order_release);
}

void KeepWindowAlive() {
  if (!OnHookThread()) return;
  Clock::time_point now = Clock::now();
  // With an interval of 0.02 s, a call 5 ms after the last hook call returns at once. The first
  // call passes, because g_lastCall starts at the clock's epoch.
  if (now - g_lastCall < std::chrono::duration<double>(kKeepAliveInterval)) return;
  g_lastCall = now;
  if (KeepAliveHook hook = g_hook.load(std::memory_order_acquire)) hook();
}

void WaitKeepingAlive(double seconds) {
  // A zero or negative wait returns at once, without calling the hook.
  if (seconds <= 0) return;
  Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
  if (!OnHookThread()) {
    std::this_thread::sleep_until(end);
    return;
  }
  for (;;) {
    // Called before the time check, so even a wait that ends within its first slice gets a chance
    // to call the hook.
    KeepWindowAlive();
    Clock::time_point now = Clock::now();
    if (now >= end) return;
    std::this_thread::sleep_until(
        std::min(end, now + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(kKeepAliveInterval))));
  }
}

}  // namespace platform
