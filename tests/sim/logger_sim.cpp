#include "tests/sim/logger_sim.h"

#include "tests/sim/sim_programming.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// How long a half-received frame waits for its next byte before it is dropped.
constexpr auto kFrameGap = std::chrono::milliseconds(1000);

long SpeedToBaud(speed_t s) {
  switch (s) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: return 0;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

std::string Escape(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(ch);
    } else {
      out += "\\x";
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

}  // namespace

std::optional<Fault> ParseFault(std::string_view fault_text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Fault> {
    if (error) *error = "fault \"" + std::string(fault_text) + "\": " + why;
    return std::nullopt;
  };
  Fault f;
  std::size_t star = fault_text.rfind('*');
  if (star != std::string_view::npos) {
    std::string n(fault_text.substr(star + 1));
    if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) {
      return fail("count must be a number");
    }
    f.count = std::stoi(n);
    fault_text = fault_text.substr(0, star);
  }
  std::size_t at = fault_text.find('@');
  if (at != std::string_view::npos) {
    f.request = std::string(fault_text.substr(at + 1));
    if (f.request.empty() || f.request.back() != '!') return fail("request must end in !");
    fault_text = fault_text.substr(0, at);
  }
  std::string_view kind = fault_text, arg;
  std::size_t colon = fault_text.find(':');
  if (colon != std::string_view::npos) {
    kind = fault_text.substr(0, colon);
    arg = fault_text.substr(colon + 1);
  }
  try {
    if (kind == "silence" && arg.empty()) {
      f.kind = FaultKind::Silence;
    } else if (kind == "wrong-crc" && arg.empty()) {
      f.kind = FaultKind::WrongCrc;
    } else if (kind == "hangup" && arg.empty()) {
      f.kind = FaultKind::HangUp;
    } else if (kind == "cut" && !arg.empty()) {
      f.kind = FaultKind::CutAfter;
      f.bytes = std::stoul(std::string(arg));
    } else if (kind == "delay" && !arg.empty()) {
      f.kind = FaultKind::Delay;
      f.seconds = std::stod(std::string(arg));
    } else if (kind == "noise") {
      f.kind = FaultKind::NoiseBeforeSync;
      if (!arg.empty()) {
        auto bytes = FromHex(arg);
        if (!bytes) return fail("noise must be hexadecimal bytes");
        f.noise = *bytes;
      }
    } else {
      return fail("unknown kind or missing argument");
    }
  } catch (const std::exception&) {
    return fail("bad number");
  }
  return f;
}

std::vector<std::string> SplitWords(std::string_view line, std::string* error) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::string word;
    if (line[i] != '"') {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        word.push_back(line[i++]);
      }
      words.push_back(word);
      continue;
    }
    ++i;
    bool closed = false;
    while (i < line.size()) {
      char c = line[i++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c != '\\' || i >= line.size()) {
        word.push_back(c);
        continue;
      }
      char e = line[i++];
      if (e == 'n') word.push_back('\n');
      else if (e == 't') word.push_back('\t');
      else if (e == 'x' && i + 2 <= line.size() && HexDigit(line[i]) >= 0 &&
               HexDigit(line[i + 1]) >= 0) {
        word.push_back(static_cast<char>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1])));
        i += 2;
      } else {
        word.push_back(e);
      }
    }
    if (!closed && error) *error = "unterminated quote";
    words.push_back(word);
  }
  return words;
}

std::string FormatFrame(const Frame& f) {
  char head[64];
  const char* status = !f.baud_ok ? "wrong-baud" : f.crc_ok ? "ok" : "bad";
  std::snprintf(head, sizeof head, "%.3f %ld %s ", f.seconds, f.baud, status);
  return head + Escape(f.text);
}

std::optional<Frame> ParseFrameLine(std::string_view line) {
  Frame f;
  std::string s(line);
  char status[16] = {};
  int used = 0;
  if (std::sscanf(s.c_str(), "%lf %ld %15s %n", &f.seconds, &f.baud, status, &used) < 3) {
    return std::nullopt;
  }
  f.crc_ok = std::string(status) == "ok";
  f.baud_ok = std::string(status) != "wrong-baud";
  for (std::size_t i = static_cast<std::size_t>(used); i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      int hi = HexDigit(s[i + 2]), lo = HexDigit(s[i + 3]);
      if (hi >= 0 && lo >= 0) {
        f.text.push_back(static_cast<char>(hi * 16 + lo));
        i += 3;
        continue;
      }
    }
    f.text.push_back(s[i]);
  }
  return f;
}

