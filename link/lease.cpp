/*
 * Keeps one process-wide record of which thread holds the line, how deeply that thread has
 * re-entered it, and which ports its port checks reached. take_line grants or refuses under the
 * record's mutex at once, never waiting; port_check takes the line, then records the panel's port
 * and runs ComCheck on it. Only the outermost release drains and closes the recorded ports, and it
 * clears the owner only after they are closed.
 */
#include "link/lease.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core/state.h"
#include "core/texts.h"
#include "link/link.h"
#include "platform/keep_alive.h"
#include "platform/rs232.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

// Who holds the line. The holder's ports are those its port checks reached:
// a send alone (a request whose reply is never read) leaves one open.
struct Line {
  std::mutex mu;
  std::thread::id owner;
  int depth = 0;
  LineUser user = LineUser::operation;
  std::vector<int> ports;
};

// A function-local static, so the record is built on first use and the same one is shared by every
// thread.
Line& the_line() {
  static Line line;
  return line;
}

void show_refusal(LineUser holder) {
  error_popup(texts::line_busy_title, holder == LineUser::readout
                                          ? texts::line_held_by_readout
                                          : texts::line_held_by_operation);
}

void note_port(int port) {
  Line& line = the_line();
  std::lock_guard lock(line.mu);
  if (std::find(line.ports.begin(), line.ports.end(), port) == line.ports.end()) {
    line.ports.push_back(port);
  }
}

// Lets what was written go out, then frees the port for other programs.
void close_after_drain(int port) {
  // With kByteTimeout at 2.0, the drain waits at most two seconds, keeping the window live, and
  // then closes the port whether or not bytes remain.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                      std::chrono::duration<double>(kByteTimeout));
  while (GetOutQLen(port) > 0 && std::chrono::steady_clock::now() < deadline) {
    platform::KeepWindowAlive();
  }
  CloseCom(port);
}

}  // namespace

// The moved-from lease holds nothing afterwards, so only one of the two releases the line.
LineLease::LineLease(LineLease&& other) noexcept : held_(other.held_) { other.held_ = false; }

LineLease& LineLease::operator=(LineLease&& other) noexcept {
  if (this != &other) {
    release();
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

LineLease::~LineLease() { release(); }

void LineLease::release() {
  if (!held_) return;
  held_ = false;
  Line& line = the_line();
  std::vector<int> ports;
  {
    std::lock_guard lock(line.mu);
    // A nested lease only steps depth down, for example from 2 to 1; the ports stay open for the
    // outer lease.
    if (line.depth > 1) {
      --line.depth;
      return;
    }
    ports = line.ports;
  }
  // Still held while the ports close, so no other thread opens one meanwhile.
  for (int port : ports) close_after_drain(port);
  std::lock_guard lock(line.mu);
  line.depth = 0;
  line.owner = {};
  line.ports.clear();
}

LineLease take_line(LineUser user) {
  Line& line = the_line();
  LineUser holder;
  {
    std::lock_guard lock(line.mu);
    if (line.depth == 0 || line.owner == std::this_thread::get_id()) {
      // Owner and user are set by the first take alone, so a nested take keeps the holder that
      // refusals name.
      if (line.depth++ == 0) {
        line.owner = std::this_thread::get_id();
        line.user = user;
      }
      LineLease lease;
      lease.held_ = true;
      return lease;
    }
    holder = line.user;
  }
  show_refusal(holder);
  return {};
}

LineLease port_check(LineUser user) {
  LineLease line = take_line(user);
  if (!line) return line;
  int port = 0;
  GetCtrlVal(main_panel, MAINPANEL_COMPORT, &port);
  com_port = port;
  note_port(port);
  link_status = ComCheck(port);
  // A nested failed check only drops the depth; the port stays recorded for the outer release.
  if (link_status < 0) line.release();
  return line;
}
