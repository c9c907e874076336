#include <chrono>
#include <cstdio>

#include "app/state.h"
#include "app/texts.h"
#include "link/link.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "platform/utility.h"
#include "ui/Pendral_V2_6.h"

namespace {

// Requests whose argument is a secret: the trace shows a fixed mask, so
// neither the value nor its length reaches the console.
constexpr std::string_view kSecretRequests[] = {"SetModemPIN!", "SetModemPWD!",
                                                "SetModemFTPPW!"};
constexpr std::string_view kSecretMask = "********";

void Trace(std::string_view text) {
  if (!debug_messages) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int LinkFailed(int port, int result, std::string_view traceLine) {
  CloseCom(port);
  Trace(traceLine);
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
    return 0;
  }
  error_popup(texts::port_check_title, texts::port_check_failed);
  return -1;
}

int send_fenbus_message(int port, int baud, int byte1, int address, std::string_view text) {
  // The frame cannot carry more; cutting the text would send another request.
  if (text.size() > kMaxRequestText) return -5;
  if (debug_messages) Trace("send: " + request_trace_text(text) + "\n");

  int opened = OpenComConfig(port, "", baud, 0, 8, 1, 100000, 100000);
  if (opened < 0) return -5;
  if (opened > 0) return -1;
  SetComTime(port, kByteTimeout);
  FlushInQ(port);
  FlushOutQ(port);

  for (unsigned char b : build_fenbus_frame(text, byte1, static_cast<std::uint32_t>(address))) {
    ComWrtByte(port, b);
  }
  // A port error or a stuck queue reads as negative and ends the wait; the
  // receive then reports the failure.
  while (GetOutQLen(port) > 0) {
  }
  return 0;
}

int receive_fenbus_message(int port, int /*baud*/, std::string* buffer) {
  buffer->clear();
  auto huntStart = std::chrono::steady_clock::now();
  std::size_t dropped = 0;
  for (;;) {
    int b = ComRdByte(port);
    if (b < 0) return LinkFailed(port, -4, kTimeoutLine);
    if (b == sync_byte) break;
    ++dropped;
    if (dropped >= kHuntMaxBytes) return LinkFailed(port, -4, kTimeoutLine);
    // The clock is read now and then only, as noise may arrive fast.
    if (dropped % 256 == 0 && std::chrono::steady_clock::now() - huntStart >
                                  std::chrono::duration<double>(kHuntMaxSeconds)) {
      return LinkFailed(port, -4, kTimeoutLine);
    }
  }

  std::uint16_t crc = frame_crc16_update(0, sync_byte);
  unsigned char header[10];
  for (unsigned char& h : header) {
    int b = ComRdByte(port);
    if (b < 0) return LinkFailed(port, -5, kCrcLine);
    h = static_cast<unsigned char>(b);
    crc = frame_crc16_update(crc, h);
  }
  std::size_t length = static_cast<std::size_t>(header[8]) * 256 + header[9];

  buffer->resize(length);
  char* text = buffer->data();
  for (std::size_t i = 0; i < length; ++i) {
    int b = ComRdByte(port);
    if (b < 0) {
      buffer->clear();
      return LinkFailed(port, -5, kCrcLine);
    }
    text[i] = static_cast<char>(b);
    crc = frame_crc16_update(crc, static_cast<unsigned char>(b));
  }

  int hi = ComRdByte(port);
  int lo = hi < 0 ? hi : ComRdByte(port);
  CloseCom(port);
  if (hi < 0 || lo < 0 || ((hi << 8) | lo) != crc) {
    buffer->clear();
    Trace(kCrcLine);
    return -5;
  }
  if (debug_messages) {
    Trace("Received " + std::to_string(length) + " Bytes as response! Ok!\n");
  }
  return static_cast<int>(length);
}

int port_check() {
  int port = 0;
  GetCtrlVal(main_panel, MAINPANEL_COMPORT, &port);
  com_port = port;
  link_status = ComCheck(port);
  return link_status;
}

int request_exchange(std::string_view request, int baud, double pause) {
  Delay(pause);
  int r = send_fenbus_message(com_port, baud, 0, 0, request);
  if (r < 0) {
    link_status = r;
    return r;
  }
  r = receive_fenbus_message(com_port, baud, &receive_buffer);
  link_status = r < 0 ? r : 0;
  return r;
}
