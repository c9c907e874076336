// The application state that every subsystem shares, one instance each.
// Values that a timer thread also touches are atomic.
#pragma once

#include <atomic>
#include <string>


// 0 German, 1 English; 3 until the first language run, which matches neither.
extern std::atomic<int> language;
// 1, 3, 4 RS-485 table; 2 SDI-12 table; anything else no table.
extern std::atomic<int> logger_type;
extern std::atomic<int> debug_messages;
extern std::atomic<int> com_port;
extern std::atomic<int> link_status;
extern std::atomic<int> readout_logger_kind;

// Reply text of the last exchange (Windows-1252 bytes, up to 65535), the
// request being built, and the scratch text. Strings in place of fixed
// buffers, so that no text can overrun them.
extern std::string receive_buffer;
extern std::string command_buffer;
extern std::string text_buffer;

// Panels and tab pages, set once by the start-up before any timer runs.
extern int main_panel, preview_panel, textbox_panel;
extern int tab_program, tab_gsm, tab_misc, tab_readout, tab_sensor;
extern int clock_timer, readout_timer;

inline constexpr const char* kResourceFile = "Pendral_V2_6.uir";
inline constexpr const char* kPanelStateFile = "OstrellV2.6.0_ConfigurationFile.pcf";

// The status display: LED colour and status text change together.
void status_idle();
// Yellow with a busy text: status_busy in core/texts.h.
void status_ok(const char* text = "OK!");
void status_error();
