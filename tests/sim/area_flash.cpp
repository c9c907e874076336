// The simulated logger's flash memory: an image of stored data lines, its
// status, the chunked read, the block erase and the switch of the logger's
// serial rate for the read-out.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "tests/sim/sim_area.h"

namespace sim {

namespace {

// The erase block size; Empty counts blocks rounding up, so the default 100000 bytes are blocks 0
// and 1.
constexpr std::size_t kBlockBytes = 65535;
// Caps the byte count of a single ReadFlash! reply.
constexpr std::size_t kLargestReply = 65535;

// "12.03.2021 10:15:00" plus `minutes`.
std::string Timestamp(long minutes) {
  using namespace std::chrono;
  sys_days start = year{2021} / March / 12;
  // Minutes since the start day's midnight: 900 minutes gives 1515, which is one day on and 75
  // minutes, so 01:15 on the next day.
  long total = 10 * 60 + 15 + minutes;
  year_month_day day{start + days{total / (24 * 60)}};
  long minuteOfDay = total % (24 * 60);
  char text[32];
  std::snprintf(text, sizeof text, "%02u.%02u.%04d %02ld:%02ld:00",
                static_cast<unsigned>(day.day()), static_cast<unsigned>(day.month()),
                static_cast<int>(day.year()), minuteOfDay / 60, minuteOfDay % 60);
  return text;
}

// One stored measurement every 15 minutes, values varying from line to line.
std::string DataLine(int kind, long index) {
  char values[64];
  if (kind == 2) {
    std::snprintf(values, sizeof values, ",+%.2f-%.2f+%.2f", 1.5 + (index % 89) * 0.01,
                  2.25 + (index % 13) * 0.05, 3.0 + (index % 7) * 0.25);
  } else {
    std::snprintf(values, sizeof values, ",%.2f,%.2f,%.2f,%.3f", 1.52 + (index % 97) * 0.01,
                  20.25 + (index % 40) * 0.25, 13.40 - (index % 10) * 0.01,
                  0.045 + (index % 7) * 0.001);
  }
  // Line n is stamped n times 15 minutes after the start and ends in CR LF.
  return Timestamp(index * 15) + values + "\r\n";
}

// Only a text stol reads to its last character counts; "12x", an empty text or an out-of-range
// number gives the fallback.
long Number(const std::string& text, long fallback) {
  try {
    std::size_t used = 0;
    long value = std::stol(text, &used);
    if (used == text.size()) return value;
  } catch (const std::exception&) {
  }
  return fallback;
}

// The memory's bytes, built again only when the values that make them change.
class FlashMemory {
 public:
  // Erasing some blocks does not shrink the count: it stays the full image size until every block
  // is erased, then drops to 0.
  std::size_t Used(const LoggerSim& logger) {
    std::lock_guard lock(mu_);
    Refresh(logger);
    return Empty() ? 0 : image_.size();
  }

  // Bytes offset to offset + count - 1, short past the end.
  std::string Read(const LoggerSim& logger, std::size_t offset, std::size_t count) {
    std::lock_guard lock(mu_);
    Refresh(logger);
    if (Empty() || offset >= image_.size()) return std::string();
    return image_.substr(offset, count);
  }

  // Any block number is recorded; numbers past the image's last block never count towards Empty.
  void Erase(std::size_t block) {
    std::lock_guard lock(mu_);
    erased_.insert(block);
  }

 private:
  // The image is rebuilt only when flash_file, flash_kind or flash_used changes, and each rebuild
  // forgets the erasures, so erased blocks stay erased only while those settings stay the same.
  void Refresh(const LoggerSim& logger) {
    std::string file = logger.Get("flash_file");
    std::string kind = logger.Get("flash_kind");
    if (kind.empty()) kind = logger.Get("logger_type") == "2" ? "sdi12" : "rs485";
    std::string used = logger.Get("flash_used");
    std::string key = file + '\n' + kind + '\n' + used;
    if (key == key_) return;
    key_ = key;
    erased_.clear();
    if (!file.empty()) {
      std::ifstream in(file, std::ios::binary);
      image_.assign(std::istreambuf_iterator<char>(in), {});
    } else {
      // An unreadable flash_used gives 100000 bytes, a negative one none.
      long bytes = Number(used, 100000);
      image_ = GeneratedFlashImage(kind == "sdi12" ? 2 : 1,
                                   static_cast<std::size_t>(bytes < 0 ? 0 : bytes));
    }
  }

