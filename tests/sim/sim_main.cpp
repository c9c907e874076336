// ostrell-logger-sim: the simulated logger as a program of its own. Prints
// the device to open, then answers until it receives SIGINT or SIGTERM.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/encoding.h"
#include "tests/sim/logger_sim.h"
#include "tests/sim/sim_area.h"

namespace {

constexpr const char* kUsage =
    "usage: ostrell-logger-sim [options]\n"
    "  --path-file FILE      also write the device path into FILE\n"
    "  --transcript FILE     append each received frame to FILE:\n"
    "                        <seconds> <baud> ok|bad <request text>\n"
    "  --set KEY=VALUE       a stored value (the keys are below)\n"
    "  --fault FAULT         kind[:arg][@Request!][#N][*count], kinds: silence, wrong-crc,\n"
    "                        cut:BYTES, noise[:HEX], delay:SECONDS, hangup; #N from the\n"
    "                        Nth matching request on (that one alone without *count),\n"
    "                        *count that many; neither: every matching request\n"
    "  --pace                replies go out no faster than the line's baud rate allows\n"
    "  --pace-bytes          as --pace, but one byte per write, each when the line has\n"
    "                        carried the one before (a peer writing byte by byte)\n"
    "  --reply-header B1:ADDR  byte 1 and bus address of the replies (hexadecimal)\n"
    "  --scenario FILE       also take options from the file's 'simulator' lines\n";

// The usage, then every key that --set takes, by area, with its initial value.
std::string Help() {
  // Keys are padded to 24 columns so the meanings line up, and a longer key gets two spaces.
  // Initial values are Windows-1252 and are converted for the terminal.
  std::string help = kUsage;
  help += "\nkeys for --set (initial value in brackets):\n";
  const sim::Areas areas = sim::MakeAreas();
  for (const sim::Area& area : areas.all()) {
    help += "  " + area.name + ":\n";
    for (const sim::AreaValue& v : area.values) {
      std::string key = "    " + v.key + (v.prefix ? "..." : "");
      if (key.size() < 24) key.resize(24, ' ');
      else key += "  ";
      help += key + v.meaning + " [" + platform::text::Cp1252ToUtf8(v.initial) + "]\n";
    }
  }
  return help;
}

// Declared ahead because Apply and ApplyScenario call each other: a --scenario option reads a file
// whose lines may hold more options.
bool Apply(sim::LoggerSim& s, const std::vector<std::string>& args, std::string* pathFile,
           std::string* error);

// Options arrive as UTF-8; the logger speaks Windows-1252 (\xHH gives any byte).
std::string ToLoggerText(const std::string& utf8) {
  // Text that cannot be converted is passed on as it came.
  return platform::text::Utf8ToCp1252(utf8).value_or(utf8);
}

bool ApplyScenario(sim::LoggerSim& s, const std::string& file, std::string* pathFile,
                   std::string* error) {
  std::ifstream in(file);
  if (!in) {
    *error = "cannot read " + file;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Only lines whose first word is "simulator" are used, and their remaining words are applied
    // as command-line options. Blank lines and all other lines are skipped.
    auto words = sim::SplitWords(ToLoggerText(line), error);
    if (words.empty() || words[0] != "simulator") continue;
    words.erase(words.begin());
    if (!Apply(s, words, pathFile, error)) return false;
  }
  return true;
}

bool Apply(sim::LoggerSim& s, const std::vector<std::string>& args, std::string* pathFile,
           std::string* error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& opt = args[i];
    // The two pacing flags take no value. Every other option consumes the next word, and if that
    // word is missing, parsing stops with an error.
    if (opt == "--pace" || opt == "--pace-bytes") {
      s.SetPacing(opt == "--pace" ? sim::Pacing::line : sim::Pacing::byte_by_byte);
      continue;
    }
    if (i + 1 >= args.size()) {
      *error = opt + ": missing value";
      return false;
    }
    const std::string& value = args[++i];
    if (opt == "--path-file") {
      *pathFile = value;
    } else if (opt == "--transcript") {
      s.SetTranscriptFile(value);
    } else if (opt == "--set") {
      // The key ends at the first '=', so the value may itself contain '='. A key that no area
      // lists is refused.
      auto eq = value.find('=');
      if (eq == std::string::npos) {
        *error = "--set needs KEY=VALUE";
        return false;
      }
      if (!sim::LoggerSim::IsKnownKey(value.substr(0, eq))) {
        *error = "--set: unknown key " + value.substr(0, eq) + " (see --help)";
        return false;
      }
      s.Set(value.substr(0, eq), value.substr(eq + 1));
    } else if (opt == "--fault") {
      auto fault = sim::ParseFault(value, error);
      if (!fault) return false;
      s.AddFault(*fault);
    } else if (opt == "--reply-header") {
      unsigned b1 = 0, addr = 0;
      if (std::sscanf(value.c_str(), "%x:%x", &b1, &addr) != 2) {
        *error = "--reply-header needs B1:ADDR";
        return false;
      }
      // Byte 1 keeps its low 8 bits and the address its low 24, matching the three address bytes
      // of a reply frame: "1F:12345678" gives 0x1F and 0x345678.
      s.SetReplyHeader(static_cast<int>(b1 & 0xFF), addr & 0xFFFFFF);
    } else if (opt == "--scenario") {
      if (!ApplyScenario(s, value, pathFile, error)) return false;
    } else {
      *error = "unknown option " + opt;
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args;
  // Arguments are converted before --help is looked for, which leaves ASCII options unchanged.
  // --help anywhere wins over every other option.
  for (int i = 1; i < argc; ++i) args.push_back(ToLoggerText(argv[i]));
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << Help();
      return 0;
    }
  }
  // The answering thread must not take the signals that end the program.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  // Blocked before the simulator and its thread exist, so the thread inherits the mask and the
  // signals are left for sigwait below.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  sim::LoggerSim logger;
  if (!logger.ok()) {
    std::cerr << "ostrell-logger-sim: cannot open a pseudo-terminal: " << std::strerror(errno)
              << "\n";
    return 1;
  }
  std::string pathFile, error;
  // Options are applied before Start, so the first request already sees the stored values, faults
  // and pacing. Bad options exit with 2, and a failed pseudo-terminal exits with 1.
  if (!Apply(logger, args, &pathFile, &error)) {
    std::cerr << "ostrell-logger-sim: " << error << "\n" << Help();
    return 2;
  }
  logger.Start();
  // std::endl flushes, so a parent reading through a pipe gets the device path at once.
  std::cout << logger.device() << std::endl;
  if (!pathFile.empty()) {
    // Renamed into place, so a reader never sees half a path.
    std::string tmp = pathFile + ".tmp";
    std::ofstream(tmp) << logger.device() << "\n";
    std::filesystem::rename(tmp, pathFile);
  }
  int sig = 0;
  // Blocks until SIGINT, SIGTERM or SIGHUP arrives; Stop then joins the answering thread before
  // the simulator is destroyed.
  sigwait(&stopSignals, &sig);
  logger.Stop();
  return 0;
}
