// The flash read-out: the read button arms the read-out timer, and the timer's
// callback, on the timer's own thread, copies the logger's flash memory into
// the read-out text view chunk by chunk at 230400 baud while the window stays
// live. The button's label is the one flag between the two threads.
#include <algorithm>
#include <chrono>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "link/lease.h"
#include "link/link.h"
#include "memory/flash.h"
#include "platform/asynctmr.h"
#include "platform/formatio.h"
#include "platform/keep_alive.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

// Held while the label and the timer change together (the button, the
// worker's first and last step, Exit), so that a press can never leave the
// button showing one state while the timer is in the other.
std::mutex g_button;
// The read-out timer that Exit has retired: a tick of it already on its way
// begins no run, and a run under way shows no popup any more, so nothing the
// worker does waits for a user while the program ends.
int g_retired_timer = 0;
// Whether a run is between its first and its last step; Exit waits on it.
std::atomic<bool> g_running{false};

bool is_retired(int timerId) {
  std::lock_guard lock(g_button);
  return timerId == g_retired_timer;
}

bool reads(std::string_view label, const BilingualText& text) {
  return label == text.german || label == text.english;
}

std::string read_button_label() {
  std::string label;
  GetCtrlAttribute(tab_readout, TAB_READOUT_READ, ATTR_LABEL_TEXT, &label);
  return label;
}

// The worker goes on only while the button offers to cancel.
bool still_wanted() { return reads(read_button_label(), texts::readout_cancel_label); }

bool reply_says(std::string_view phrase) {
  return FindPattern(reply_text(), 0, -1, phrase, 1, 0) >= 0;
}

void show_no_communication(int timerId) {
  if (!is_retired(timerId)) {
    error_popup(texts::readout_error_title, texts::readout_no_communication);
  }
}

void show_progress(double percent, const std::string& text) {
  SetCtrlVal(tab_readout, TAB_READOUT_PROGRESS_TEXT, text);
  SetCtrlVal(tab_readout, TAB_READOUT_PROGRESS, percent);
}

void show_progress_error() { SetCtrlVal(tab_readout, TAB_READOUT_PROGRESS_TEXT, "Error!"); }

std::string progress_text(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f  %%", percent);
  return text;
}

// The chunk loop at 230400 baud; true when it ended on a third failure in a row.
bool read_chunks(int used) {
  int remaining = used, offset = 0, failures = 0;
  bool wanted = still_wanted();
  while (remaining > 0 && wanted) {
    int chunk = std::min(remaining, kFlashBlockBytes);
    receive_buffer.clear();
    command_buffer = "ReadFlash!" + std::to_string(offset) + "," + std::to_string(chunk);
    int length = request_exchange(command_buffer, kReadoutBaud, 0.0);
    if (length >= 0) {
      // The whole chunk as it arrived, a zero byte in it included: the view
      // is the only store of the data, so nothing after such a byte is lost.
      SetCtrlVal(tab_readout, TAB_READOUT_DATA,
                 std::string_view(receive_buffer.data(), static_cast<std::size_t>(length)));
      // By the count asked for, whatever arrived: a short reply is not a failure.
      remaining -= chunk;
      offset += chunk;
      double percent = 100.0 - static_cast<double>(remaining) / used * 100.0;
      show_progress(percent, progress_text(percent));
      failures = 0;
    } else if (failures == 2) {
      status_error();
      return true;
    } else {
      ++failures;  // the same chunk again, at once
    }
    ProcessSystemEvents();
    ProcessDrawEvents();
    wanted = still_wanted();
  }
  return false;
}

// Back to 9600 baud, whatever ended the loop.
void switch_back(bool loopFailed) {
  if (request_exchange("SetBaudrate!9600", kReadoutBaud, 0.0) < 0) {
    show_progress_error();
    status_error();
  } else if (!reply_says("Baudrate changed to 9600")) {
    status_error();
  } else if (!loopFailed) {
    status_ok();
  }
}

