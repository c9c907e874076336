// The logger's flash memory: what its status reply says, and how the Exit
// button stops a read-out that runs on the read-out timer's thread.
#pragma once

#include <string>
#include <string_view>

// The reply to "GetFlashStatus!": "total,used", two decimal integers. Split at
// the first comma; a part that holds no number reads as 0, and a reply
// without a comma has an empty used part (used 0).
struct FlashStatus {
  int total = 0;
  int used = 0;
  std::string used_text;  // the text after the first comma, as received
};
FlashStatus flash_status_reply(std::string_view reply);

// The erase counts blocks of this size, and a read-out asks at most this many
// bytes per chunk: the largest text one reply frame carries.
inline constexpr int kFlashBlockBytes = 65535;

// Called by Exit on the main thread: stops a read-out as its cancel button
// does, keeps a read-out that was armed but not begun from beginning, and
// waits until the worker has ended its run (its current chunk and the switch
// back to 9600 baud, each bounded by the link's time-outs), at most
// kReadoutExitWaitSeconds. From here on the worker shows no popup, so nothing
// it does waits for the user while the program ends.
inline constexpr double kReadoutExitWaitSeconds = 30.0;
void stop_flash_readout_for_exit();