std::uint16_t LoggerSim::Crc(std::string_view bytes) {
  // Bit by bit, as the logger's firmware does it: an independent check of the
  // program's table-driven CRC.
  std::uint16_t reg = 0;
  for (char ch : bytes) {
    unsigned v = static_cast<unsigned char>(ch) ^ 0xFFu;
    for (int k = 0; k < 8; ++k) {
      if ((reg ^ (v >> k)) & 1u) reg = static_cast<std::uint16_t>((reg >> 1) ^ 0xA001);
      else reg = static_cast<std::uint16_t>(reg >> 1);
    }
  }
  return reg;
}

std::string LoggerSim::ReplyFrame(std::string_view text, int byte1, std::uint32_t address) {
  std::string f;
  f.push_back(static_cast<char>(0x81));
  f.push_back(static_cast<char>(byte1));
  f.push_back(static_cast<char>(address >> 16));
  f.push_back(static_cast<char>(address >> 8));
  f.push_back(static_cast<char>(address));
  f.append(4, '\0');
  f.push_back(static_cast<char>((text.size() >> 8) & 0xFF));
  f.push_back(static_cast<char>(text.size() & 0xFF));
  f.append(text);
  std::uint16_t crc = Crc(f);
  f.push_back(static_cast<char>(crc >> 8));
  f.push_back(static_cast<char>(crc & 0xFF));
  return f;
}

LoggerSim::LoggerSim() : start_(Clock::now()) {
  values_ = {
      {"logger_type", "1"},
      {"battery", "3.62"},
      {"firmware", "V2.6.0"},
      {"serial", "O60-004711"},
      {"idn", "Ostrell60 Datenlogger"},
      // Bytes of a new IDN that the logger keeps; empty: all of them.
      {"idn_max", ""},
      // The one sensor on the bus, reached while its power is on.
      {"sensor_power", "0"},
      {"sensor_serial", "QS-000815"},
      {"sensor_address", "00012F"},
      {"sensor_family", "0A"},
      {"sensor_firmware", "1.03"},
      {"sensor_idn", "Sensor 1"},
      {"sensor_values", "1234,12.5,23.75,21.5,3.3"},
      // How the sensor echoes a written value: "hex" the value as sent,
      // "decimal" (family ID) its decimal value, anything else that text.
      {"sensor_echo", "hex"},
  };
  auto value = [](const char* key) {
    return [key](LoggerSim& s, std::string_view) -> std::optional<std::string> {
      return s.Get(key);
    };
  };
  // Requests that the sensor answers while its power is on and the logger otherwise.
  auto shared = [](const char* loggerKey, const char* sensorKey) {
    return [loggerKey, sensorKey](LoggerSim& s, std::string_view) -> std::optional<std::string> {
      return s.Get(s.Get("sensor_power") == "1" ? sensorKey : loggerKey);
    };
  };
  // A sensor write: stores the value and answers with the configured echo.
  auto sensorWrite = [](const char* key, bool hex) {
    return [key, hex](LoggerSim& s, std::string_view args) -> std::optional<std::string> {
      s.Set(key, std::string(args));
      std::string echo = s.Get("sensor_echo");
      if (echo == "hex") return std::string(args);
      if (echo == "decimal" && hex) {
        return std::to_string(std::stoul(std::string(args.empty() ? "0" : args), nullptr, 16));
      }
      return echo;
    };
  };
  handlers_ = {
      {"GetLoggerType!", value("logger_type")},
      {"GetBatVoltage!", value("battery")},
      {"GetFirmwareVersion!", shared("firmware", "sensor_firmware")},
      {"GetSerialNumber!", shared("serial", "sensor_serial")},
      {"GetIDN!", shared("idn", "sensor_idn")},
      {"SetIDN!",
       [sensorWrite](LoggerSim& s, std::string_view args) -> std::optional<std::string> {
         if (s.Get("sensor_power") == "1") return sensorWrite("sensor_idn", false)(s, args);
         std::string idn(args);
         std::string max = s.Get("idn_max");
         if (!max.empty()) idn = idn.substr(0, std::stoul(max));
         s.Set("idn", idn);
         return idn;
       }},
      {"SwitchOnPower!",
       [](LoggerSim& s, std::string_view) -> std::optional<std::string> {
         s.Set("sensor_power", "1");
         return std::string("Power on");
       }},
      {"SwitchOffPower!",
       [](LoggerSim& s, std::string_view) -> std::optional<std::string> {
         s.Set("sensor_power", "0");
         return std::string("Power off");
       }},
      {"GetAddress!", value("sensor_address")},
      {"GetFamily!", value("sensor_family")},
      {"GetAllMeasurements!", value("sensor_values")},
      {"SetAddress!", sensorWrite("sensor_address", true)},
      {"SetFamily!", sensorWrite("sensor_family", true)},
  };
  AddProgrammingRequests(*this);
  AddFlashMemory(*this);

  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0) return;
  const char* name = nullptr;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || !(name = ptsname(master_))) {
    Drop();
    return;
  }
  device_ = name;
  holder_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (holder_ < 0) {
    Drop();
    return;
  }
  // Raw from the start, so nothing is echoed back before the program has
  // configured the line itself.
  termios t{};
  tcgetattr(holder_, &t);
  cfmakeraw(&t);
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  tcsetattr(holder_, TCSANOW, &t);
}

