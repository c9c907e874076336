// Arbitrary bytes as the panel-state file, recalled into a panel with a
// control of each saved kind. Whatever the file holds, the recall must not
// crash or overflow, and what it leaves in the panel must survive a save and
// a recall unchanged: save, recall, save gives the same file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/panel_state.h"
#include "platform/ui_model.h"
#include "platform/userint.h"

namespace {

const char* kPanel = R"(panel STATE resource 1 size 300 200
ring STATE_LANG item "Deutsch" 0 item "English" 1 value 0
ring STATE_TYPE item "a" 1 item "b" 2 item "c" -7 value 2
string STATE_NAME maxlen 12
string STATE_FREE
numeric STATE_PORT range 1 256 value 1
numeric STATE_REAL range -1000.5 1000.5 value 0 double
numeric STATE_WIDE value 0
checkbox STATE_DEBUG
radio STATE_AUTO
textbox STATE_LOG
)";

void Check(bool ok) {
  if (!ok) std::abort();
}

int Panel() {
  static int panel = [] {
    char path[] = "/tmp/panel-state-fuzz-XXXXXX";
    int fd = ::mkstemp(path);
    Check(fd >= 0);
    std::string_view text(kPanel);
    Check(::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
    ::close(fd);
    int p = LoadPanel(0, path, 1);
    ::unlink(path);
    Check(p > 0);
    return p;
  }();
  return panel;
}

std::string SaveOver(std::string_view file) {
  std::optional<std::string> section = platform::ui::FormatPanelState(Panel(), 1);
  Check(section.has_value());
  return platform::ui::ReplacePanelStateSection(file, 1, *section);
}

void Recall(std::string_view file) {
  std::optional<platform::ui::StateValues> values = platform::ui::ParsePanelState(file, 1);
  if (values) Check(platform::ui::ApplyPanelState(Panel(), *values) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view file(reinterpret_cast<const char*>(data), size);
  Recall(file);
  std::string first = SaveOver(file);
  Check(platform::ui::ParsePanelState(first, 1).has_value());
  Recall(first);
  std::string second = SaveOver(first);
  if (first != second) {
    std::fprintf(stderr, "save, recall, save differ:\n--- first\n%s\n--- second\n%s\n",
                 first.c_str(), second.c_str());
    std::abort();
  }
  // No front end takes the changes; dropped here, they do not pile up.
  platform::ui::TakeChanges();
  return 0;
}
