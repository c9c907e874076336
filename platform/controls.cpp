/*
 * Implements the integer-coded get and set calls on panel controls against the shared Model. Each
 * call runs a lambda through WithModel and resolves the panel and control to a Target, passing on
 * Resolve's nonzero code unchanged. It then acts on the Control by its kind and returns 0 or a
 * UIE_ code. Setters call Touch only after a change succeeded. Ring and text-box calls reach their
 * part through WithControlPart. Calls that may need memory for a text box leave the model call,
 * Prepare the Room and start over.
 */
#include "platform/ui_model.h"

using namespace platform::ui;  // NOLINT

int GetCtrlVal(int panel, int control, int* value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    return GetIntValue(*t.control, value);
  });
}

int GetCtrlVal(int panel, int control, double* value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    // Kinds without a number field are read through GetIntValue and widened to double.
    if (!HasNumber(t.control->kind)) {
      int v = 0;
      int r = GetIntValue(*t.control, &v);
      *value = v;
      return r;
    }
    *value = t.control->number;
    return 0;
  });
}

int GetCtrlVal(int panel, int control, std::string* value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    const Control& c = *t.control;
    // Text kinds give their text, a TextBox gives its whole content, and a Ring gives the label of
    // its selected item. An empty Ring and every other kind give UIE_BAD_TYPE.
    if (HasText(c.kind)) *value = c.text;
    else if (c.kind == Kind::TextBox) *value = c.textbox->text;
    else if (c.kind == Kind::Ring && !c.items.empty()) *value = c.items[c.index].label;
    else return int(UIE_BAD_TYPE);
    return 0;
  });
}

int SetCtrlVal(int panel, int control, int value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    int r = SetIntValue(*t.control, value);
    if (r == 0) m.Touch(panel, control);
    return r;
  });
}

int SetCtrlVal(int panel, int control, double value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    // Number kinds keep the double. Other kinds get it truncated toward zero, so 2.9 sets 2 and
    // -2.9 sets -2.
    int r = HasNumber(t.control->kind) ? SetNumber(*t.control, value)
                                       : SetIntValue(*t.control, static_cast<int>(value));
    if (r == 0) m.Touch(panel, control);
    return r;
  });
}

int SetCtrlVal(int panel, int control, std::string_view value) {
  TextBoxData::Room room;
  // When the text box lacks room, MakeRoom fills room and refuses. Prepare then runs outside the
  // model call, and the loop resolves the control again from scratch, so no Target or Control
  // reference is held across Prepare.
  for (;;) {
    bool needRoom = false;
    int r = WithModel([&](Model& m) {
      Target t;
      if (int e = Resolve(m, panel, control, &t)) return e;
      Control& c = *t.control;
      if (HasText(c.kind)) {
        c.text = std::string(value);
      } else if (c.kind == Kind::TextBox) {
        // A TextBox value is appended to the present text, whereas a text kind's text is replaced.
        // ResetTextBox is the call that replaces a text box's content.
        needRoom = !c.textbox->MakeRoom(value, &room);
        if (needRoom) return 0;
        c.textbox->Append(value);
      } else {
        return int(UIE_BAD_TYPE);
      }
      m.Touch(panel, control);
      return 0;
    });
    if (!needRoom) return r;
    room.Prepare();
  }
}

int SetCtrlAttribute(int panel, int control, int attribute, int value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    Control& c = *t.control;
    switch (attribute) {
      case ATTR_DIMMED: c.dimmed = value != 0; break;
      case ATTR_VISIBLE: c.visible = value != 0; break;
      // Colours keep only their low 24 bits: 0x12FF8040 is stored as 0xFF8040.
      case ATTR_TEXT_BGCOLOR: c.text_bgcolor = value & 0xFFFFFF; break;
      case ATTR_ON_COLOR: c.on_color = value & 0xFFFFFF; break;
      case ATTR_WIDTH: c.width = value; break;
      case ATTR_HEIGHT: c.height = value; break;
      case ATTR_MAX_ENTRY_LENGTH: c.max_length = value; break;
      // Only VAL_INDICATOR makes the control read-only. Any other mode makes it writable, and
      // reading the attribute back then gives VAL_HOT.
      case ATTR_CTRL_MODE: c.read_only = value == VAL_INDICATOR; break;
      // An unknown attribute returns before Touch, so nothing is marked changed.
      default: return int(UIE_BAD_ATTRIBUTE);
    }
    m.Touch(panel, control);
    return 0;
  });
}

int SetCtrlAttribute(int panel, int control, int attribute, std::string_view value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    // Label text is the only string attribute. It is checked after Resolve, so a bad handle is
    // reported before a bad attribute.
    if (attribute != ATTR_LABEL_TEXT) return int(UIE_BAD_ATTRIBUTE);
    t.control->label = std::string(value);
    m.Touch(panel, control);
    return 0;
  });
}

