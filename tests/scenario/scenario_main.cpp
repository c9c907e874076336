// ostrell-scenario: runs the program headless against a logger on a device
// and checks what a user would see, step by step from a scenario file.
//
//   ostrell-scenario SCENARIO DEVICE [--transcript FILE] [--com N]
//
// DEVICE is mapped to COM N (default 7) in a COM port mapping file of a
// fresh working directory, and MAINPANEL_COMPORT is set to N before the
// first step. With --transcript (the simulator's transcript file) the
// scenario can check the request frames on the line. One step per line:
//
//   map COM<n> <device>            another line of the mapping file
//   occupy                         another program takes the device for itself
//   set <CONTROL> <value>          what a user enters (ring, number, switch, text)
//   press <CONTROL>
//   confirm yes|no                 the answer to the next question
//   expect value <CONTROL> <text>
//   expect label <CONTROL> <text>
//   expect colour <CONTROL> <0xRRGGBB>  an LED's colour, another control's background
//   expect status grey|yellow|green|red <text>
//   expect popup <title> <text>    the next message popup
//   expect question <title> <text> the next question
//   expect no-popup
//   expect frames [<request>...]   the frames received since the last check, in order
//   expect baud <rate>             the line speed of the frames of that check
//   expect console <text>          the console output since the last check, exactly
//   wait <seconds>
//
// "Double quotes" keep spaces, with \n, \" and \xHH escapes (\xHH is a byte of
// the program's Windows-1252, into which the UTF-8 file is converted). Lines starting with '#' and
// "simulator" lines (options for the simulator) are skipped. A scenario fails
// at its first failing step, and at its end when popups or frames were left
// unchecked.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "app/main.h"
#include "app/state.h"
#include "platform/encoding.h"
#include "platform/headless.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/sim/com_map.h"
#include "tests/sim/logger_sim.h"
#include "ui/Pendral_V2_6.h"

namespace {

using platform::ui::Kind;
using platform::ui::PopupRecord;

struct Step {
  int line = 0;
  std::vector<std::string> words;
};

struct Failure {
  std::string what;
};

// Output of the program's console (its debug trace), read from a pipe.
class ConsoleCapture {
 public:
  bool Start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);
    if (dup2(fds[1], STDOUT_FILENO) < 0) return false;
    ::close(fds[1]);
    read_fd_ = fds[0];
    fcntl(read_fd_, F_SETFL, O_NONBLOCK);
    return true;
  }
  void Drain() {
    std::fflush(stdout);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(read_fd_, buf, sizeof buf)) > 0) text_.append(buf, static_cast<size_t>(n));
  }
  std::string Take() {
    Drain();
    return std::exchange(text_, {});
  }

 private:
  int read_fd_ = -1;
  std::string text_;
};

struct ControlRef {
  int panel = 0;
  int id = 0;
  Kind kind = Kind::TextMsg;
  bool is_double = false;
};

std::string Show(std::string_view cp1252) {
  std::string out;
  for (char c : platform::text::Cp1252ToUtf8(cp1252)) {
    if (c == '\n') out += "\\n";
    else out.push_back(c);
  }
  return "\"" + out + "\"";
}

class Runner {
 public:
  Runner(std::shared_ptr<platform::ui::HeadlessFrontEnd> front, ConsoleCapture* console,
         std::string transcript, int comPort, const sim::ComMapDir* dir, std::string device)
      : device_(std::move(device)),
        front_(std::move(front)),
        console_(console),
        transcript_(std::move(transcript)),
        com_port_(comPort),
        dir_(dir) {}

  ~Runner() {
    if (occupied_fd_ >= 0) ::close(occupied_fd_);
  }

