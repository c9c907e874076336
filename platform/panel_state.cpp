#include "platform/panel_state.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "platform/atomic_file.h"
#include "platform/encoding.h"
#include "platform/formatio.h"
#include "platform/ui_model.h"

namespace platform::ui {
namespace {

std::string EscapeState(std::string_view s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\\') out += "\\\\";
    else if (ch == '\n') out += "\\n";
    else if (ch == '\r') out += "\\r";
    else out.push_back(ch);
  }
  return out;
}

std::string UnescapeState(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char e = s[++i];
      out.push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The index of a section line "[N] ...", or nothing for any other line.
std::optional<int> SectionIndex(std::string_view line) {
  if (line.empty() || line[0] != '[') return std::nullopt;
  int index = 0;
  auto [end, ec] = std::from_chars(line.data() + 1, line.data() + line.size(), index);
  if (ec != std::errc() || end == line.data() + line.size() || *end != ']') return -1;
  return index;
}

// Calls f(line, raw) for each line: without its line end, and as it stands
// before its "\n".
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    std::string_view line = raw;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line, raw);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

// Every panel's text entries full to their longest, escaped, fit a few MiB; a
// larger file is none of ours.
constexpr int kLargestStateFile = 16 << 20;

// The whole file, or nothing when it is missing, unreadable, no plain file
// (a folder or a FIFO of that name must neither throw nor hang), larger than
// a panel-state file can be, or more than there is memory for.
std::optional<std::string> ReadWhole(std::string_view file) {
  FileHandle handle(OpenFile(file, VAL_READ_ONLY, VAL_OPEN_AS_IS, VAL_BINARY));
  if (!handle.ok()) return std::nullopt;
  std::string text;
  int read = ReadFile(handle.get(), &text, kLargestStateFile + 1);
  if (read < 0 || read > kLargestStateFile) return std::nullopt;
  return text;
}

std::optional<double> ParseNumber(std::string_view text) {
  double v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// Sets c from a saved value; false leaves c as it was.
bool ApplySaved(Control& c, const std::string& value) {
  switch (c.kind) {
    case Kind::String:
      c.text = c.max_length >= 0 ? value.substr(0, c.max_length) : value;
      return true;
    case Kind::Ring: {
      int v = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
      if (ec != std::errc() || end != value.data() + value.size()) return false;
      return SetIntValue(c, v) == 0;
    }
    case Kind::CheckBox:
    case Kind::Radio: {
      std::optional<double> v = ParseNumber(value);
      if (!v || (*v != 0 && *v != 1)) return false;
      return SetNumber(c, *v) == 0;
    }
    case Kind::Numeric: {
      std::optional<double> v = ParseNumber(value);
      if (!v || *v < c.min_value || *v > c.max_value) return false;
      if (!c.is_double && *v != std::trunc(*v)) return false;
      return SetNumber(c, *v) == 0;
    }
    default:
      return false;
  }
}

std::string FormatSection(const Panel& p, int stateIndex) {
  std::string out = "[" + std::to_string(stateIndex) + "] " + p.name + "\n";
  for (const Control& c : p.controls) {
    if (c.name.empty()) continue;
    switch (c.kind) {
      case Kind::String:
        out += c.name + "=" + EscapeState(c.text) + "\n";
        break;
      case Kind::Ring: {
        int v = 0;
        if (GetIntValue(c, &v) == 0) out += c.name + "=" + std::to_string(v) + "\n";
        break;
      }
      case Kind::Numeric:
      case Kind::CheckBox:
      case Kind::Radio: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", c.number);
        out += c.name + "=" + buf + "\n";
        break;
      }
      default:
        break;
    }
  }
  return out;
}

}  // namespace

std::optional<StateValues> ParsePanelState(std::string_view text, int stateIndex) {
  StateValues values;
  bool inSection = false;
  bool found = false;
  ForEachLine(text, [&](std::string_view line, std::string_view) {
    if (std::optional<int> index = SectionIndex(line)) {
      inSection = *index == stateIndex;
      found = found || inSection;
      return;
    }
    if (!inSection) return;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return;
    values.emplace_back(std::string(line.substr(0, eq)), UnescapeState(line.substr(eq + 1)));
  });
  if (!found) return std::nullopt;
  return values;
}

std::string ReplacePanelStateSection(std::string_view text, int stateIndex,
                                     std::string_view section) {
  // The other lines are kept byte for byte, their line ends included.
  std::string kept;
  bool skipping = false;
  ForEachLine(text, [&](std::string_view line, std::string_view raw) {
    if (std::optional<int> index = SectionIndex(line)) skipping = *index == stateIndex;
    if (!skipping) {
      kept.append(raw);
      kept += '\n';
    }
  });
  kept.append(section);
  return kept;
}

std::optional<std::string> FormatPanelState(int panel, int stateIndex) {
  return WithModel([&](Model& m) -> std::optional<std::string> {
    Panel* p = m.FindPanel(panel);
    if (!p) return std::nullopt;
    return FormatSection(*p, stateIndex);
  });
}

int ApplyPanelState(int panel, const StateValues& values) {
  return WithModel([&](Model& m) {
    Panel* p = m.FindPanel(panel);
    if (!p) return int(UIE_NO_PANEL);
    for (const auto& [name, value] : values) {
      for (Control& c : p->controls) {
        if (c.name != name) continue;
        if (ApplySaved(c, value)) m.Touch(panel, c.id);
      }
    }
    return 0;
  });
}

}  // namespace platform::ui

using namespace platform::ui;  // NOLINT

int SavePanelState(int panel, std::string_view file, int stateIndex) {
  std::optional<std::string> section = FormatPanelState(panel, stateIndex);
  if (!section) return UIE_NO_PANEL;
  std::string path = platform::text::Cp1252ToUtf8(file);
  std::string text;
  try {
    // The other sections of the file stay as they were.
    std::string old = ReadWhole(file).value_or(std::string());
    text = ReplacePanelStateSection(old, stateIndex, *section);
  } catch (const std::bad_alloc&) {
    return UIE_FILE;
  } catch (const std::length_error&) {
    return UIE_FILE;
  }
  if (platform::SaveFileAtomically(path, text, platform::FileAccess::Shared) != platform::SAVE_OK) {
    return UIE_FILE;
  }
  return 0;
}

int RecallPanelState(int panel, std::string_view file, int stateIndex) {
  std::optional<StateValues> values;
  try {
    std::optional<std::string> text = ReadWhole(file);
    if (!text) return UIE_FILE;
    values = ParsePanelState(*text, stateIndex);
  } catch (const std::bad_alloc&) {
    return UIE_FILE;  // a file too big for memory is one that cannot be read
  } catch (const std::length_error&) {
    return UIE_FILE;
  }
  if (!values) return UIE_FILE;
  return ApplyPanelState(panel, *values);
}
