#include <chrono>
#include <cstdio>

#include "core/state.h"
#include "core/texts.h"
#include "link/link.h"
#include "platform/encoding.h"
#include "platform/keep_alive.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration to_duration(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// How long the line takes to carry a count of bytes, 10 bits each.
double line_seconds(std::size_t bytes, int baud) {
  return static_cast<double>(bytes) * 10.0 / (baud > 0 ? baud : kLinkBaud);
}

// A frame may take twice its line time (a slow adapter, a busy logger)
// plus one per-byte time-out, counted from its first byte.
Clock::time_point frame_deadline(Clock::time_point start, std::size_t bytes, int baud) {
  return start + to_duration(2 * line_seconds(bytes, baud) + kByteTimeout);
}

// Requests whose argument is a secret: the trace shows a fixed mask, so
// neither the value nor its length reaches the console.
constexpr std::string_view kSecretRequests[] = {"SetModemPIN!", "SetModemPWD!",
                                                "SetModemFTPPW!"};
constexpr std::string_view kSecretMask = "********";

// The console speaks UTF-8; requests are Windows-1252 bytes.
void trace(std::string_view text) {
  if (!debug_messages) return;
  std::string utf8 = platform::text::Cp1252ToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

int fail_link(int port, int result, std::string_view traceLine) {
  CloseCom(port);
  trace(traceLine);
  return result;
}

constexpr std::string_view kTimeoutLine =
    "ComPort Timeout while waiting for sync byte 0x81! No Response from Logger!\n";
constexpr std::string_view kCrcLine = "CRC16 Error! Received wrong CRC16 from Logger!\n";

}  // namespace

std::string request_trace_text(std::string_view request) {
  for (std::string_view name : kSecretRequests) {
    if (request.substr(0, name.size()) == name) {
      return std::string(name) + std::string(kSecretMask);
    }
  }
  return std::string(request);
}

int ComCheck(int port) {
  OpenComConfig(port, "", kLinkBaud, 0, 8, 1, 10000, 10000);
  if (GetComStat(port) >= 0) {
    CloseCom(port);
    return kLinkOk;
  }
  error_popup(texts::port_check_title, texts::port_check_failed);
  return kLinkPortFailed;
}

std::size_t hunt_byte_bound(int baud) {
  return static_cast<std::size_t>(kHuntMaxSeconds / line_seconds(1, baud));
}

int send_fenbus_message(int port, int baud, int byte1, int address, std::string_view text) {
  // The frame cannot carry more; cutting the text would send another request.
  if (text.size() > kMaxRequestText) return kLinkFrameFailed;
  if (debug_messages) trace("send: " + request_trace_text(text) + "\n");

  int opened = OpenComConfig(port, "", baud, 0, 8, 1, 100000, 100000);
  // Another program took the port after the port check: a port failure,
  // like a failed check, not a damaged reply.
  if (opened == kComBusy) return kLinkPortFailed;
  if (opened < 0) return kLinkFrameFailed;
  if (opened > 0) return kLinkPortFailed;
  SetComTime(port, kByteTimeout);
  FlushInQ(port);
  FlushOutQ(port);

  std::vector<unsigned char> frame =
      build_fenbus_frame(text, byte1, static_cast<std::uint32_t>(address));
  for (unsigned char b : frame) ComWrtByte(port, b);
  // A port error reads as negative and ends the wait, as does the deadline;
  // the receive then reports the failure.
  Clock::time_point deadline = frame_deadline(Clock::now(), frame.size(), baud);
  while (GetOutQLen(port) > 0 && Clock::now() < deadline) platform::KeepWindowAlive();
  return kLinkOk;
}

int receive_fenbus_message(int port, int baud, std::string* buffer) {
  buffer->clear();
  // The hunt ends after kHuntMaxSeconds, or after as many bytes as the line
  // carries meanwhile, however the bytes trickle in.
  const Clock::time_point huntDeadline = Clock::now() + to_duration(kHuntMaxSeconds);
  const std::size_t huntBytes = hunt_byte_bound(baud);
  std::size_t dropped = 0;
  for (;;) {
    int b = platform::rs232::ReadByteBefore(port, huntDeadline);
    if (b < 0) return fail_link(port, kLinkNoSync, kTimeoutLine);
    if (b == sync_byte) break;
    if (++dropped >= huntBytes || Clock::now() >= huntDeadline) {
      return fail_link(port, kLinkNoSync, kTimeoutLine);
    }
  }

  // The header's length fixes the frame's deadline: a peer that announces a
  // long reply and trickles it cannot hold the exchange beyond it.
  const Clock::time_point syncTime = Clock::now();
  unsigned char header[10];
  if (platform::rs232::ReadBytesBefore(port, header, sizeof header,
                                       frame_deadline(syncTime, 13, baud)) < 0) {
    return fail_link(port, kLinkFrameFailed, kCrcLine);
  }
  std::uint16_t crc = frame_crc16_update(0, sync_byte);
  for (unsigned char h : header) crc = frame_crc16_update(crc, h);
  std::size_t length = static_cast<std::size_t>(header[8]) * 256 + header[9];

  // The text and its CRC in one read: the serial services then know the
  // whole count still to come.
  buffer->resize(length + 2);
  auto* text = reinterpret_cast<unsigned char*>(buffer->data());
  int r = platform::rs232::ReadBytesBefore(port, text, length + 2,
                                           frame_deadline(syncTime, 13 + length, baud));
  CloseCom(port);
  if (r >= 0) {
    for (std::size_t i = 0; i < length; ++i) crc = frame_crc16_update(crc, text[i]);
  }
  if (r < 0 || ((text[length] << 8) | text[length + 1]) != crc) {
    buffer->clear();
    trace(kCrcLine);
    return kLinkFrameFailed;
  }
  buffer->resize(length);
  if (debug_messages) {
    trace("Received " + std::to_string(length) + " Bytes as response! Ok!\n");
  }
  return static_cast<int>(length);
}

std::string_view reply_text() { return receive_buffer.c_str(); }

int request_exchange(std::string_view request, int baud, double pause) {
  Delay(pause);
  int r = send_fenbus_message(com_port, baud, 0, 0, request);
  if (r < 0) {
    link_status = r;
    return r;
  }
  r = receive_fenbus_message(com_port, baud, &receive_buffer);
  link_status = r < 0 ? r : kLinkOk;
  return r;
}
