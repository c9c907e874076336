// Which device a COM number reaches: the mapping file in the working
// directory, else the conventional device.
#include "platform/formatio.h"
#include "platform/rs232.h"

namespace platform::rs232 {
namespace {

// A mapping file is a few lines; a larger file is not one.
constexpr int kLargestMapFile = 64 * 1024;

std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

std::optional<std::string> ParsePortMap(std::string_view text, int port) {
  std::optional<std::string> found;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line.size() < 4 || (line[0] != 'C' && line[0] != 'c') ||
        (line[1] != 'O' && line[1] != 'o') || (line[2] != 'M' && line[2] != 'm')) {
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string digits = Trim(std::string_view(line).substr(3, eq - 3));
    if (digits.empty() || digits.size() > 4) continue;
    bool numeric = true;
    int number = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') numeric = false;
      else number = number * 10 + (c - '0');
    }
    if (!numeric || number != port) continue;
    std::string path = Trim(std::string_view(line).substr(eq + 1));
    if (!path.empty()) found = path;
  }
  return found;
}

std::optional<std::string> DeviceForPort(int port, const std::string& mapFile) {
  if (port < 1 || port > kMaxComPort) return std::nullopt;
  // The opener takes plain files only and never waits in open(), so a FIFO
  // or a device of that name counts as no mapping instead of holding the
  // port operation, and the window with it, for good.
  FileHandle file(OpenFile(mapFile, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_BINARY));
  if (file.ok()) {
    std::string text;
    // One byte more than the bound tells a larger file from one of the bound;
    // a cut file could map a port to a cut name.
    int read = ReadFile(file.get(), &text, kLargestMapFile + 1);
    if (read >= 0 && read <= kLargestMapFile) {
      if (auto path = ParsePortMap(text, port)) return path;
    }
  }
  return "/dev/ttyS" + std::to_string(port - 1);
}

}  // namespace platform::rs232
