// A simulated logger on a pseudo-terminal: it answers Fenbus request frames
// the way the logger does, records every frame it receives, and injects the
// faults a test asks for. Runs on a thread of its own, in a test process or
// as the standalone program ostrell-logger-sim.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sim {

// A request frame as the simulator received it.
struct Frame {
  double seconds = 0;  // since the simulator started
  long baud = 0;       // the line speed its side of the pseudo-terminal showed then
  bool crc_ok = false;
  std::string text;
  // False when the line ran at another rate than the logger's own (a real
  // logger would have seen noise): the program switched its port without
  // the logger. Written "wrong-baud" in place of ok/bad in a transcript file.
  bool baud_ok = true;
};

enum class FaultKind {
  Silence,          // no reply at all
  WrongCrc,         // the reply's CRC damaged
  CutAfter,         // only the first `bytes` bytes of the reply frame
  NoiseBeforeSync,  // `noise` sent before the reply frame
  Delay,            // the reply after `seconds`
  HangUp,           // the line dropped instead of a reply (an unplugged cable)
};

struct Fault {
  FaultKind kind = FaultKind::Silence;
  std::string request;  // request name with its "!", e.g. "GetIDN!"; empty: every request
  int count = -1;       // replies it hits from `first` on; -1 every one
  std::size_t bytes = 0;
  std::string noise = std::string("\x00\x55", 2);
  double seconds = 0;
  int first = 1;  // the first matching request it hits: 1 the next one, 5 the fifth
  int seen = 0;   // matching requests so far (the simulator counts)
};

// "kind[:argument][@Request!][#N][*count]": silence, wrong-crc, cut:N,
// noise[:HEXBYTES], delay:SECONDS, hangup. Occurrences count the requests the
// fault matches (with @, those of that name): "*3" the next three, "#5" the
// fifth only, "#2*3" the second to the fourth; without either, every one.
// Nothing (and *error set) when the text is not a fault.
std::optional<Fault> ParseFault(std::string_view fault_text, std::string* error);

// Splits a line into words; "double quotes" keep spaces, and \n \" \\ and
// \xHH escape inside them.
std::vector<std::string> SplitWords(std::string_view line, std::string* error = nullptr);

// A transcript line of the file form ("<seconds> <baud> ok|bad <text>") and back.
std::string FormatFrame(const Frame& frame);
std::optional<Frame> ParseFrameLine(std::string_view line);

// How replies go out: at once, as fast as the terminal takes them; no faster
// than the line carries them at the baud rate the program's side shows (10
// bits a byte), each write taking the bytes due by then; or at that rate one
// byte per write, as a peer that writes each byte when the line has carried
// the one before.
enum class Pacing { none, line, byte_by_byte };

class LoggerSim;
class Areas;
// A request's handler: the reply text, or nothing for no reply.
using Handler = std::function<std::optional<std::string>(LoggerSim&, std::string_view args)>;

class LoggerSim {
 public:
  // Opens the pseudo-terminal; ok() tells whether that worked.
  LoggerSim();
  ~LoggerSim();
  LoggerSim(const LoggerSim&) = delete;
  LoggerSim& operator=(const LoggerSim&) = delete;

  bool ok() const { return master_ >= 0; }
  // The device the program opens, e.g. /dev/pts/7.
  const std::string& device() const { return device_; }

  void Start();
  void Stop();
  // The processor time its answering thread has used so far (0 when it has
  // not started), so that a benchmark sharing the process can leave it out.
  double CpuSeconds();

  // The logger's stored values by name: the areas' keys with their initial
  // values (tests/sim/area_*.cpp; IsKnownKey tells), and any other a test or
  // a handler keeps.
  void Set(const std::string& key, std::string value);
  std::string Get(const std::string& key) const;
  static bool IsKnownKey(const std::string& key);
  // Handles a request name (with its "!") ahead of every area.
  void SetHandler(const std::string& request, Handler handler);
  void SetPacing(Pacing pacing);
  void AddFault(Fault fault);
  // The same from a fault's text (see ParseFault); false, with *error set, for a bad text.
  bool AddFault(std::string_view text, std::string* error);
  void ClearFaults();
  // The logger's own byte 1 and bus address in its replies.
  void SetReplyHeader(int byte1, std::uint32_t address);
  // The rate of the logger's own serial port: 9600 at power-on, changed by a
  // "SetBaudrate!" request (tests/sim/area_flash.cpp).
  long LoggerBaud() const { return logger_baud_; }
  void SetLoggerBaud(long baud) { logger_baud_ = baud; }
  // Runs `action` once the reply to the request being handled has gone out
  // whole (not when a fault kept it back); for a handler whose effect must
  // follow its answer, such as a change of the logger's rate.
  void AfterReply(std::function<void()> action) { after_reply_ = std::move(action); }

  // The frames received so far. A send returns once its bytes have left,
  // which can be just before they are read here, so a caller expecting
  // `atLeast` frames waits up to a second for them.
  std::vector<Frame> Transcript(std::size_t atLeast = 0) const;
  std::vector<std::string> TranscriptTexts(std::size_t atLeast = 0) const;
  // Also writes every frame, as it arrives, to a file (one line each).
  void SetTranscriptFile(const std::string& path);
  // Orders what the handlers did before the answers the program has read
  // before what the caller does next, and what the caller did before the
  // handlers still to come. The line orders them already, but a
  // pseudo-terminal is no order that ThreadSanitizer can see.
  void Sync() const;

  static std::uint16_t Crc(std::string_view bytes);
  static std::string ReplyFrame(std::string_view text, int byte1 = 0, std::uint32_t address = 0);

 private:
  void Run();
  void OnFrame(const std::string& frame);
  Handler FindHandler(const std::string& name) const;
  // True when the reply went out whole.
  bool Reply(std::string_view name, std::string text);
  bool WriteAll(std::string_view bytes);
  bool WritePaced(std::string_view bytes, bool byteByByte);
  void Drop();
  long LineBaud() const;
  double Now() const;

  int master_ = -1;
  int holder_ = -1;  // our own descriptor of the device, so the master never sees it unused
  std::string device_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<Pacing> pacing_{Pacing::none};
  std::chrono::steady_clock::time_point start_;

  mutable std::mutex mu_;
  std::map<std::string, std::string> values_;
  std::map<std::string, Handler> handlers_;
  std::vector<Fault> faults_;
  std::vector<Frame> transcript_;
  std::string transcript_file_;
  // The last reply framed (only the answering thread touches these).
  std::string last_text_, last_frame_;
  int last_byte1_ = -1;
  std::uint32_t last_address_ = 0;
  int reply_byte1_ = 0;
  std::uint32_t reply_address_ = 0;
  std::atomic<long> logger_baud_{9600};
  std::function<void()> after_reply_;  // the answering thread's own
  // This simulator's own areas: the state their handlers keep is its own.
  std::unique_ptr<Areas> areas_;
};

// The first `bytes` bytes of the data lines a logger of that kind stores
// (2 SDI-12, else RS-485), the last line cut where the count ends
// (tests/sim/area_flash.cpp).
std::string GeneratedFlashImage(int kind, std::size_t bytes);

}  // namespace sim
