// The memory frame of the Miscellaneous page: how much of the logger's flash
// memory is in use, and erasing it block by block.
#include <cstdio>
#include <string>

#include "core/callbacks.h"
#include "core/state.h"
#include "core/texts.h"
#include "link/lease.h"
#include "link/link.h"
#include "memory/flash.h"
#include "platform/formatio.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

std::string format_number(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The used share with as many decimals as make a small share readable.
std::string used_share_text(double percent) {
  const char* format = percent < 0.01 ? " %.3f" : percent < 0.1 ? " %.2f" : " %.1f";
  return format_number(format, percent) + " % ";
}

int show_erase_failure() {
  set_text(tab_misc, TAB_MISC_ERASE_STATUS, texts::erase_failed);
  status_error();
  return 0;
}

}  // namespace

FlashStatus flash_status_reply(std::string_view reply) {
  FlashStatus status;
  std::string totalText;
  Scan(reply, "%s>%s[xt44]%s", &totalText, &status.used_text);
  // A part without a number leaves its value at 0.
  Scan(totalText, "%s>%d", &status.total);
  Scan(status.used_text, "%s>%d", &status.used);
  return status;
}

CTRL_CALLBACK(read_FlashStatus_from_logger) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;
  status_busy(texts::busy_communication);
  SetCtrlVal(tab_misc, TAB_MISC_FLASH_FREE, "");
  SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED, "");

  if (request_exchange("GetFlashStatus!") < 0) {
    SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED_PERCENT_TEXT, "Error!");
    status_error();
    return 0;
  }
  FlashStatus flash = flash_status_reply(reply_text());
  // Wider than int: a damaged reply must not overflow the difference.
  long long free = static_cast<long long>(flash.total) - flash.used;
  SetCtrlVal(tab_misc, TAB_MISC_FLASH_FREE, std::to_string(free));
  SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED, flash.used_text);

  if (flash.total != 0) {
    double percent = static_cast<double>(flash.used) / flash.total * 100.0;
    SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED_PERCENT_TEXT, used_share_text(percent));
    SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED_PERCENT, percent);
  } else {
    // A memory of no size has no used share: nothing is shown for it.
    SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED_PERCENT_TEXT, "");
    SetCtrlVal(tab_misc, TAB_MISC_FLASH_USED_PERCENT, 0.0);
  }
  status_ok();
  return 0;
}

CTRL_CALLBACK(clear_flash_memory_in_logger) {
  if (event != EVENT_COMMIT) return 0;
  auto line = port_check();
  if (!line) return 0;
  if (!confirm_popup(texts::erase_question_title, texts::erase_question)) return 0;

  status_busy(texts::busy_erasing);
  SetCtrlVal(tab_misc, TAB_MISC_ERASE_PROGRESS, 0.0);
  set_text(tab_misc, TAB_MISC_ERASE_STATUS, texts::erase_running);

  if (request_exchange("GetFlashStatus!") < 0) return show_erase_failure();
  // Always one block more than the used bytes fill: an empty memory still
  // has its block 0 erased.
  int blocks = flash_status_reply(reply_text()).used / kFlashBlockBytes + 1;
  for (int block = 0; block < blocks; ++block) {
    command_buffer = "EraseFlashBlock!" + std::to_string(block);
    if (request_exchange(command_buffer) < 0 || reply_text() != "Block erased") {
      return show_erase_failure();
    }
    double percent = (block + 1.0) / blocks * 100.0;
    SetCtrlVal(tab_misc, TAB_MISC_ERASE_PROGRESS, percent);
    SetCtrlVal(tab_misc, TAB_MISC_ERASE_PROGRESS_TEXT, format_number("%.1f %%", percent));
    ProcessDrawEvents();
  }
  set_text(tab_misc, TAB_MISC_ERASE_STATUS, texts::erase_done);
  // The erase's own success text.
  status_ok("Ok!");
  return 0;
}
