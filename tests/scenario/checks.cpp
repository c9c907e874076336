// The runner's checks of what the program put out: the window, popups, the
// frames on the line, the console and the files it wrote.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>
#include <utility>

#include "platform/encoding.h"
#include "tests/scenario/runner_impl.h"

namespace scenario {

using platform::ui::PopupRecord;
using Clock = std::chrono::steady_clock;

// Sends everything later written to stdout into a pipe whose read end this object keeps. The flush
// comes first so that text already buffered goes to the old stdout and is not captured.
bool ConsoleCapture::Start() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::fflush(stdout);
  if (dup2(fds[1], STDOUT_FILENO) < 0) return false;
  ::close(fds[1]);
  read_fd_ = fds[0];
  // A non-blocking read end makes read return -1 once the pipe is empty, which is what ends
  // Drain's loop instead of blocking it.
  fcntl(read_fd_, F_SETFL, O_NONBLOCK);
  return true;
}

// Moves whatever the pipe holds into text_. The flush pushes text still in stdio's buffer into the
// pipe first, so a printf just made is not missed. Reading goes on in 4096-byte chunks until read
// returns 0 or -1.
void ConsoleCapture::Drain() {
  std::fflush(stdout);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(read_fd_, buf, sizeof buf)) > 0) text_.append(buf, static_cast<size_t>(n));
}

// Hands back all output since the previous Take and empties the store. Each expect console
// therefore sees only new output, and Run calls Take once before the first step to drop what
// start-up printed.
std::string ConsoleCapture::Take() {
  Drain();
  return std::exchange(text_, {});
}

// *ok tells only whether the file opened. A stream that failed to open yields an empty string.
std::string ReadBytes(const fs::path& file, bool* ok) {
  std::ifstream in(file, std::ios::binary);
  *ok = static_cast<bool>(in);
  return {std::istreambuf_iterator<char>(in), {}};
}

// args are the words after "expect <check>". Their count must equal check.arguments, or may exceed
// it when more_allowed is set; with two arguments and more_allowed false, three words fail. The
// check itself runs on the GUI thread, and an empty mismatch means it holds.
void Runner::Impl::ExpectWindow(const WindowCheck& check, const Words& args) {
  if (args.size() != check.arguments && !(check.more_allowed && args.size() > check.arguments)) {
    throw Failure{std::string("malformed step; expected expect ") + check.syntax};
  }
  std::string mismatch;
  OnMain([&] { mismatch = check.mismatch(args); });
  if (!mismatch.empty()) throw Failure{mismatch};
}

// Polls the front end's record of popups until there is one past popup_index, or arrival_wait runs
// out. Each popup returned advances popup_index, so popups are checked once each, in the order
// shown.
PopupRecord Runner::Impl::NextPopup() {
  auto deadline = Deadline(setup.arrival_wait);
  for (;;) {
    auto popups = setup.front->Popups();
    if (popup_index < popups.size()) return popups[popup_index++];
    if (Clock::now() >= deadline) throw Failure{"no further popup was shown"};
    std::this_thread::sleep_for(kPollInterval);
  }
}

void Runner::Impl::ExpectPopup(const Words& w) {
  Need(w, {4});
  // Execute routes only the three keys of this table here, so the loop always finds w[1]; the
  // default is just a starting value.
  static const std::pair<const char*, PopupRecord::Kind> kinds[] = {
      {"popup", PopupRecord::Message},
      {"question", PopupRecord::Confirm},
      {"file-dialog", PopupRecord::FileSelect}};
  PopupRecord::Kind want = PopupRecord::Message;
  for (auto& [name, kind] : kinds) {
    if (w[1] == name) want = kind;
  }
  PopupRecord p = NextPopup();
  // The name of the kind that was actually shown, for the messages below.
  const char* shown = p.kind == PopupRecord::Message    ? "popup"
                      : p.kind == PopupRecord::Confirm ? "question"
                                                        : "file dialog";
  // A popup of the wrong kind has already been consumed by NextPopup; the run ends with this
  // failure anyway.
  if (p.kind != want) {
    throw Failure{std::string("the next popup is a ") + shown + ": " + Show(p.title) + " " +
                  Show(p.kind == PopupRecord::FileSelect ? p.pattern : p.text)};
  }
  if (p.title != w[2]) {
    throw Failure{std::string(shown) + " title " + Show(p.title) + ", expected " + Show(w[2])};
  }
  // A file dialog is compared by its file pattern, the other kinds by their text.
  const std::string& second = want == PopupRecord::FileSelect ? p.pattern : p.text;
  if (second != w[3]) {
    throw Failure{std::string(shown) +
                  (want == PopupRecord::FileSelect ? " pattern " : " text ") + Show(second) +
                  ", expected " + Show(w[3])};
  }
}

