// Pauses and the PC's clock.
#pragma once

int Delay(double seconds);
int GetSystemDate(int* month, int* day, int* year);
int GetSystemTime(int* hours, int* minutes, int* seconds);

namespace platform {
// Tests replace the clock; nullptr restores the PC's local time.
struct FakeClock {
  int year, month, day, hours, minutes, seconds;
};
void SetFakeClock(const FakeClock* clock);
}  // namespace platform