// A run after its passed port check, up to its switch back to 9600 baud.
void read_out(int timerId) {
  SetMouseCursor(VAL_HOUR_GLASS_CURSOR);
  status_busy(texts::busy_readout);
  // The previous read-out is gone from here on, whatever follows.
  ResetTextBox(tab_readout, TAB_READOUT_DATA, "");

  bool kindFailed = request_exchange("GetLoggerType!") < 0;
  if (kindFailed) {
    status_error();
    readout_logger_kind = 0;
    show_no_communication(timerId);
  } else if (int kind = 0; Scan(reply_text(), "%s>%d", &kind) == 1) {
    // An answer without a number keeps the kind of the previous run.
    readout_logger_kind = kind == 1 || kind == 3 || kind == 4 ? 1 : kind;
  }

  if (request_exchange("GetFlashStatus!") < 0) {
    show_progress_error();
    status_error();
    show_no_communication(timerId);
    return;
  }
  FlashStatus status = flash_status_reply(reply_text());
  int used = status.used;
  show_progress(0.0, "0 %");
  if (kindFailed) return;

  if (used == 0) {
    if (auto notice = bilingual_text(texts::readout_memory_empty)) {
      ResetTextBox(tab_readout, TAB_READOUT_DATA, *notice);
    }
    status_ok();
    return;
  }

  // The view's room for the whole read-out is made here, ahead of the next
  // request's pause, so that no chunk's append keeps the logger waiting for
  // the request after it. A count beyond the memory's size is not believed.
  ReserveTextBox(tab_readout, TAB_READOUT_DATA, std::clamp(used, 0, std::max(status.total, 0)));

  // The port's rate changes only once the logger has confirmed it switched.
  if (request_exchange("SetBaudrate!230400") < 0) {
    show_progress_error();
    status_error();
    return;
  }
  if (!reply_says("Baudrate changed to 230400")) {
    status_error();
    return;
  }
  switch_back(read_chunks(used));
}

}  // namespace

CTRL_CALLBACK(read_all_data_from_logger_flash) {
  if (event != EVENT_COMMIT) return 0;
  std::lock_guard lock(g_button);
  if (reads(read_button_label(), texts::readout_start_label)) {
    set_label(tab_readout, TAB_READOUT_READ, texts::readout_cancel_label);
    // The first tick, at most 0.1 s later, starts the worker.
    SetAsyncTimerAttribute(readout_timer, ASYNC_ATTR_ENABLED, 1);
  } else {
    // A running worker sees the start label at its next check and stops.
    set_label(tab_readout, TAB_READOUT_READ, texts::readout_start_label);
    SetAsyncTimerAttribute(readout_timer, ASYNC_ATTR_ENABLED, 0);
  }
  return 0;
}

int read_flash_callback(int, int timerId, int, void*, double*, double*) {
  {
    std::lock_guard lock(g_button);
    // One enable, one run.
    SetAsyncTimerAttribute(timerId, ASYNC_ATTR_ENABLED, 0);
    if (timerId == g_retired_timer) return 0;
    g_running = true;
  }
  {
    // Held to the run's very end: the line, the buffers and the status
    // display are the read-out's until the button is back at its start.
    auto line = port_check(LineUser::readout);
    if (line) read_out(timerId);
    {
      std::lock_guard lock(g_button);
      // A press after the last label check asked for a run that this one
      // would otherwise start with the start label showing: it is dropped,
      // and the button and the timer agree again.
      SetAsyncTimerAttribute(timerId, ASYNC_ATTR_ENABLED, 0);
      set_label(tab_readout, TAB_READOUT_READ, texts::readout_start_label);
    }
    SetMouseCursor(VAL_DEFAULT_CURSOR);
    ProcessDrawEvents();
  }
  g_running = false;
  return 0;
}

void stop_flash_readout_for_exit() {
  {
    std::lock_guard lock(g_button);
    g_retired_timer = readout_timer;
    set_label(tab_readout, TAB_READOUT_READ, texts::readout_start_label);
    SetAsyncTimerAttribute(readout_timer, ASYNC_ATTR_ENABLED, 0);
  }
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(kReadoutExitWaitSeconds));
  // The window keeps painting while the worker finishes its chunk.
  while (g_running && Clock::now() < deadline) {
    platform::WaitKeepingAlive(platform::kKeepAliveInterval);
  }
}