// Looks once, without waiting the way NextPopup does. A popup that a timer thread shows after this
// step is left for CheckTheEnd to report.
void Runner::Impl::ExpectNoPopup(const Words& w) {
  Need(w, {2});
  auto popups = setup.front->Popups();
  if (popup_index < popups.size()) {
    throw Failure{"unexpected popup " + Show(popups[popup_index].title) + " " +
                  Show(popups[popup_index].text)};
  }
}

// Rereads the whole transcript on each call. Lines that ParseFrameLine rejects are skipped, and a
// missing file gives no frames.
std::vector<sim::Frame> Runner::Impl::ReadTranscript() {
  std::vector<sim::Frame> frames;
  std::ifstream in(setup.transcript, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (auto f = sim::ParseFrameLine(line)) frames.push_back(*f);
  }
  return frames;
}

// Compares the frames that arrived since the last check (from frame_index on) with the words after
// "expect frames".
void Runner::Impl::ExpectFrames(const Words& w) {
  if (setup.transcript.empty()) throw Failure{"expect frames needs --transcript"};
  Words want(w.begin() + 2, w.end());
  // A send returns once its bytes have left, which can be just before the
  // simulator has written them down: wait briefly for the frames wanted,
  // and a moment for stragglers when none are.
  auto frames = ReadTranscript();
  auto deadline = Deadline(setup.arrival_wait);
  // Waits, rereading every 5 ms, only until enough frames are there or arrival_wait has passed;
  // surplus frames are caught by the comparison below.
  while (frames.size() < frame_index + want.size() && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    frames = ReadTranscript();
  }
  // When no frames are wanted, the extra 50 ms lets a late frame show up so that it fails this
  // check.
  if (want.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    frames = ReadTranscript();
  }
  Words got;
  // last_frames keeps this check's frames for a following expect baud.
  last_frames.clear();
  for (std::size_t i = frame_index; i < frames.size(); ++i) {
    got.push_back(frames[i].text);
    last_frames.push_back(frames[i]);
    // A bad CRC fails even if the text matches.
    if (!frames[i].crc_ok) {
      throw Failure{"frame " + Show(frames[i].text) + " arrived with a bad CRC"};
    }
  }
  // The index moves past everything read, also on a mismatch, so the next check starts with frames
  // that arrive later.
  frame_index = frames.size();
  if (got == want) return;
  std::string list;
  for (auto& g : got) list += " " + Show(g);
  throw Failure{"frames on the line:" + (list.empty() ? " none" : list)};
}

// rates counts the words after "expect baud". One rate must hold for every frame; otherwise there
// must be one rate per frame, in order. Three frames with two rates, or no rate at all, reach
// Need(w, {3}), which throws the syntax.
void Runner::Impl::ExpectBaud(const Words& w) {
  if (last_frames.empty()) throw Failure{"expect baud follows expect frames"};
  std::size_t rates = w.size() - 2;
  if (rates != 1 && rates != last_frames.size()) Need(w, {3});
  for (std::size_t i = 0; i < last_frames.size(); ++i) {
    const sim::Frame& f = last_frames[i];
    if (f.baud != Number(w[rates == 1 ? 2 : 2 + i])) {
      throw Failure{"frame " + Show(f.text) + " at " + std::to_string(f.baud) + " baud"};
    }
  }
}

// Take empties the capture, so the text compared is everything printed since the previous Take,
// and it must match exactly.
void Runner::Impl::ExpectConsole(const Words& w) {
  Need(w, {3});
  if (!setup.console) throw Failure{"the console is not captured"};
  std::string got = setup.console->Take();
  if (got != w[2]) throw Failure{"console " + Show(got) + ", expected " + Show(w[2])};
}

