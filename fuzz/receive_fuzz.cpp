// Arbitrary bytes from the line into the receive path, through the in-memory
// port. Whatever arrives, the receive must end, close the port, and accept
// exactly the frames that are whole and carry a matching CRC. Inputs up to
// 70,000 bytes reach the largest frame and the hunt's byte bound at 9600 baud.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/link.h"
#include "platform/rs232.h"

namespace {

constexpr int kPort = 1;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The CRC bit by bit, as written down for the logger, independent of the link's table.
std::uint16_t SlowCrc(const std::uint8_t* p, std::size_t n) {
  std::uint16_t reg = 0;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned v = p[i] ^ 0xFFu;
    for (int k = 0; k < 8; ++k) {
      reg = ((reg ^ (v >> k)) & 1u) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001)
                                      : static_cast<std::uint16_t>(reg >> 1);
    }
  }
  return reg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto port = [] {
    auto p = std::make_shared<platform::rs232::MemoryPort>();
    platform::rs232::AttachMemoryPort(kPort, p);
    return p;
  }();
  Check(OpenComConfig(kPort, "", kLinkBaud, 0, 8, 1, 100000, 100000) == 0);
  Check(FlushInQ(kPort) == 0);  // what the last input left unread
  port->Feed(std::string(reinterpret_cast<const char*>(data), size));
  std::string reply = "stale";
  int r = receive_fenbus_message(kPort, kLinkBaud, &reply);
  Check(!port->is_open());
  Check(GetComStat(kPort) == kComNotOpen);

  // What the receive should have found: the first sync byte starts the frame.
  std::size_t sync = 0;
  while (sync < size && data[sync] != sync_byte) ++sync;
  if (sync == size || sync >= hunt_byte_bound(kLinkBaud)) {
    Check(r == kLinkNoSync);
    return 0;
  }
  const std::uint8_t* f = data + sync;
  std::size_t left = size - sync;
  if (left < 13) {
    Check(r == kLinkFrameFailed);
    return 0;
  }
  std::size_t n = static_cast<std::size_t>(f[9]) * 256 + f[10];
  bool whole = left >= 13 + n;
  bool good = whole && SlowCrc(f, 11 + n) == (f[11 + n] << 8 | f[12 + n]);
  if (!good) {
    Check(r == kLinkFrameFailed);
    return 0;
  }
  Check(r == static_cast<int>(n));
  Check(reply.size() == n && reply.compare(0, n, reinterpret_cast<const char*>(f + 11), n) == 0);
  Check(reply.c_str()[n] == '\0');
  return 0;
}
