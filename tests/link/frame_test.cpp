/*
 * Pins the frame CRC to fixed values and to its byte-by-byte update. Compares built request frames
 * byte for byte: the zeroed header, where byte 1 and the address go, the 100-byte size limit, and
 * high bytes carried unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"

namespace {

// Lists bytes as ints so the frame tables stay readable.
std::vector<unsigned char> Hex(std::initializer_list<int> bytes) {
  std::vector<unsigned char> v;
  for (int b : bytes) v.push_back(static_cast<unsigned char>(b));
  return v;
}

TEST(FrameCrc, KnownValues) {
  EXPECT_EQ(frame_crc16("abc"), 0x1709);
  EXPECT_EQ(frame_crc16("123456789"), 0xCB39);
  // An empty input gives 0.
  EXPECT_EQ(frame_crc16(""), 0x0000);
}

TEST(FrameCrc, RunningUpdateMatchesWholeComputation) {
  std::string bytes;
  // 37 is odd, so i * 37 + 11 modulo 256 runs through all 256 byte values, each of them twice in
  // 512 steps.
  for (int i = 0; i < 512; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
  // Folding the update from 0 must equal the one-call CRC.
  std::uint16_t crc = 0;
  for (char c : bytes) crc = frame_crc16_update(crc, static_cast<unsigned char>(c));
  EXPECT_EQ(crc, frame_crc16(bytes));
}

struct FrameCase {
  const char* text;
  std::vector<unsigned char> frame;
};

TEST(RequestFrame, KnownFrames) {
  const FrameCase cases[] = {
      {"", Hex({0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xAF})},
      {"abc", Hex({0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x61, 0x62, 0x63, 0xD2, 0x47})},
      {"GetBatVoltage!",
       Hex({0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0E, 0x47, 0x65, 0x74, 0x42, 0x61, 0x74, 0x56,
            0x6F, 0x6C, 0x74, 0x61, 0x67, 0x65, 0x21, 0xCE, 0x80})},
      {"GetIDN!", Hex({0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0x47, 0x65, 0x74, 0x49, 0x44,
                       0x4E, 0x21, 0x6D, 0x25})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_fenbus_frame(c.text, 0, 0), c.frame) << c.text;
  }
}

TEST(RequestFrame, ByteOneAndAddressGoIntoTheHeaderAndTheCrc) {
  auto frame = build_fenbus_frame("GetIDN!", 0x5A, 0x123456);
  ASSERT_EQ(frame.size(), 20u);
  EXPECT_EQ(frame[1], 0x5A);
  EXPECT_EQ(frame[2], 0x12);
  EXPECT_EQ(frame[3], 0x34);
  EXPECT_EQ(frame[4], 0x56);
  std::uint16_t crc = frame_crc16(frame.data(), frame.size() - 2);
  EXPECT_EQ(frame[18], crc >> 8);
  EXPECT_EQ(frame[19], crc & 0xFF);
  // 0x6D25 is the CRC of the same text with byte 1 and the address at zero, as in the table above.
  EXPECT_NE(crc, 0x6D25);
}

TEST(RequestFrame, LengthLimit) {
  // 87 text bytes plus 13 reach the 100-byte limit; one byte more gives an empty frame.
  EXPECT_EQ(build_fenbus_frame(std::string(87, 'x'), 0, 0).size(), 100u);
  EXPECT_TRUE(build_fenbus_frame(std::string(88, 'x'), 0, 0).empty());
}

TEST(RequestFrame, HighBytesTravelUnconverted) {
  std::string text = "SetIDN!M\xFC"
                     "ller";  // Windows-1252 u-umlaut
  auto frame = build_fenbus_frame(text, 0, 0);
  ASSERT_EQ(frame.size(), 13 + text.size());
  // The text starts at offset 11, and 0xFC is its ninth byte, index 8.
  EXPECT_EQ(frame[11 + 8], 0xFC);
}

}  // namespace
