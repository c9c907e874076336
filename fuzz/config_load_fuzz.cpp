// Arbitrary files into the configuration loader, through the load button and
// the headless front end, the way a user opens a damaged or foreign file.
// Whatever the file holds, the load must end and leave the measurement table
// as it was built: 200 rows of six columns, shown. It shows nothing, unless a
// line is too long for the form, which no input shorter than the longest
// field can hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/headless.h"
#include "platform/ui_dispatch.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/support/headless_app.h"

namespace {

namespace ui = platform::ui;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The file each input is written to, in memory where there is a tmpfs; the
// working directory stays libFuzzer's. A plain array, so that it outlives the
// static objects for the exit handler.
const char* InputFile() {
  static char path[96] = "";
  if (!path[0]) {
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::snprintf(path, sizeof path, "%s/ostrell-fuzz-config-%d.log", dir, ::getpid());
  }
  return path;
}

std::shared_ptr<ui::HeadlessFrontEnd> Start() {
  auto front = std::make_shared<ui::HeadlessFrontEnd>();
  Check(testsupport::StartHeadlessApp(front, OSTRELL_UIR, 0, 1));
  std::atexit([] { ::unlink(InputFile()); });
  return front;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::shared_ptr<ui::HeadlessFrontEnd> front = Start();
  std::ofstream(InputFile(), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  front->QueueFileSelect(VAL_EXISTING_FILE_SELECTED, InputFile());
  ui::UserPress(tab_program, TAB_PROGRAM_LOAD_FILE);

  int rows = 0, columns = 0, visible = 0;
  GetNumTableRows(tab_program, TAB_PROGRAM_TABLE, &rows);
  GetNumTableColumns(tab_program, TAB_PROGRAM_TABLE, &columns);
  GetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, &visible);
  Check(rows == 200 && columns == 6 && visible == 1);
  for (const auto& popup : front->Popups()) {
    if (popup.kind == ui::PopupRecord::FileSelect) continue;
    Check(popup.kind == ui::PopupRecord::Message &&
          size > static_cast<std::size_t>(kLongestEntryText) &&
          popup.text.rfind("Zeile ", 0) == 0);
  }
  front->ClearPopups();
  return 0;
}
