// The kinds of control and the ring items that both the resource file and
// the model speak of; below both, so the resource format needs no model.
#pragma once

#include <string>

namespace platform::ui {

enum class Kind {
  Command,   // push button
  TextMsg,   // static text, frame captions
  String,    // one-line text entry
  Numeric,   // number entry (integer, or real when is_double)
  Ring,      // list of (label, value) items, one selected
  CheckBox,
  Radio,     // independent on/off button; pairs are kept exclusive by callbacks
  Led,       // coloured indicator
  TextBox,   // multi-line text, append-only from the program's side
  Table,
  Tab,       // tab control; its pages are panels of their own
  Gauge,     // 0..100 progress display
  Box,       // decoration: a framed rectangle
};

struct RingItem {
  std::string label;
  int value = 0;
  bool operator==(const RingItem&) const = default;
};

}  // namespace platform::ui
