/*
 * Builds request frames for the logger link and computes the CRC that guards them, using a table
 * made at compile time. frame_crc16_update folds in one byte at a time, so a receiver can check
 * bytes as they arrive. frame_crc16 runs it from zero over a buffer, and build_fenbus_frame
 * appends that CRC after the header and text.
 */
#include <array>

#include "link/link.h"

namespace {

// One step of the reflected 0xA001 register per possible input byte, so the
// CRC of a 65535-byte reply costs one look-up per byte while it is read.
constexpr std::array<std::uint16_t, 256> make_crc_table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t reg = static_cast<std::uint16_t>(i);
    for (int k = 0; k < 8; ++k) {
      // Shift right, folding in 0xA001 when the bit shifted out is 1; eight steps give one table
      // entry.
      reg = (reg & 1) ? static_cast<std::uint16_t>((reg >> 1) ^ 0xA001)
                      : static_cast<std::uint16_t>(reg >> 1);
    }
    table[i] = reg;
  }
  return table;
}
constexpr auto kCrcTable = make_crc_table();

}  // namespace

std::uint16_t frame_crc16_update(std::uint16_t crc, unsigned char byte) {
  // The logger's CRC runs over the complement of every byte.
  unsigned char v = static_cast<unsigned char>(byte ^ 0xFF);
  // The low byte of crc XOR v picks all eight steps at once, applied to crc shifted down by eight.
  return static_cast<std::uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ v) & 0xFF]);
}

std::uint16_t frame_crc16(const unsigned char* bytes, std::size_t count) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) crc = frame_crc16_update(crc, bytes[i]);
  return crc;
}

std::uint16_t frame_crc16(std::string_view bytes) {
  return frame_crc16(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::vector<unsigned char> build_fenbus_frame(std::string_view text, int byte1,
                                              std::uint32_t address) {
  // An over-long text gives an empty vector, so nothing is sent.
  if (text.size() > kMaxRequestText) return {};
  std::vector<unsigned char> frame;
  frame.reserve(13 + text.size());
  frame.push_back(sync_byte);
  frame.push_back(static_cast<unsigned char>(byte1 & 0xFF));
  frame.push_back(static_cast<unsigned char>((address >> 16) & 0xFF));
  frame.push_back(static_cast<unsigned char>((address >> 8) & 0xFF));
  frame.push_back(static_cast<unsigned char>(address & 0xFF));
  // Header bytes five to eight are always zero.
  frame.insert(frame.end(), 4, 0);
  // Length, high byte first: 300 bytes give 1, then 44.
  frame.push_back(static_cast<unsigned char>(text.size() / 256));
  frame.push_back(static_cast<unsigned char>(text.size() % 256));
  frame.insert(frame.end(), text.begin(), text.end());
  // The CRC covers the sync byte through the text, making the frame 13 bytes plus the text.
  std::uint16_t crc = frame_crc16(frame.data(), frame.size());
  frame.push_back(static_cast<unsigned char>(crc >> 8));
  frame.push_back(static_cast<unsigned char>(crc & 0xFF));
  return frame;
}
