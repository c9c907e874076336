// A long operation that runs inside a callback on the GUI thread (a
// programming run, a read-back, an erase) must not freeze the window: the
// user is to see the busy status and every log line as they happen, and the
// desktop must not take the window for hung. Every wait of the platform (a
// pause, a serial read or drain that has to wait) calls KeepWindowAlive()
// every few tens of milliseconds; the front end's hook then paints and
// handles system events, and drops user input that arrives meanwhile, so
// nothing clicked during the operation runs after it.
//
// The hook runs only on the thread that installed it (the GUI thread); on
// any other thread, and with no hook installed, KeepWindowAlive() does
// nothing, so timer threads and tests without a front end pay nothing.
#pragma once

namespace platform {

using KeepAliveHook = void (*)();

// Installs the hook for the calling thread (nullptr removes it).
void SetKeepAliveHook(KeepAliveHook hook);
// Any thread; cheap when it does nothing. Calls are spaced to at most one
// every kKeepAliveInterval seconds, so callers may call it in tight waits.
void KeepWindowAlive();
inline constexpr double kKeepAliveInterval = 0.02;

// Waits the given seconds, keeping the window alive meanwhile when called
// on the hook's thread.
void WaitKeepingAlive(double seconds);

}  // namespace platform