  // Runs every step; false after the first failure (reported on stderr).
  bool Run(const std::vector<Step>& steps) {
    try {
      OnMain([&] { UserSetIntByName("MAINPANEL_COMPORT", com_port_); });
      console_->Take();
      for (const Step& s : steps) {
        current_ = &s;
        Execute(s.words);
        console_->Drain();
      }
      current_ = nullptr;
      auto popups = front_->Popups();
      if (popup_index_ < popups.size()) {
        throw Failure{"popup left unchecked: " + Show(popups[popup_index_].title) + " " +
                      Show(popups[popup_index_].text)};
      }
      if (!transcript_.empty()) {
        auto frames = ReadTranscript();
        if (frame_index_ < frames.size()) {
          throw Failure{"frame left unchecked: " + Show(frames[frame_index_].text)};
        }
      }
      return true;
    } catch (const Failure& f) {
      std::cerr << "FAILED";
      if (current_) std::cerr << " at line " << current_->line;
      std::cerr << ": " << f.what << "\n";
      return false;
    }
  }

 private:
  // Runs f on the program's main thread, as the event loop would.
  void OnMain(std::function<void()> f) {
    auto done = std::make_shared<std::promise<void>>();
    auto result = done->get_future();
    front_->Post([f = std::move(f), done] {
      try {
        f();
        done->set_value();
      } catch (...) {
        done->set_exception(std::current_exception());
      }
    });
    result.get();
  }

  ControlRef Find(const std::string& name) {
    ControlRef ref;
    bool found = platform::ui::WithModel([&](platform::ui::Model& m) {
      for (auto& [handle, panel] : m.panels) {
        for (auto& c : panel.controls) {
          if (c.name == name) {
            ref = {handle, c.id, c.kind, c.is_double};
            return true;
          }
        }
      }
      return false;
    });
    if (!found) throw Failure{"no control named " + name};
    return ref;
  }

  void UserSetIntByName(const std::string& name, int value) {
    ControlRef c = Find(name);
    platform::ui::UserSetInt(c.panel, c.id, value);
  }

  static int Number(const std::string& text) {
    try {
      std::size_t used = 0;
      int v = std::stoi(text, &used, 0);
      if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    throw Failure{"not a number: " + text};
  }

  std::string ValueOf(const ControlRef& c) {
    if (c.kind == Kind::String || c.kind == Kind::TextMsg || c.kind == Kind::TextBox) {
      std::string s;
      GetCtrlVal(c.panel, c.id, &s);
      return s;
    }
    if (c.is_double) {
      double d = 0;
      GetCtrlVal(c.panel, c.id, &d);
      std::ostringstream o;
      o << d;
      return o.str();
    }
    int v = 0;
    GetCtrlVal(c.panel, c.id, &v);
    return std::to_string(v);
  }

  int ColourOf(const ControlRef& c) {
    int v = 0;
    GetCtrlAttribute(c.panel, c.id, c.kind == Kind::Led ? ATTR_ON_COLOR : ATTR_TEXT_BGCOLOR, &v);
    return v;
  }

  void Expect(bool ok, const std::string& what) {
    if (!ok) throw Failure{what};
  }

  void Need(const std::vector<std::string>& w, std::size_t count) {
    if (w.size() != count) throw Failure{"expected " + std::to_string(count - 1) + " arguments"};
  }

  std::vector<sim::Frame> ReadTranscript() {
    std::vector<sim::Frame> frames;
    std::ifstream in(transcript_, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      if (auto f = sim::ParseFrameLine(line)) frames.push_back(*f);
    }
    return frames;
  }

  void Execute(const std::vector<std::string>& w) {
    const std::string& verb = w[0];
    if (verb == "map") {
      Need(w, 3);
      if (w[1].rfind("COM", 0) != 0) throw Failure{"map needs COM<n>"};
      dir_->Map(Number(w[1].substr(3)), w[2]);
    } else if (verb == "occupy") {
      Need(w, 1);
      int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) throw Failure{"cannot occupy " + device_};
      occupied_fd_ = fd;  // held until the runner ends
    } else if (verb == "set") {
      Need(w, 3);
      ControlRef c = Find(w[1]);
      OnMain([&] {
        if (c.kind == Kind::String) {
          platform::ui::UserTypeText(c.panel, c.id, w[2]);
          platform::ui::UserCommitText(c.panel, c.id);
        } else if (c.is_double) {
          platform::ui::UserSetDouble(c.panel, c.id, std::stod(w[2]));
        } else {
          platform::ui::UserSetInt(c.panel, c.id, Number(w[2]));
        }
      });
    } else if (verb == "press") {
      Need(w, 2);
      ControlRef c = Find(w[1]);
      OnMain([&] { platform::ui::UserPress(c.panel, c.id); });
    } else if (verb == "confirm") {
      Need(w, 2);
      if (w[1] != "yes" && w[1] != "no") throw Failure{"confirm yes or no"};
      front_->QueueConfirm(w[1] == "yes" ? 1 : 0);
    } else if (verb == "wait") {
      Need(w, 2);
      std::this_thread::sleep_for(std::chrono::duration<double>(std::stod(w[1])));
    } else if (verb == "expect" && w.size() >= 2) {
      ExpectStep(w);
    } else {
      throw Failure{"unknown step " + verb};
    }
  }