void Runner::Impl::ExpectFile(const Words& w) {
  Need(w, {4, 5});
  std::string want = Content(w, 3);
  bool ok = false;
  std::string got = ReadBytes(Local(w[2]), &ok);
  if (!ok) throw Failure{"no file " + Show(w[2])};
  if (got != want) throw Failure{Show(w[2]) + " differs: " + FirstDifference(got, want)};
}

// The error_code form of exists returns false on an error, so a path that cannot be examined
// counts as no file.
void Runner::Impl::ExpectNoFile(const Words& w) {
  Need(w, {3});
  std::error_code ec;
  if (fs::exists(Local(w[2]), ec)) throw Failure{"there is a file " + Show(w[2])};
}

// Parses one to four octal digits and returns -1 for anything else. For "0600": 0, 6, 6*8 = 48,
// 48*8 = 384, the value of 0600. The result therefore lies between 0 and 07777.
int Mode(const std::string& octal) {
  if (octal.empty() || octal.size() > 4) return -1;
  int mode = 0;
  for (char c : octal) {
    if (c < '0' || c > '7') return -1;
    mode = mode * 8 + (c - '0');
  }
  return mode;
}

// symlink_status does not follow the link, so this checks the name itself. Scenario words are
// Windows-1252 and are converted to UTF-8 for the comparison; the message converts back and shows
// the raw UTF-8 when no conversion exists.
void Runner::Impl::ExpectLink(const Words& w) {
  Need(w, {4});
  std::error_code ec;
  fs::path link = Local(w[2]);
  if (!fs::is_symlink(fs::symlink_status(link, ec))) {
    throw Failure{Show(w[2]) + " is no symbolic link"};
  }
  std::string to = fs::read_symlink(link, ec).string();
  if (to != platform::text::Cp1252ToUtf8(w[3])) {
    throw Failure{Show(w[2]) + " links to " + Show(platform::text::Utf8ToCp1252(to).value_or(to)) +
                  ", expected " + Show(w[3])};
  }
}

// stat follows links, so for a link this checks the mode of the file it points to.
void Runner::Impl::ExpectMode(const Words& w) {
  Need(w, {4});
  int want = Mode(w[3]);
  if (want < 0) throw Failure{"expect mode takes permission bits in octal, such as 0600"};
  struct stat st {};
  if (::stat(Local(w[2]).c_str(), &st) != 0) throw Failure{"no file " + Show(w[2])};
  // The mask keeps the permission bits plus setuid, setgid and sticky, and drops the file-type
  // bits.
  int got = static_cast<int>(st.st_mode & 07777);
  if (got != want) {
    char text[64];
    std::snprintf(text, sizeof text, "mode %04o, expected %04o", got, want);
    throw Failure{Show(w[2]) + " has " + text};
  }
}

// Runs after the last step. Every popup must have been checked, there must be no more queued
// answers than popups of their kind, and every transcript frame must have been checked.
void Runner::Impl::CheckTheEnd() {
  auto popups = setup.front->Popups();
  if (popup_index < popups.size()) {
    throw Failure{"popup left unchecked: " + Show(popups[popup_index].title) + " " +
                  Show(popups[popup_index].text)};
  }
  int questions = 0, dialogs = 0;
  for (const auto& p : popups) {
    questions += p.kind == PopupRecord::Confirm;
    dialogs += p.kind == PopupRecord::FileSelect;
  }
  // More answers given than questions asked means at least one queued answer was never used.
  if (confirms_given > questions) {
    throw Failure{"an answer to a question was left unused: " +
                  std::to_string(confirms_given) + " given, " + std::to_string(questions) +
                  " questions asked"};
  }
  if (files_given > dialogs) {
    throw Failure{"an answer to a file dialog was left unused: " +
                  std::to_string(files_given) + " given, " + std::to_string(dialogs) +
                  " dialogs shown"};
  }
  if (!setup.transcript.empty()) {
    auto frames = ReadTranscript();
    if (frame_index < frames.size()) {
      throw Failure{"frame left unchecked: " + Show(frames[frame_index].text)};
    }
  }
}
}  // namespace scenario
