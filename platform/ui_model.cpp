/*
 * Implements the lookups and value rules behind the model. Resolve finds a panel by handle and
 * then a control by id, and the Set and Get helpers map or clamp a value to the control's kind.
 * Touch and TouchPanel record changes and wake the front end, and TakeChanges later hands those
 * changes over and clears them. The single Model lives in a function-local static.
 */
#include "platform/ui_model.h"

#include <algorithm>
#include <cmath>

#include "platform/frontend.h"

namespace platform::ui {

bool HasText(Kind k) { return k == Kind::TextMsg || k == Kind::String; }
bool HasNumber(Kind k) {
  return k == Kind::Numeric || k == Kind::CheckBox || k == Kind::Radio || k == Kind::Gauge;
}

int Resolve(Model& m, int panel, int control, Target* t) {
  t->panel = m.FindPanel(panel);
  if (!t->panel) return UIE_NO_PANEL;
  t->control = t->panel->Find(control);
  if (!t->control) return UIE_NO_CONTROL;
  return 0;
}

int SetNumber(Control& c, double v) {
  // Any nonzero value turns a check box or radio on, so 5 and -1 both store 1.
  if (c.kind == Kind::CheckBox || c.kind == Kind::Radio) v = v != 0 ? 1 : 0;
  if (c.kind == Kind::Numeric) {
    // An entry keeps to its range as the platform's numeric controls do.
    v = std::clamp(v, c.min_value, c.max_value);
    if (!c.is_double) v = std::trunc(v);
  }
  if (c.kind == Kind::Gauge) v = std::clamp(v, 0.0, 100.0);
  c.number = v;
  return 0;
}

int SetIntValue(Control& c, int v) {
  if (c.kind == Kind::Ring) {
    // A ring is set by an item's value, not its position, and the first item holding that value is
    // selected.
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      if (c.items[i].value == v) {
        c.index = static_cast<int>(i);
        return 0;
      }
    }
    return UIE_OUT_OF_RANGE;
  }
  if (c.kind == Kind::Tab) {
    if (v < 0 || v >= static_cast<int>(c.pages.size())) return UIE_OUT_OF_RANGE;
    c.index = v;
    return 0;
  }
  if (c.kind == Kind::Led) {
    c.number = v != 0;
    return 0;
  }
  if (HasNumber(c.kind)) return SetNumber(c, v);
  return UIE_BAD_TYPE;
}

int GetIntValue(const Control& c, int* v) {
  if (c.kind == Kind::Ring) {
    if (c.items.empty()) return UIE_OUT_OF_RANGE;
    *v = c.items[std::clamp<std::size_t>(c.index, 0, c.items.size() - 1)].value;
    return 0;
  }
  if (c.kind == Kind::Tab) {
    *v = c.index;
    return 0;
  }
  if (HasNumber(c.kind) || c.kind == Kind::Led) {
    *v = static_cast<int>(c.number);
    return 0;
  }
  return UIE_BAD_TYPE;
}

Control* Panel::Find(int control_id) {
  for (auto& c : controls) {
    if (c.id == control_id) return &c;
  }
  return nullptr;
}
const Control* Panel::Find(int control_id) const {
  for (const auto& c : controls) {
    if (c.id == control_id) return &c;
  }
  return nullptr;
}

Panel* Model::FindPanel(int handle) {
  auto it = panels.find(handle);
  return it == panels.end() ? nullptr : &it->second;
}

namespace {
void NotifyFrontEnd() {
  if (auto f = CurrentFrontEnd()) f->ModelChanged();
}
}  // namespace

void Model::Touch(int panel, int control) {
  changes.controls.insert({panel, control});
  NotifyFrontEnd();
}

void Model::TouchPanel(int panel) {
  changes.panels.insert(panel);
  NotifyFrontEnd();
}

Model& TheModel() {
  static Model model;
  return model;
}

Changes TakeChanges() {
  return WithModel([](Model& m) {
    Changes c = std::move(m.changes);
    // The reset is explicit because the standard only promises a moved-from set is valid, not that
    // it is empty.
    m.changes = {};
    return c;
  });
}

}  // namespace platform::ui
