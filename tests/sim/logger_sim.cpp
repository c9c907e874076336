/*
 * Runs a simulated logger on the master side of a pseudo-terminal. The constructor opens the pair
 * and keeps the device side open and raw. Start launches a thread whose Run loop rebuilds request
 * frames from the bytes it reads, and OnFrame records each frame, picks a handler and hands its
 * text to Reply. Reply applies the queued faults, frames the reply and writes it at once or paced
 * to the line's baud rate. Values, test handlers, faults, transcript and reply header are shared
 * with the test thread under mu_, but handlers run without it, so they may call Set and Get.
 */
#include "tests/sim/logger_sim.h"

#include "tests/sim/sim_area.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// How long a half-received frame waits for its next byte before it is dropped.
constexpr auto kFrameGap = std::chrono::milliseconds(1000);

// Any speed not listed gives 0, which LineBaud passes on and WritePaced raises to 300.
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

}  // namespace

// Inverts each byte, then feeds its bits least significant first: when the register's low bit
// differs from the data bit, the register shifts right and takes the constant, else it only
// shifts. An empty input gives 0.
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

// The layout is 0x81, byte 1, the address's low 24 bits high byte first, four zero bytes, the text
// length high byte first, the text, and the CRC of all that. A frame is always 13 bytes longer
// than its text, so a 7-byte text gives 20 bytes.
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

// Each failure below returns early with master_ at -1, so ok() reports it and Start does nothing.
LoggerSim::LoggerSim() : start_(Clock::now()), areas_(std::make_unique<Areas>(MakeAreas())) {
  for (const Area& area : areas_->all()) {
    for (const AreaValue& v : area.values) {
      if (!v.prefix) values_[v.key] = v.initial;
    }
  }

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
  // Stopping first joins the answering thread, so it never uses a descriptor that Drop has closed.
  Stop();
  Drop();
}

void LoggerSim::Drop() {
  if (holder_ >= 0) ::close(holder_);
  if (master_ >= 0) ::close(master_);
  holder_ = master_ = -1;
}

