// Arbitrary bytes as the resource file. The parser must accept or refuse
// with a line, never crash; what it accepts numbers its panels, pages and
// controls as promised, and loads into the model without an overflow.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/uir_format.h"
#include "platform/ui_model.h"
#include "platform/userint.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  platform::uir::ResourceFile file;
  std::string error;
  if (!platform::uir::Parse(text, &file, &error)) {
    Check(error.rfind("line ", 0) == 0);
    return 0;
  }
  int highest = 0;
  for (const auto& p : file.panels) {
    if (!p.is_page) highest = std::max(highest, p.resource_id);
  }
  std::set<int> ids, resources;
  for (const auto& p : file.panels) {
    Check(p.resource_id > 0);
    Check(resources.insert(p.resource_id).second);
    if (p.is_page) Check(p.resource_id > highest);
    for (const auto& c : p.controls) {
      if (!c.name.empty()) Check(c.id >= 2 && ids.insert(c.id).second);
    }
  }

  for (const auto& p : file.panels) {
    if (p.is_page) continue;
    int handle = platform::ui::BuildPanel(file, p.resource_id);
    Check(handle > 0);
    Check(DiscardPanel(handle) == 0);
  }
  // No front end takes the changes; dropped here, they do not pile up.
  platform::ui::TakeChanges();
  return 0;
}
