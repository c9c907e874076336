// The Fenbus link: the frame with its CRC-16, and the one request/reply
// exchange on the serial port that every logger and sensor operation uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/lease.h"

// The link's results. A receive that succeeds gives the reply's length (0 or
// more) in place of kLinkOk; every failure is below 0, and callers test only
// the sign.
enum LinkResult : int {
  kLinkOk = 0,            // the port check passed, or the frame went out and drained
  kLinkPortFailed = -1,   // the port check failed (its popup shown), or the send's
                          // open found the port unusable or taken by another program
  kLinkNoSync = -4,       // no sync byte: a read failed while it was awaited
  kLinkFrameFailed = -5,  // the frame was not sent (the port did not open, the text
                          // is too long), or the reply is damaged or cut off
};

inline constexpr unsigned char sync_byte = 0x81;
inline constexpr std::size_t kMaxRequestText = 87;
inline constexpr int kLinkBaud = 9600;
inline constexpr int kReadoutBaud = 230400;
// The time-out of each byte read or written during an exchange.
inline constexpr double kByteTimeout = 2.0;
// The hunt for the sync byte gives up on a line that keeps sending other
// bytes (another device on the port) after this long, however slowly or
// quickly they come, or after as many bytes as the line carries meanwhile
// at its baud rate (10 bits a byte).
inline constexpr double kHuntMaxSeconds = 4.0;
std::size_t hunt_byte_bound(int baud);

std::uint16_t frame_crc16(const unsigned char* bytes, std::size_t count);
std::uint16_t frame_crc16(std::string_view bytes);
// The CRC register after one more byte, for a CRC computed while bytes arrive.
std::uint16_t frame_crc16_update(std::uint16_t crc, unsigned char byte);
// The whole frame for a text; empty when the text is longer than 87 bytes.
std::vector<unsigned char> build_fenbus_frame(std::string_view text, int byte1,
                                              std::uint32_t address);

// kLinkOk when the port can be opened (closed again); kLinkPortFailed with
// the popup otherwise.
int ComCheck(int port);
// kLinkOk: written and drained, port left open; kLinkPortFailed or
// kLinkFrameFailed: failure (see LinkResult). A text longer than 87 bytes is
// refused with kLinkFrameFailed before anything is written. A port that
// another program took after the port check gives kLinkPortFailed, a port
// failure, not a failed frame. Waits for the frame to drain, at most twice
// its line time plus the per-byte time-out.
int send_fenbus_message(int port, int baud, int byte1, int address, std::string_view text);
// Reply length >= 0 with the text in *buffer; kLinkNoSync, or kLinkFrameFailed
// for a reply damaged or cut off.
// Each byte waits at most kByteTimeout; the whole frame from its sync byte at
// most twice the line time of its announced length at `baud` plus kByteTimeout.
// Closes the port on every path.
int receive_fenbus_message(int port, int baud, std::string* buffer);
// Pause, send, receive into receive_buffer; sets link_status. Returns the
// receive's result, or the send's when the send failed (LinkResult).
// The caller holds the line (link/lease.h: port_check).
int request_exchange(std::string_view request, int baud = kLinkBaud, double pause = 0.1);
// The reply of the last exchange as a text: it ends at its first zero byte,
// for every reader alike.
std::string_view reply_text();

// The debug trace's line for a request: secrets masked, no newline.
std::string request_trace_text(std::string_view request);