  void ExpectStep(const std::vector<std::string>& w) {
    const std::string& what = w[1];
    if (what == "value" || what == "label") {
      Need(w, 4);
      ControlRef c = Find(w[2]);
      std::string got;
      OnMain([&] {
        if (what == "value") {
          got = ValueOf(c);
        } else {
          GetCtrlAttribute(c.panel, c.id, ATTR_LABEL_TEXT, &got);
        }
      });
      Expect(got == w[3], w[2] + " " + what + " is " + Show(got) + ", expected " +
                                      Show(w[3]));
    } else if (what == "colour") {
      Need(w, 4);
      ControlRef c = Find(w[2]);
      int got = 0;
      OnMain([&] { got = ColourOf(c); });
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%06X", got);
      Expect(got == Number(w[3]), w[2] + " colour is " + buf + ", expected " + w[3]);
    } else if (what == "status") {
      Need(w, 4);
      static const std::pair<const char*, int> colours[] = {
          {"grey", VAL_GRAY}, {"yellow", VAL_YELLOW}, {"green", VAL_GREEN}, {"red", VAL_RED}};
      int want = -1;
      for (auto& [name, value] : colours) {
        if (w[2] == name) want = value;
      }
      if (want < 0) throw Failure{"status colour grey, yellow, green or red"};
      int colour = 0;
      std::string text;
      ControlRef led = Find("MAINPANEL_STATUS_LED");
      OnMain([&] {
        colour = ColourOf(led);
        GetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, &text);
      });
      char buf[64];
      std::snprintf(buf, sizeof buf, "status colour 0x%06X, expected 0x%06X", colour, want);
      Expect(colour == want, buf);
      Expect(text == w[3], "status text " + Show(text) + ", expected " + Show(w[3]));
    } else if (what == "popup" || what == "question") {
      Need(w, 4);
      auto popups = front_->Popups();
      Expect(popup_index_ < popups.size(), "no further popup was shown");
      const PopupRecord& p = popups[popup_index_++];
      auto kind = what == "popup" ? PopupRecord::Message : PopupRecord::Confirm;
      Expect(p.kind == kind, "popup " + Show(p.title) + " is not a " + what);
      Expect(p.title == w[2], "popup title " + Show(p.title) + ", expected " +
                                          Show(w[2]));
      Expect(p.text == w[3], "popup text " + Show(p.text) + ", expected " +
                                         Show(w[3]));
    } else if (what == "no-popup") {
      Need(w, 2);
      auto popups = front_->Popups();
      Expect(popup_index_ == popups.size(),
             "unexpected popup " + (popup_index_ < popups.size()
                                        ? Show(popups[popup_index_].title) + " " +
                                              Show(popups[popup_index_].text)
                                        : std::string()));
    } else if (what == "frames") {
      if (transcript_.empty()) throw Failure{"expect frames needs --transcript"};
      std::vector<std::string> want;
      for (std::size_t i = 2; i < w.size(); ++i) want.push_back(w[i]);
      // A send returns once its bytes have left, which can be just before the
      // simulator has written them down: wait briefly for the frames wanted,
      // and a moment for stragglers when none are.
      auto frames = ReadTranscript();
      for (int i = 0; i < 200 && frames.size() < frame_index_ + want.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        frames = ReadTranscript();
      }
      if (want.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        frames = ReadTranscript();
      }
      std::vector<std::string> got;
      last_frames_.clear();
      for (std::size_t i = frame_index_; i < frames.size(); ++i) {
        got.push_back(frames[i].text);
        last_frames_.push_back(frames[i]);
        Expect(frames[i].crc_ok, "frame " + Show(frames[i].text) + " arrived with a bad CRC");
      }
      frame_index_ = frames.size();
      std::string list;
      for (auto& g : got) list += " " + Show(g);
      Expect(got == want, "frames on the line:" + (list.empty() ? " none" : list));
    } else if (what == "baud") {
      Need(w, 3);
      Expect(!last_frames_.empty(), "expect baud follows expect frames");
      for (const auto& f : last_frames_) {
        Expect(f.baud == Number(w[2]),
               "frame " + Show(f.text) + " at " + std::to_string(f.baud) + " baud");
      }
    } else if (what == "console") {
      Need(w, 3);
      std::string got = console_->Take();
      Expect(got == w[2], "console " + Show(got) + ", expected " + Show(w[2]));
    } else {
      throw Failure{"unknown expectation " + what};
    }
  }

  std::string device_;
  int occupied_fd_ = -1;
  std::shared_ptr<platform::ui::HeadlessFrontEnd> front_;
  ConsoleCapture* console_;
  std::string transcript_;
  int com_port_;
  const sim::ComMapDir* dir_;
  const Step* current_ = nullptr;
  std::size_t popup_index_ = 0;
  std::size_t frame_index_ = 0;
  std::vector<sim::Frame> last_frames_;
};

