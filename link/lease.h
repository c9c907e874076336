// The line to the logger, held by one operation at a time.
//
// The serial port, com_port, link_status, receive_buffer, command_buffer,
// text_buffer and the read-out text serve one logger or sensor operation at
// a time: the operations on the main thread and the flash read-out on its
// timer thread alike. An operation holds the line from its port check to its
// end by holding a LineLease:
//
//     auto line = port_check();
//     if (!line) return 0;      // refused, or the port check failed: popup shown
//     ... request_exchange(...) ...
//                               // the line is released when `line` goes
//
// Contract:
// - port_check() takes the line, then runs the port check: com_port := the
//   value of MAINPANEL_COMPORT, link_status := ComCheck(com_port). The lease
//   converts to true when the line is held and the check passed. After a
//   failed check (ComCheck's popup shown) it converts to false, and the port
//   that the check opened is closed again.
// - take_line() takes the line without a port check, for operations that use
//   the shared buffers or the read-out text but not the port (the exports).
// - While another thread holds the line, both refuse at once: they show the
//   refusal popup in the current language (none for a language other than 0
//   or 1), return a lease that converts to false, and change nothing else:
//   com_port and link_status keep their values and nothing is sent. The
//   words say who holds the line: the read-out (LineUser::readout) or
//   another operation.
// - The lease belongs to the thread that took it. That thread's own nested
//   calls (a callback run through CallCtrlCallback inside an operation) take
//   the line again without refusal and without waiting; only the outermost
//   lease releases it.
// - Releasing the outermost lease (its destruction, or release()) closes
//   every port that a port check of the holding operation reached, once the
//   bytes written to it have drained (bounded by the per-byte time-out): a
//   request whose reply is never read leaves no open, locked port behind,
//   and another program can take the port as soon as the operation ends.
// - Nothing here waits for the line: a refusal is immediate on every thread.
//
// Thread safety: take_line and port_check from any thread; a lease is moved
// and released on the thread that took it.
#pragma once

enum class LineUser {
  operation,  // a logger or sensor operation, or an export, on the main thread
  readout,    // the flash read-out on its timer thread
};

class LineLease {
 public:
  LineLease() = default;  // holds nothing
  LineLease(LineLease&& other) noexcept;
  LineLease& operator=(LineLease&& other) noexcept;
  LineLease(const LineLease&) = delete;
  LineLease& operator=(const LineLease&) = delete;
  ~LineLease();

  explicit operator bool() const { return held_; }
  // Lets the line go before the end of the scope; nothing once released.
  void release();

 private:
  friend LineLease take_line(LineUser user);
  bool held_ = false;
};

// The line without a port check; false (after the refusal popup) while
// another thread holds it.
[[nodiscard]] LineLease take_line(LineUser user = LineUser::operation);
// The line and the port check; false after a refusal or a failed check.
[[nodiscard]] LineLease port_check(LineUser user = LineUser::operation);