void LoggerSim::Start() {
  // Clearing stop_ lets a simulator that was stopped start again.
  if (!ok() || thread_.joinable()) return;
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void LoggerSim::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

double LoggerSim::CpuSeconds() {
  // Reads the thread's own CPU clock; after Stop has joined the thread this gives 0 again.
  if (!thread_.joinable()) return 0;
  clockid_t clock{};
  timespec t{};
  if (pthread_getcpuclockid(thread_.native_handle(), &clock) != 0 ||
      clock_gettime(clock, &t) != 0) {
    return 0;
  }
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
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

// Builds fresh areas on each call. A prefix key needs at least one character past the prefix:
// "reply:" alone is unknown, but "reply:SetTime!" is known.
bool LoggerSim::IsKnownKey(const std::string& key) {
  const Areas areas = MakeAreas();
  for (const Area& area : areas.all()) {
    for (const AreaValue& v : area.values) {
      if (v.prefix ? key.size() > v.key.size() && key.compare(0, v.key.size(), v.key) == 0
                   : key == v.key) {
        return true;
      }
    }
  }
  return false;
}

void LoggerSim::SetPacing(Pacing pacing) { pacing_ = pacing; }

// A handler's work is followed by a lock of mu_ in Reply before its answer
// goes out, and every frame takes mu_ before its handler runs.
void LoggerSim::Sync() const { std::lock_guard lock(mu_); }

// The test's handler is copied out so the lock is not held while it runs. An empty Handler means
// that nobody answers.
Handler LoggerSim::FindHandler(const std::string& name) const {
  {
    std::lock_guard lock(mu_);
    auto it = handlers_.find(name);
    if (it != handlers_.end()) return it->second;
  }
  // An area that answers only in some state (the sensor while powered)
  // goes before the areas that always answer.
  Handler always;
  for (const Area& area : areas_->all()) {
    for (const auto& [request, handler] : area.handlers) {
      if (request != name) continue;
      if (!area.active) {
        if (!always) always = handler;
      } else if (area.active(*this)) {
        return handler;
      }
    }
  }
  return always;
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

// Checks up to 201 times, 5 ms apart, and then returns a copy of whatever frames have arrived,
// even if there are fewer than atLeast.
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

// A frame starts only at a 0x81 byte; once 11 bytes are in, bytes 9 and 10 give the text length,
// and the frame is whole at 13 more than that. A partial frame is dropped after kFrameGap without
// a byte. The 50 ms poll lets stop_ be seen soon.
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
      // A real read error backs off for 10 ms instead of spinning on poll.
      if (n < 0 && errno != EAGAIN && errno != EINTR) std::this_thread::sleep_for(kFrameGap / 100);
      continue;
    }
    lastByte = now;
    // master_ is checked for each byte because a hang-up fault closes it from inside OnFrame.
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
  // Run passes only whole frames, so the text is flanked by 11 header and 2 CRC bytes, and the CRC
  // covers everything before itself.
  std::size_t n = bytes.size() - 13;
  f.text = bytes.substr(11, n);
  std::uint16_t got = static_cast<std::uint16_t>(
      static_cast<unsigned char>(bytes[11 + n]) << 8 | static_cast<unsigned char>(bytes[12 + n]));
  f.crc_ok = got == Crc(std::string_view(bytes).substr(0, 11 + n));
  f.baud_ok = f.baud == logger_baud_;

  Handler handler;
  {
    std::lock_guard lock(mu_);
    // Every frame is recorded, even one with a bad CRC or no handler, and the file is reopened for
    // each append.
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
  // For "GetCommandList!2", name is "GetCommandList!" and the handler gets "2".
  std::string name = f.text.substr(0, bang + 1);
  handler = FindHandler(name);
  if (!handler) return;
  // Cleared so that an action left by an earlier request never runs after this one. The handler
  // runs without mu_, which it may take itself through Set or Get.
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
    // seen grows only for matching requests. With first 2 and count 3, the first match is passed
    // over and the second to fourth are hit; on the fourth, count reaches 0 and the fault is
    // removed. A count of -1 never reaches 0.
    for (auto it = faults_.begin(); it != faults_.end();) {
      if ((!it->request.empty() && it->request != name) || ++it->seen < it->first) {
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
  // Faults act in the order they were added: noise followed by cut counts the noise among the
  // cut's bytes. A delay blocks the answering thread, so no frames are read while it lasts.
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
  // A silenced, hung-up or cut reply reports false, so no after-reply action runs.
  if (silent) return false;
  if (hangUp) {
    // Whatever a cut lets through goes out before the line drops.
    if (cut) WriteAll(out);
    // Closing both descriptors and setting stop_ ends Run as soon as this call returns.
    Drop();
    stop_ = true;
    return false;
  }
  Pacing pacing = pacing_;
  bool sent = pacing == Pacing::none ? WriteAll(out)
                                     : WritePaced(out, pacing == Pacing::byte_by_byte);
  return sent && !cut;
}

// At 9600 baud this gives 960 bytes a second, so byte k is due k/960 s after start.
bool LoggerSim::WritePaced(std::string_view bytes, bool byteByByte) {
  // The baud rate the program set on its side, 10 bits a byte.
  const double bytesPerSecond = std::max(LineBaud(), 300L) / 10.0;
  const auto start = Clock::now();
  auto dueAt = [&](std::size_t byte) {
    return start + std::chrono::duration_cast<Clock::duration>(
                       std::chrono::duration<double>(static_cast<double>(byte) / bytesPerSecond));
  };
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    std::size_t n = 1;
    if (byteByByte) {
      // Late (a busy machine), the bytes still go one per write, back to back.
      std::this_thread::sleep_until(dueAt(sent));
    } else {
      double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      // Counts the bytes whose time has passed, plus one. For example, 10 ms in at 960 a second
      // gives 9.6, which becomes 9 + 1 = 10 bytes. When none is due, it sleeps until the next one
      // is.
      auto due = static_cast<std::size_t>(elapsed * bytesPerSecond) + 1;
      if (due <= sent) {
        std::this_thread::sleep_until(dueAt(sent));
        continue;
      }
      n = std::min(due, bytes.size()) - sent;
    }
    if (!WriteAll(bytes.substr(sent, n))) return false;
    sent += n;
    if (stop_) return false;
  }
  return true;
}

// The master is non-blocking, so a full buffer shows up as EAGAIN and the loop waits up to 20 ms
// for room. It returns true only when every byte went out.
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