  // Once every block that holds data is erased, the memory is empty.
  bool Empty() const {
    // An empty image has no blocks, so it counts as empty at once and Used reports 0.
    std::size_t blocks = (image_.size() + kBlockBytes - 1) / kBlockBytes;
    for (std::size_t b = 0; b < blocks; ++b) {
      if (!erased_.count(b)) return false;
    }
    return true;
  }

  // Guards the key, the image and the erased set across the calls of all three handlers.
  std::mutex mu_;
  std::string key_ = "\x01";  // no key yet: the first use builds the image
  std::string image_;
  std::set<std::size_t> erased_;
};

// A count must be a whole number from 0 up; "-1" is refused as well, so the fallback can never
// pass as a count.
bool ParseCount(std::string_view text, long* value) {
  std::string s(text);
  long v = Number(s, -1);
  if (s.empty() || v < 0) return false;
  *value = v;
  return true;
}

}  // namespace

// Whole lines are appended until there are at least `bytes`, then the tail is cut, so the last
// line may end part-way; 0 bytes gives an empty image.
std::string GeneratedFlashImage(int kind, std::size_t bytes) {
  std::string image;
  image.reserve(bytes + 64);
  for (long index = 0; image.size() < bytes; ++index) image += DataLine(kind, index);
  image.resize(bytes);
  return image;
}

}  // namespace sim

// The three memory handlers share one FlashMemory through the shared pointer, so a block erased by
// EraseFlashBlock! shows in later reads and status replies.
SIM_AREA(area_flash) {
  using sim::LoggerSim;
  // This simulator's own memory.
  auto memory = std::make_shared<sim::FlashMemory>();
  std::vector<std::pair<std::string, sim::Handler>> handlers;

  handlers.emplace_back("GetFlashStatus!", [memory](LoggerSim& s, std::string_view)
                                               -> std::optional<std::string> {
    std::string status = s.Get("flash_status");
    if (!status.empty()) return status;
    // With the defaults this is "4194304,100000", and "4194304,0" once blocks 0 and 1 are erased.
    return s.Get("flash_total") + "," + std::to_string(memory->Used(s));
  });

  // "ReadFlash!offset,count": the stored bytes from offset on, short past the end.
  handlers.emplace_back("ReadFlash!", [memory](LoggerSim& s, std::string_view args)
                                          -> std::optional<std::string> {
    std::size_t comma = args.find(',');
    long offset = 0, count = 0;
    // Both parts must be counts; a missing comma or a bad part returns std::nullopt.
    if (comma == std::string_view::npos || !sim::ParseCount(args.substr(0, comma), &offset) ||
        !sim::ParseCount(args.substr(comma + 1), &count)) {
      return std::nullopt;
    }
    // The count is capped at kLargestReply, so "ReadFlash!0,100000" returns at most 65535 bytes.
    return memory->Read(s, static_cast<std::size_t>(offset),
                        std::min(static_cast<std::size_t>(count), sim::kLargestReply));
  });

  handlers.emplace_back("EraseFlashBlock!", [memory](LoggerSim&, std::string_view args)
                                                -> std::optional<std::string> {
    long block = 0;
    if (!sim::ParseCount(args, &block)) return std::nullopt;
    memory->Erase(static_cast<std::size_t>(block));
    return std::string("Block erased");
  });

  // The logger answers at its old rate and only then switches its port.
  handlers.emplace_back("SetBaudrate!", [](LoggerSim& s, std::string_view args)
                                            -> std::optional<std::string> {
    long baud = 0;
    // Only 9600 and 230400 are taken; another rate, or text that is not a count, gets the refusal
    // text and leaves the rate alone.
    if (!sim::ParseCount(args, &baud) || (baud != 9600 && baud != 230400)) {
      return std::string("Baudrate not supported");
    }
    // The reply still names the new rate, while the switch itself waits for AfterReply.
    s.AfterReply([&s, baud] { s.SetLoggerBaud(baud); });
    return "Baudrate changed to " + std::to_string(baud);
  });

  areas.Add({"flash memory",
             {
                 {"flash_used", "100000", "bytes of generated data lines in the memory"},
                 {"flash_kind", "", "rs485 or sdi12: the kind of lines generated; empty: by "
                                    "logger_type (2 SDI-12, else RS-485)"},
                 {"flash_file", "", "a file whose bytes are the memory, in place of generated "
                                    "lines"},
                 {"flash_total", "4194304", "the memory's capacity in GetFlashStatus!"},
                 {"flash_status", "", "a reply to GetFlashStatus! in place of \"total,used\""},
             },
             std::move(handlers)});
}
