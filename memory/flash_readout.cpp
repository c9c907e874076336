#include "app/main.h"
#include "app/state.h"
#include "platform/asynctmr.h"

// One read-out per start: the timer is stopped before anything else.
int read_flash_callback(int, int, int, void*, double*, double*) {
  SetAsyncTimerAttribute(readout_timer, ASYNC_ATTR_ENABLED, 0);
  return 0;
}
