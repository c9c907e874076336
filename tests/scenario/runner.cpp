// The runner's steps: reading them, acting them out (set-up, the user,
// answers to popups, waiting), their table with the help text, and a run.
#include "tests/scenario/runner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>
#include <utility>

#include "platform/encoding.h"
#include "platform/ui_dispatch.h"
#include "platform/utility.h"
#include "tests/scenario/runner_impl.h"

namespace scenario {

using Clock = std::chrono::steady_clock;

namespace {

// The limit for wait until/while when the step gives no seconds.
constexpr double kDefaultWaitSeconds = 5;

// Greedy word wrap so that the indent plus the text stays within 78 columns; with a six-space
// indent, 72 are left for text. Words are split at single spaces, and a word longer than the width
// goes unbroken on a line of its own.
void PrintWrapped(std::ostream& out, const std::string& text, const char* indent) {
  const std::size_t width = 78 - std::string_view(indent).size();
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    // The line is written out before a word that would overflow it. The first word of a line is
    // always taken, so the loop always makes progress.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out << indent << line << "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  if (!line.empty()) out << indent << line << "\n";
}

}  // namespace

// Runs f on the GUI thread through Post and blocks the runner until it has run. Anything f throws,
// a Failure included, travels through the promise and is rethrown here by result.get(). If a quit
// was requested, it throws at once, because a posted task might never run.
void Runner::Impl::OnMain(std::function<void()> f) {
  if (setup.front->quit_requested()) throw Failure{"the program has ended"};
  auto done = std::make_shared<std::promise<void>>();
  auto result = done->get_future();
  setup.front->Post([f = std::move(f), done] {
    try {
      f();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  result.get();
}

// The key is the first word, or "expect" plus the second. The first table entry with that key
// runs. Entries sharing a key point to the same method, which tells the forms apart by word count.
// Any other expect <name> is tried as a window check.
void Runner::Impl::Execute(const Words& w) {
  std::string key = w[0];
  if (key == "expect" && w.size() > 1) key += " " + w[1];
  for (const auto& def : Steps()) {
    if (key == def.key) {
      (this->*def.run)(w);
      return;
    }
  }
  if (w[0] == "expect" && w.size() > 1) {
    if (const WindowCheck* check = FindWindowCheck(w[1])) {
      ExpectWindow(*check, Words(w.begin() + 2, w.end()));
      return;
    }
  }
  throw Failure{"unknown step " + key + " (ostrell-scenario --help lists them)"};
}

// Succeeds when the word count is one of counts. Otherwise the message lists every syntax of the
// step's key, joined by " | "; for example, "put a" lists both forms of put.
void Runner::Impl::Need(const Words& w, std::initializer_list<std::size_t> counts) {
  for (std::size_t n : counts) {
    if (w.size() == n) return;
  }
  std::string key = w[0] == "expect" ? w[0] + " " + w[1] : w[0];
  std::string forms;
  for (const auto& def : Steps()) {
    if (key == def.key) forms += std::string(forms.empty() ? "" : " | ") + def.syntax;
  }
  throw Failure{"malformed step; expected " + forms};
}

// Names come as Windows-1252 and become UTF-8 paths. Absolute ones stand as they are; relative
// ones count from the working directory, when there is one.
fs::path Runner::Impl::Local(const std::string& name) const {
  fs::path p = platform::text::Cp1252ToUtf8(name);
  return p.is_absolute() || !setup.work ? p : setup.work->path() / p;
}

fs::path Runner::Impl::Fixture(const std::string& name) const {
  return setup.fixtures / platform::text::Cp1252ToUtf8(name);
}

std::string Runner::Impl::Content(const Words& w, std::size_t at) const {
  if (w.size() == at + 1) return w[at];
  if (w[at] != "fixture") throw Failure{"expected a text, or fixture <file>"};
  bool ok = false;
  std::string bytes = ReadBytes(Fixture(w[at + 1]), &ok);
  if (!ok) throw Failure{"no fixture " + Fixture(w[at + 1]).string()};
  return bytes;
}

// "COM3" gives the number parsed from "3"; rfind at position 0 tests that the word starts with
// "COM".
void Runner::Impl::Map(const Words& w) {
  Need(w, {3});
  if (w[1].rfind("COM", 0) != 0) throw Failure{"map needs COM<n>"};
  if (!setup.work) throw Failure{"map needs the program's working directory"};
  setup.work->Map(Number(w[1].substr(3)), w[2]);
}

// Opens the device and takes an exclusive lock without blocking, so the step fails at once if
// another holder has the lock.
void Runner::Impl::Occupy(const Words& w) {
  Need(w, {1});
  int fd = ::open(setup.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) ::close(fd);
    throw Failure{"cannot occupy " + setup.device};
  }
  // A second occupy releases the descriptor held before.
  if (occupied_fd >= 0) ::close(occupied_fd);
  occupied_fd = fd;  // held until the runner ends
}

// Missing parent folders are created; an error doing so is ignored and surfaces as the write
// failing. An existing file is truncated.
void Runner::Impl::Put(const Words& w) {
  Need(w, {3, 4});
  std::string bytes = Content(w, 2);
  fs::path target = Local(w[1]);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw Failure{"cannot write " + target.string()};
}

// create_symlink fails if the name already exists, and that fails the step.
void Runner::Impl::MakeLink(const Words& w) {
  Need(w, {3});
  fs::path link = Local(w[1]);
  std::error_code ec;
  if (link.has_parent_path()) fs::create_directories(link.parent_path(), ec);
  // The target as written: a relative one is read from the link's folder.
  fs::create_symlink(platform::text::Cp1252ToUtf8(w[2]), link, ec);
  if (ec) throw Failure{"cannot make the link " + link.string() + ": " + ec.message()};
}

void Runner::Impl::SetMode(const Words& w) {
  Need(w, {3});
  int mode = Mode(w[2]);
  if (mode < 0) throw Failure{"mode takes permission bits in octal, such as 0600"};
  fs::path file = Local(w[1]);
  if (::chmod(file.c_str(), static_cast<mode_t>(mode)) != 0) {
    throw Failure{"cannot set the mode of " + file.string()};
  }
}

// The PC's clock stands still at the given moment, so a scenario knows the
// date and time that the program reads from it.
void Runner::Impl::PcClock(const Words& w) {
  // c starts zeroed, and sscanf fills in the fields from the two words.
  Need(w, {3});
  platform::FakeClock c{};
  char rest = 0;
  // The trailing %c catches extra characters: a date followed by anything makes sscanf return 4,
  // and the step fails.
  if (std::sscanf(w[1].c_str(), "%d-%d-%d%c", &c.year, &c.month, &c.day, &rest) != 3 ||
      std::sscanf(w[2].c_str(), "%d:%d:%d%c", &c.hours, &c.minutes, &c.seconds, &rest) != 3) {
    throw Failure{"clock takes YYYY-MM-DD hh:mm:ss"};
  }
  platform::SetFakeClock(&c);
}

// The cell that "<TABLE> <column> <row>" names.
Point Runner::Impl::TableCell(const Control& table, const Words& w) {
  // w[2] is the column and w[3] the row, as MakePoint takes them.
  if (table.kind != platform::ui::Kind::Table) throw Failure{table.name + " is no table"};
  return MakePoint(Number(w[2]), Number(w[3]));
}

// Three words set a control, five set a table cell. The user action runs on the GUI thread, and a
// Failure it throws (a control the user could not reach) comes back through OnMain.
void Runner::Impl::Set(const Words& w) {
  Need(w, {3, 5});
  Control c = FindControl(w[1]);
  if (w.size() == 3) {
    OnMain([&] { UserSet(c, w[2]); });
  } else {
    Point cell = TableCell(c, w);
    OnMain([&] { UserSetCell(c, cell, w[4]); });
  }
}

// Two words press a button, four press a table's button cell, handled the same way as Set.
void Runner::Impl::Press(const Words& w) {
  Need(w, {2, 4});
  Control c = FindControl(w[1]);
  if (w.size() == 2) {
    OnMain([&] { UserPressButton(c); });
  } else {
    Point cell = TableCell(c, w);
    OnMain([&] { UserPressCell(c, cell); });
  }
}

// Queues 1 for yes and 0 for no. The count lets CheckTheEnd find answers that no question used.
void Runner::Impl::Confirm(const Words& w) {
  Need(w, {2});
  if (w[1] != "yes" && w[1] != "no") throw Failure{"confirm yes or no"};
  setup.front->QueueConfirm(w[1] == "yes" ? 1 : 0);
  ++confirms_given;
}

// Each answer is counted, as in Confirm; cancel queues VAL_NO_FILE_SELECTED with an empty path.
void Runner::Impl::File(const Words& w) {
  Need(w, {2});
  ++files_given;
  if (w[1] == "cancel") {
    setup.front->QueueFileSelect(VAL_NO_FILE_SELECTED, "");
    return;
  }
  // A dialog hands the program a whole path, as the user's choice.
  std::string path = w[1];
  // A relative name gets the working directory in front, converted to Windows-1252 like every
  // other path the program is handed.
  if (path[0] != '/' && setup.work) {
    auto dir = platform::text::Utf8ToCp1252(setup.work->path().string());
    if (!dir) throw Failure{"the working directory's name is outside Windows-1252"};
    path = *dir + "/" + path;
  }
  setup.front->QueueFilePath(path);
}

// Two words wait that many seconds. Otherwise the step must read "until" or "while" with at least
// two more words, or Need({2}) throws with the wait syntaxes.
void Runner::Impl::Wait(const Words& w) {
  if (w.size() == 2) {
    std::this_thread::sleep_for(std::chrono::duration<double>(Seconds(w[1])));
    return;
  }
  if (w.size() < 4 || (w[1] != "until" && w[1] != "while")) Need(w, {2});
  bool until = w[1] == "until";
  Words args(w.begin() + 2, w.end());
  // If the first word names a check, that check is used; otherwise the words are a control and a
  // value for the value check.
  const WindowCheck* check = FindWindowCheck(args[0]);
  if (check) {
    args.erase(args.begin());
  } else {
    check = FindWindowCheck("value");  // wait until <CONTROL> <value>
  }
  // The optional seconds are recognised by argument count, and that count would be ambiguous for a
  // check that takes extra arguments.
  if (check->more_allowed) throw Failure{std::string("wait cannot take ") + check->name};
  double limit = kDefaultWaitSeconds;
  // One word more than the check takes is the time limit; for a check of two arguments, three
  // words mean the last one gives the seconds.
  if (args.size() == check->arguments + 1) {
    limit = Seconds(args.back());
    args.pop_back();
  }
  if (args.size() != check->arguments) {
    throw Failure{std::string("malformed step; expected wait ") + w[1] + " " + check->syntax +
                  " [<seconds>]"};
  }
  auto deadline = Deadline(limit);
  for (;;) {
    std::string mismatch;
    OnMain([&] { mismatch = check->mismatch(args); });
    // until returns once the check holds, and while returns once it fails.
    if (mismatch.empty() == until) return;
    // The deadline is tested only after a try, so even a limit of 0 checks once.
    if (Clock::now() >= deadline) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g s", limit);
      if (until) throw Failure{std::string("not within ") + seconds + ": " + mismatch};
      std::string what = check->name;
      for (const auto& a : args) what += " " + Show(a);
      throw Failure{std::string("still ") + what + " after " + seconds};
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Built once. Its order is the order of --help; PrintSteps writes a group heading whenever the
// group changes, so entries of one group must stand together. Need lists every entry that shares a
// key.
const std::vector<Runner::Impl::StepDef>& Runner::Impl::Steps() {
  static const char* const kSetUp = "Set-up";
  static const char* const kUser =
      "The user (a step fails where a user could not act: on a control dimmed, hidden or in "
      "a window not shown, an indicator, a read-only cell; a control on any tab page counts "
      "as within reach)";
  static const char* const kAnswers =
      "Answers to the next popups of a kind, in order (given before the step that shows "
      "them; without one a question is answered no and a file dialog cancelled)";
  static const char* const kWaiting = "Waiting";
  static const char* const kChecks = "Checks";
  static const std::vector<StepDef> steps = {
      {kSetUp, "map", "map COM<n> <device>", "another line of the COM port mapping file",
       &Impl::Map},
      {kSetUp, "occupy", "occupy", "another program takes the logger's device for itself",
       &Impl::Occupy},
      {kSetUp, "put", "put <file> <text>",
       "a file in the working directory that holds the text's bytes", &Impl::Put},
      {kSetUp, "put", "put <file> fixture <fixture>",
       "a copy of a fixture file, named from the scenario's folder", &Impl::Put},
      {kSetUp, "link", "link <name> <target>",
       "a symbolic link in the working directory to the target as written (a relative one "
       "counts from the link's folder)",
       &Impl::MakeLink},
      {kSetUp, "mode", "mode <file> <octal>", "sets a file's permission bits, such as 0600",
       &Impl::SetMode},
      {kSetUp, "clock", "clock <YYYY-MM-DD> <hh:mm:ss>",
       "the PC's date and time stand still at this moment from now on", &Impl::PcClock},
      {kUser, "set", "set <CONTROL> <value>",
       "enters and commits a value: a text, a number, a ring's item value, 0/1 for a "
       "switch",
       &Impl::Set},
      {kUser, "set", "set <TABLE> <column> <row> <text>",
       "types the text into a text cell and leaves it, or chooses the ring cell's item of "
       "that text",
       &Impl::Set},
      {kUser, "press", "press <CONTROL>", "presses a button", &Impl::Press},
      {kUser, "press", "press <TABLE> <column> <row>",
       "presses a button cell, such as a row's Active cell", &Impl::Press},
      {kAnswers, "confirm", "confirm yes|no", "answers the next question", &Impl::Confirm},
      {kAnswers, "file", "file <file>",
       "answers the next file dialog with the file (in the working directory, or an absolute "
       "path): an existing file or a new name, by whether it exists when the dialog is "
       "answered",
       &Impl::File},
      {kAnswers, "file", "file cancel", "cancels the next file dialog", &Impl::File},
      {kWaiting, "wait", "wait <seconds>", "waits", &Impl::Wait},
      {kWaiting, "wait", "wait until <CONTROL> <value> [<seconds>]",
       "waits until the control shows the value (short for wait until value ...)", &Impl::Wait},
      {kWaiting, "wait", "wait until <check> [<seconds>]",
       "waits until a check of the window below holds, up to the seconds given (default 5); "
       "fails if it does not",
       &Impl::Wait},
      {kWaiting, "wait", "wait while <check> [<seconds>]",
       "waits until the check no longer holds, the same way", &Impl::Wait},
      {kChecks, "expect popup", "expect popup <title> <text>",
       "the next popup is a message with this title and text (waits a moment for one shown "
       "from a timer thread)",
       &Impl::ExpectPopup},
      {kChecks, "expect question", "expect question <title> <text>", "the next popup is a question",
       &Impl::ExpectPopup},
      {kChecks, "expect file-dialog", "expect file-dialog <title> <pattern>",
       "the next popup is a file dialog with this title and file pattern", &Impl::ExpectPopup},
      {kChecks, "expect no-popup", "expect no-popup", "no popup beyond those checked",
       &Impl::ExpectNoPopup},
      {kChecks, "expect frames", "expect frames [<request>...]",
       "the request frames on the line since the last check, in order", &Impl::ExpectFrames},
      {kChecks, "expect baud", "expect baud <rate>...",
       "the line speed of those frames: one for all, or one for each", &Impl::ExpectBaud},
      {kChecks, "expect console", "expect console <text>",
       "the console output since the last check, exactly", &Impl::ExpectConsole},
      {kChecks, "expect file", "expect file <file> <text>",
       "the file in the working directory holds exactly these bytes", &Impl::ExpectFile},
      {kChecks, "expect file", "expect file <file> fixture <fixture>",
       "the file holds exactly the fixture's bytes", &Impl::ExpectFile},
      {kChecks, "expect no-file", "expect no-file <file>", "there is no such file",
       &Impl::ExpectNoFile},
      {kChecks, "expect link", "expect link <name> <target>",
       "the name is still a symbolic link to the target as written", &Impl::ExpectLink},
      {kChecks, "expect mode", "expect mode <file> <octal>",
       "the file (a link's file) has these permission bits", &Impl::ExpectMode},
  };
  return steps;
}

Runner::Runner(Setup setup) : impl_(std::make_unique<Impl>(std::move(setup))) {}
Runner::~Runner() = default;

// The first posted task sets the configured COM port the way a user would, and only when com_port
// is positive. Its completion also shows that the event loop has started.
Outcome Runner::Run(const std::vector<Step>& steps) {
  const Step* current = nullptr;
  bool done = false;
  try {
    // Once the event loop runs, start-up is over and every panel is loaded.
    impl_->OnMain([&] {
      if (impl_->setup.com_port <= 0) return;
      Control port = FindControl("MAINPANEL_COMPORT");
      platform::ui::UserSetInt(port.panel, port.id, impl_->setup.com_port);
    });
    // Output from start-up is dropped, so the first expect console sees only what the steps
    // caused.
    if (impl_->setup.console) impl_->setup.console->Take();
    for (const Step& s : steps) {
      current = &s;
      impl_->Execute(s.words);
    }
    current = nullptr;
    done = true;
    impl_->CheckTheEnd();
    return {true, {}};
  } catch (const Failure& f) {
    // A failure is placed at the scenario line of its step, at the end for CheckTheEnd, or at the
    // start for the port setting.
    std::string where = current ? "line " + std::to_string(current->line)
                        : done      ? "the end"
                                    : "the start";
    return {false, where + ": " + f.what};
  }
}

void Runner::PrintSteps(std::ostream& out) {
  const char* group = nullptr;
  for (const auto& def : Impl::Steps()) {
    // Groups are compared as pointers, which works because each entry takes its group from the
    // same static strings.
    if (group != def.group) {
      group = def.group;
      out << "\n";
      PrintWrapped(out, group, "");
    }
    out << "  " << def.syntax << "\n";
    PrintWrapped(out, def.help, "      ");
  }
  // After the steps come the window checks, then the colour names those checks accept.
  out << "\nChecks of the window, for expect <check> and (all but text) for\n"
         "wait until/while <check>:\n";
  for (const auto& check : WindowChecks()) {
    out << "  expect " << check.syntax << "\n";
    PrintWrapped(out, check.help, "      ");
  }
  out << "\n";
  PrintWrapped(out, "Colours: " + ColourNames() + ", or 0xRRGGBB.", "");
}

}  // namespace scenario
