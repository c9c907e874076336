// Asynchronous timers: each timer has a thread of its own, so one callback
// that runs long (a read-out) never holds up another (the clock).
#pragma once

using TimerCallbackPtr = int (*)(int reserved, int timerId, int event, void* callbackData,
                                 double* sinceFirstTick, double* sincePreviousTick);

inline constexpr int ASYNC_ATTR_ENABLED = 3;

// count -1: no limit; initialState 1 ticking, 0 stopped. Returns the id (> 0).
int NewAsyncTimer(double intervalSeconds, int count, int initialState,
                  TimerCallbackPtr callback, void* callbackData);
int SetAsyncTimerAttribute(int timerId, int attribute, int value);
// Stops the timer and waits for a running callback to return.
int DiscardAsyncTimer(int timerId);  // -1: every timer
