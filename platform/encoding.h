// Windows-1252 is the program's one text representation: every std::string
// that the application, the model, the serial line and the files carry holds
// Windows-1252 bytes, so a byte is a character. Unicode exists only at the
// edges a person sees (the Qt front end) and in our UTF-8 source literals;
// this codec is the single place where the two meet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::text {

// Unicode code points of bytes 0x80..0x9F; 0 marks the five bytes the code
// page leaves undefined (they map to the C1 control of the same value).
inline constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr char32_t ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    char32_t cp = kHighControls[byte - 0x80];
    return cp != 0 ? cp : char32_t(byte);
  }
  return char32_t(byte);
}

// The byte for a code point, or nothing when the code page cannot hold it.
constexpr std::optional<unsigned char> FromUnicode(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == cp) return static_cast<unsigned char>(0x80 + i);
  }
  if (cp >= 0x80 && cp <= 0x9F && kHighControls[cp - 0x80] == 0) {
    return static_cast<unsigned char>(cp);
  }
  return std::nullopt;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed input yields
// U+FFFD, which no Windows-1252 byte represents, so callers refuse it.
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return 0xFFFD;
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

// Windows-1252 letter case, folded to the capital: ASCII, the Latin-1
// letters and the five pairs in 0x80..0x9F.
constexpr unsigned char FoldCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

// UTF-8 -> Windows-1252. Returns nothing if any character has no byte.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);
// Windows-1252 -> UTF-8 (always succeeds).
std::string Cp1252ToUtf8(std::string_view cp1252);

// A UTF-8 string literal turned into Windows-1252 at compile time:
// W("Lösche") holds the bytes 'L' 0xF6 's' ... A character outside the code
// page fails the build instead of reaching a user or the logger.
template <std::size_t N>
struct W {
  std::array<char, N> data{};
  std::size_t size = 0;
  consteval W(const char (&utf8)[N]) {  // NOLINT(google-explicit-constructor)
    std::string_view s(utf8, N - 1);
    std::size_t i = 0;
    while (i < s.size()) {
      char32_t cp = DecodeUtf8(s, i);
      auto b = FromUnicode(cp);
      if (!b) throw "character outside Windows-1252 in a text literal";
      data[size++] = static_cast<char>(*b);
    }
    data[size] = '\0';
  }
  constexpr std::string_view view() const { return {data.data(), size}; }
  constexpr const char* c_str() const { return data.data(); }
  explicit operator std::string() const { return std::string(view()); }
  operator std::string_view() const { return view(); }          // NOLINT
};

// The same text with static storage: kW<"Lösche"> is a const char* valid for
// the whole run. Use it wherever a pointer to the text outlives the
// expression that names it (a W is a temporary there).
template <W text>
inline constexpr const char* kW = text.c_str();

}  // namespace platform::text

namespace platform {
using text::kW;
using text::W;
}