bool ReadScenario(const std::string& file, std::vector<Step>* steps) {
  std::ifstream in(file);
  if (!in) {
    std::cerr << "ostrell-scenario: cannot read " << file << "\n";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    auto cp1252 = platform::text::Utf8ToCp1252(line);
    if (!cp1252) {
      std::cerr << file << ":" << number << ": text outside Windows-1252\n";
      return false;
    }
    std::string error;
    auto words = sim::SplitWords(*cp1252, &error);
    if (!error.empty()) {
      std::cerr << file << ":" << number << ": " << error << "\n";
      return false;
    }
    if (words.empty() || words[0][0] == '#' || words[0] == "simulator") continue;
    steps->push_back({number, std::move(words)});
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::cerr << "usage: ostrell-scenario SCENARIO DEVICE [--transcript FILE] [--com N]\n";
    return 2;
  }
  std::string scenario = argv[1], device = argv[2], transcript;
  int comPort = 7;
  for (int i = 3; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    if (opt == "--transcript") transcript = std::filesystem::absolute(argv[i + 1]).string();
    else if (opt == "--com") comPort = std::atoi(argv[i + 1]);
    else {
      std::cerr << "ostrell-scenario: unknown option " << opt << "\n";
      return 2;
    }
  }
  std::vector<Step> steps;
  if (!ReadScenario(scenario, &steps)) return 2;

  // A working directory of its own: the mapping file, and no panel state of a
  // previous run.
  sim::ComMapDir dir;
  dir.Map(comPort, device);
  ConsoleCapture console;
  if (!console.Start()) {
    std::cerr << "ostrell-scenario: cannot capture the console\n";
    return 2;
  }

  auto front = std::make_shared<platform::ui::HeadlessFrontEnd>();
  platform::ui::InstallFrontEnd(front);
  platform::ui::AddResourceSearchDirectory(OSTRELL_UI_DIR);

  bool passed = false;
  std::thread script([&] {
    Runner runner(front, &console, transcript, comPort, &dir, device);
    passed = runner.Run(steps);
    front->Post([] { QuitUserInterface(0); });
  });
  char* args[] = {argv[0], nullptr};
  int started = app_main(1, args);
  if (started != 0) {
    std::cerr << "ostrell-scenario: the program did not start\n";
    std::_Exit(2);  // the script waits on an event loop that never ran
  }
  script.join();
  if (passed) std::cerr << "passed: " << scenario << "\n";
  return passed ? 0 : 1;
}
