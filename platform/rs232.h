// The serial port services: COM port numbers mapped to devices, raw 8N1
// lines, per-byte time-outs, and reads served from a user-space buffer so
// that a byte-at-a-time protocol costs no system call per byte.
//
// This layer owns the port numbers, the buffers, the locking and every wait;
// the bytes themselves travel through a transport (platform/serial_line.h):
// POSIX termios for devices, or an in-memory port attached to a number
// (platform/serial_memory.h) for tests and fuzzing.
//
// COM n reaches /dev/ttyS(n-1) unless the mapping file in the working
// directory names another device for it (see kComPortMapFile). A port is
// opened for exclusive use (TIOCEXCL and an flock), so a device held by
// another program fails to open here with kComBusy. A hang-up (adapter
// unplugged, peer of a pseudo-terminal gone) makes every later read, write
// and status call fail at once with kComHungUp instead of waiting for a
// time-out.
//
// Every wait (a read waiting for a byte, a write waiting for room) runs in
// slices of at most platform::kKeepAliveInterval and calls
// platform::KeepWindowAlive() between them, so an operation on the GUI
// thread keeps the window painting. Reading a byte that has already arrived
// never waits and never looks at the clock.
//
// Any thread may call these functions; calls on one port are serialised.
// A port serves one operation at a time (the link's lease sees to that).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial_line.h"    // ComError, kMaxComPort
#include "platform/serial_memory.h"  // the test seam: a memory port attached to a number

// Lines "COM<n>=<device path>"; blank lines and lines starting with '#' are
// ignored, as are lines that do not parse. The program only reads the file,
// and only a plain file of at most 64 KiB: anything else of that name (a
// FIFO, a device, a larger file) counts as no mapping file.
inline constexpr const char* kComPortMapFile = "ostrell_comports.txt";

// parity: 0 none, 1 odd, 2 even. deviceName empty: the port number's device.
// Opening an open port closes it first. Input that arrived before the open
// is discarded; output that an earlier open handed to the driver is not.
// 0 on success.
int OpenComConfig(int port, const std::string& deviceName, long baudRate, int parity,
                  int dataBits, int stopBits, int inputQueueSize, int outputQueueSize);
// The time-out of every later read and write, in seconds.
int SetComTime(int port, double seconds);
// Drops the bytes that have arrived and not been read.
int FlushInQ(int port);
// Drops the bytes written since the open and not yet handed to the driver.
// Bytes the driver holds are on their way and are left to go out: on a
// pseudo-terminal they are the far end's unread input.
int FlushOutQ(int port);
// Queues one byte for output; 1 when queued.
int ComWrtByte(int port, int byte);
// Bytes still waiting to go out (our queue and the driver's). kComTimeout when
// the queue has not shrunk for the port's time-out. Pauses about a
// millisecond while bytes remain, so a caller may poll it in a loop.
int GetOutQLen(int port);
// The next byte (0..255), kComTimeout when none arrives within the time-out.
int ComRdByte(int port);
// 0 while the port is open and usable, negative otherwise.
int GetComStat(int port);
int CloseCom(int port);

namespace platform::rs232 {

// As ComRdByte, but waiting no later than `deadline` (and no longer than the
// port's time-out): kComTimeout once the deadline has passed with no byte.
// A byte that has already arrived is returned whatever the deadline.
int ReadByteBefore(int port, std::chrono::steady_clock::time_point deadline);
// Reads `count` bytes, each within the port's time-out of the read that
// brought the one before and all by `deadline` (bytes that have already
// arrived are taken whatever the deadline): `count`, or the ComError that
// ended the read, the bytes read until then lost. Knowing how many bytes are
// to come, it lets the line carry a useful amount between its reads (a few
// milliseconds' worth at most) instead of waking for every byte, so a
// reply's arrival costs the processor little however the peer writes it.
int ReadBytesBefore(int port, unsigned char* into, std::size_t count,
                    std::chrono::steady_clock::time_point deadline);

// The device that a COM number reaches: the mapping file's entry, else the
// conventional device. Nothing for a number outside 1..kMaxComPort.
std::optional<std::string> DeviceForPort(int port, const std::string& mapFile = kComPortMapFile);
// The entry for a port number in a mapping file's text, if any (the last one wins).
std::optional<std::string> ParsePortMap(std::string_view fileText, int port);

}  // namespace platform::rs232