LoggerSim::~LoggerSim() {
  Stop();
  Drop();
}

void LoggerSim::Drop() {
  if (holder_ >= 0) ::close(holder_);
  if (master_ >= 0) ::close(master_);
  holder_ = master_ = -1;
}

void LoggerSim::Start() {
  if (!ok() || thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void LoggerSim::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void LoggerSim::Set(const std::string& key, std::string value) {
  std::lock_guard lock(mu_);
  values_[key] = std::move(value);
}

std::string LoggerSim::Get(const std::string& key) const {
  std::lock_guard lock(mu_);
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

void LoggerSim::SetHandler(const std::string& request, Handler handler) {
  std::lock_guard lock(mu_);
  handlers_[request] = std::move(handler);
}

void LoggerSim::AddFault(Fault fault) {
  std::lock_guard lock(mu_);
  faults_.push_back(std::move(fault));
}

void LoggerSim::ClearFaults() {
  std::lock_guard lock(mu_);
  faults_.clear();
}

void LoggerSim::SetReplyHeader(int byte1, std::uint32_t address) {
  std::lock_guard lock(mu_);
  reply_byte1_ = byte1;
  reply_address_ = address;
}

std::vector<Frame> LoggerSim::Transcript(std::size_t atLeast) const {
  for (int i = 0;; ++i) {
    {
      std::lock_guard lock(mu_);
      if (transcript_.size() >= atLeast || i == 200) return transcript_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<std::string> LoggerSim::TranscriptTexts(std::size_t atLeast) const {
  std::vector<std::string> texts;
  for (const auto& f : Transcript(atLeast)) texts.push_back(f.text);
  return texts;
}

bool LoggerSim::AddFault(std::string_view text, std::string* error) {
  auto fault = ParseFault(text, error);
  if (fault) AddFault(*fault);
  return fault.has_value();
}

void LoggerSim::SetTranscriptFile(const std::string& path) {
  std::lock_guard lock(mu_);
  transcript_file_ = path;
}

double LoggerSim::Now() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

long LoggerSim::LineBaud() const {
  // On Linux the master reports the terminal settings of the device side,
  // which is where the program sets its baud rate.
  termios t{};
  if (tcgetattr(master_, &t) != 0) return 0;
  return SpeedToBaud(cfgetospeed(&t));
}

void LoggerSim::Run() {
  std::string frame;
  auto lastByte = Clock::now();
  char buf[4096];
  while (!stop_ && master_ >= 0) {
    pollfd pfd{master_, POLLIN, 0};
    int r = ::poll(&pfd, 1, 50);
    if (r < 0 && errno != EINTR) break;
    auto now = Clock::now();
    if (!frame.empty() && now - lastByte > kFrameGap) frame.clear();
    if (r <= 0) continue;
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno != EAGAIN && errno != EINTR) std::this_thread::sleep_for(kFrameGap / 100);
      continue;
    }
    lastByte = now;
    for (ssize_t i = 0; i < n && master_ >= 0; ++i) {
      char c = buf[i];
      if (frame.empty() && static_cast<unsigned char>(c) != 0x81) continue;
      frame.push_back(c);
      if (frame.size() < 11) continue;
      std::size_t length = static_cast<unsigned char>(frame[9]) * 256u +
                           static_cast<unsigned char>(frame[10]);
      if (frame.size() == 13 + length) {
        OnFrame(frame);
        frame.clear();
      }
    }
  }
}

void LoggerSim::OnFrame(const std::string& bytes) {
  Frame f;
  f.seconds = Now();
  f.baud = LineBaud();
  std::size_t n = bytes.size() - 13;
  f.text = bytes.substr(11, n);
  std::uint16_t got = static_cast<std::uint16_t>(
      static_cast<unsigned char>(bytes[11 + n]) << 8 | static_cast<unsigned char>(bytes[12 + n]));
  f.crc_ok = got == Crc(std::string_view(bytes).substr(0, 11 + n));
  f.baud_ok = f.baud == logger_baud_;

  Handler handler;
  {
    std::lock_guard lock(mu_);
    transcript_.push_back(f);
    if (!transcript_file_.empty()) {
      std::ofstream(transcript_file_, std::ios::app | std::ios::binary) << FormatFrame(f) << '\n';
    }
  }
  // A logger ignores a damaged request, and one it does not know. One at
  // another rate than its own is answered all the same, so that tests which
  // talk to the simulator at any rate keep working; its transcript line
  // says "wrong-baud", and a scenario fails on it.
  if (!f.crc_ok) return;
  std::size_t bang = f.text.find('!');
  if (bang == std::string::npos) return;
  std::string name = f.text.substr(0, bang + 1);
  {
    std::lock_guard lock(mu_);
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return;
    handler = it->second;
  }
  after_reply_ = nullptr;
  std::optional<std::string> reply = handler(*this, std::string_view(f.text).substr(bang + 1));
  if (reply && Reply(name, std::move(*reply)) && after_reply_) after_reply_();
}

bool LoggerSim::Reply(std::string_view name, std::string text) {
  std::vector<Fault> hits;
  int byte1;
  std::uint32_t address;
  {
    std::lock_guard lock(mu_);
    for (auto it = faults_.begin(); it != faults_.end();) {
      if (!it->request.empty() && it->request != name) {
        ++it;
        continue;
      }
      hits.push_back(*it);
      if (it->count > 0 && --it->count == 0) it = faults_.erase(it);
      else ++it;
    }
    byte1 = reply_byte1_;
    address = reply_address_;
  }
  // The same large reply again (a benchmark's) is not framed again.
  if (text != last_text_ || byte1 != last_byte1_ || address != last_address_) {
    last_frame_ = ReplyFrame(text, byte1, address);
    last_text_ = std::move(text);
    last_byte1_ = byte1;
    last_address_ = address;
  }
  std::string out = last_frame_;
  bool silent = false, hangUp = false, cut = false;
  for (const Fault& f : hits) {
    switch (f.kind) {
      case FaultKind::Silence: silent = true; break;
      case FaultKind::HangUp: hangUp = true; break;
      case FaultKind::Delay:
        std::this_thread::sleep_for(std::chrono::duration<double>(f.seconds));
        break;
      case FaultKind::WrongCrc: out.back() = static_cast<char>(out.back() ^ 0x01); break;
      case FaultKind::CutAfter:
        cut = true;
        if (out.size() > f.bytes) out.resize(f.bytes);
        break;
      case FaultKind::NoiseBeforeSync: out = f.noise + out; break;
    }
  }
  if (silent) return false;
  if (hangUp) {
    // Whatever a cut lets through goes out before the line drops.
    if (cut) WriteAll(out);
    Drop();
    stop_ = true;
    return false;
  }
  return WriteAll(out) && !cut;
}

bool LoggerSim::WriteAll(std::string_view bytes) {
  auto lastProgress = Clock::now();
  while (!bytes.empty() && master_ >= 0) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      lastProgress = Clock::now();
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // The program stopped reading (its port closed): give the reply up.
    if (stop_ || Clock::now() - lastProgress > std::chrono::seconds(5)) return false;
    pollfd pfd{master_, POLLOUT, 0};
    ::poll(&pfd, 1, 20);
  }
  return bytes.empty();
}

}  // namespace sim