int GetCtrlAttribute(int panel, int control, int attribute, int* value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    const Control& c = *t.control;
    switch (attribute) {
      case ATTR_DIMMED: *value = c.dimmed; break;
      case ATTR_VISIBLE: *value = c.visible; break;
      case ATTR_TEXT_BGCOLOR: *value = c.text_bgcolor; break;
      case ATTR_ON_COLOR: *value = c.on_color; break;
      case ATTR_WIDTH: *value = c.width; break;
      case ATTR_HEIGHT: *value = c.height; break;
      case ATTR_MAX_ENTRY_LENGTH: *value = c.max_length; break;
      case ATTR_CTRL_MODE: *value = c.read_only ? VAL_INDICATOR : VAL_HOT; break;
      default: return int(UIE_BAD_ATTRIBUTE);
    }
    return 0;
  });
}

int GetCtrlAttribute(int panel, int control, int attribute, std::string* value) {
  return WithModel([&](Model& m) {
    Target t;
    if (int e = Resolve(m, panel, control, &t)) return e;
    if (attribute != ATTR_LABEL_TEXT) return int(UIE_BAD_ATTRIBUTE);
    *value = t.control->label;
    return 0;
  });
}

namespace {
// Runs f on the control only when it is a Ring, because the selector yields null for every other
// kind. Calls that change the ring pass touch as true, and calls that only read pass false.
template <typename F>
int WithRing(int panel, int control, bool touch, F&& f) {
  return WithControlPart(
      panel, control, touch, [](Control& c) { return c.kind == Kind::Ring ? &c : nullptr; }, f);
}
}  // namespace

int ReplaceListItem(int panel, int control, int index, std::string_view label, int value) {
  return WithRing(panel, control, true, [&](Control& c) {
    if (index < 0 || index >= static_cast<int>(c.items.size())) return int(UIE_OUT_OF_RANGE);
    c.items[index] = {std::string(label), value};
    return 0;
  });
}

int InsertListItem(int panel, int control, int index, std::string_view label, int value) {
  return WithRing(panel, control, true, [&](Control& c) {
    int n = static_cast<int>(c.items.size());
    // An index outside 0..n appends at the end: with three items, an index of -1 or 7 inserts at
    // position 3.
    if (index < 0 || index > n) index = n;
    c.items.insert(c.items.begin() + index, RingItem{std::string(label), value});
    return 0;
  });
}

int GetNumListItems(int panel, int control, int* count) {
  return WithRing(panel, control, false, [&](Control& c) {
    *count = static_cast<int>(c.items.size());
    return 0;
  });
}

int GetLabelFromIndex(int panel, int control, int index, std::string* label) {
  return WithRing(panel, control, false, [&](Control& c) {
    if (index < 0 || index >= static_cast<int>(c.items.size())) return int(UIE_OUT_OF_RANGE);
    *label = c.items[index].label;
    return 0;
  });
}

int GetCtrlIndex(int panel, int control, int* index) {
  return WithRing(panel, control, false, [&](Control& c) {
    *index = c.index;
    return 0;
  });
}

int SetCtrlIndex(int panel, int control, int index) {
  return WithRing(panel, control, true, [&](Control& c) {
    if (index < 0 || index >= static_cast<int>(c.items.size())) return int(UIE_OUT_OF_RANGE);
    c.index = index;
    return 0;
  });
}

namespace {
// The selector yields the control's textbox, so a control without one yields null.
template <typename F>
int WithTextBox(int panel, int control, bool touch, F&& f) {
  return WithControlPart(
      panel, control, touch, [](Control& c) { return c.textbox.get(); }, f);
}
}  // namespace

int ResetTextBox(int panel, int control, std::string_view text) {
  return WithTextBox(panel, control, true, [&](TextBoxData& tb) {
    tb.Reset(text);
    return 0;
  });
}

int ReserveTextBox(int panel, int control, int bytes) {
  // A negative size is refused before the model is reached.
  if (bytes < 0) return UIE_OUT_OF_RANGE;
  TextBoxData::Room room;
  for (;;) {
    bool needRoom = false;
    // Reserving changes no text, so the control is not touched. Reserve and Prepare loop in the
    // same way as the text-box branch of SetCtrlVal.
    int r = WithTextBox(panel, control, false, [&](TextBoxData& tb) {
      needRoom = !tb.Reserve(static_cast<std::size_t>(bytes), &room);
      return 0;
    });
    if (!needRoom) return r;
    room.Prepare();
  }
}

int GetNumTextBoxLines(int panel, int control, int* lines) {
  return WithTextBox(panel, control, false, [&](TextBoxData& tb) {
    *lines = tb.LineCount();
    return 0;
  });
}

int GetTextBoxLine(int panel, int control, int index, std::string* line) {
  return WithTextBox(panel, control, false, [&](TextBoxData& tb) {
    if (index < 0 || index >= tb.LineCount()) return int(UIE_OUT_OF_RANGE);
    *line = tb.Line(index);
    return 0;
  });
}
