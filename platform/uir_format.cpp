/*
 * Turns the line-oriented resource text into a ResourceFile of panels, pages and their controls,
 * checking each line as it is read. Parse splits each line into tokens with Tokenize and walks the
 * keys with a Cursor. Each line becomes a panel or page, or a control added to the most recent
 * one. Lookups by name see only lines already parsed, so every reference must point upwards. After
 * the last line, one pass numbers the pages and the named controls. ParseFile reads a size-bounded
 * file from disk and hands its text to Parse.
 */
#include "platform/uir_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/encoding.h"
#include "platform/regular_file.h"

namespace platform::uir {
namespace {

// Built once, on first use. KindName searches it backwards from kind to keyword, so a kind with no
// entry here is named "?".
const std::map<std::string, ui::Kind>& Kinds() {
  static const std::map<std::string, ui::Kind> kinds = {
      {"command", ui::Kind::Command}, {"textmsg", ui::Kind::TextMsg},
      {"string", ui::Kind::String},   {"numeric", ui::Kind::Numeric},
      {"ring", ui::Kind::Ring},       {"checkbox", ui::Kind::CheckBox},
      {"radio", ui::Kind::Radio},     {"led", ui::Kind::Led},
      {"textbox", ui::Kind::TextBox}, {"table", ui::Kind::Table},
      {"tab", ui::Kind::Tab},         {"gauge", ui::Kind::Gauge},
      {"box", ui::Kind::Box},
  };
  return kinds;
}

// quoted tells Cursor whether a token came from a "..." text, so a quoted "at" is never taken as a
// key or a name.
struct Token {
  std::string text;
  bool quoted = false;
};

bool Tokenize(const std::string& line, std::vector<Token>* out, std::string* why) {
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          t.text.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
        } else {
          t.text.push_back(d);
        }
      }
      if (!closed) {
        *why = "unterminated quoted text";
        return false;
      }
      auto cp = text::Utf8ToCp1252(t.text);
      if (!cp) {
        *why = "text holds a character outside Windows-1252";
        return false;
      }
      t.text = *cp;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        t.text.push_back(line[i++]);
      }
    }
    out->push_back(std::move(t));
  }
  return true;
}

// Reads one line's tokens left to right from a start index, and holds a reference to them, so it
// must not outlive the vector. Word and Text leave a token of the wrong quoting unread. Int and
// Double consume the word before checking it, so a failed number is still used up; Parse aborts on
// any false.
class Cursor {
 public:
  Cursor(const std::vector<Token>& t, std::size_t start) : t_(t), i_(start) {}
  bool done() const { return i_ >= t_.size(); }
  bool Word(std::string* w) {
    if (done() || t_[i_].quoted) return false;
    *w = t_[i_++].text;
    return true;
  }
  bool Text(std::string* s) {
    if (done() || !t_[i_].quoted) return false;
    *s = t_[i_++].text;
    return true;
  }
  bool Any(std::string* s) {
    if (done()) return false;
    *s = t_[i_++].text;
    return true;
  }
  bool Int(int* v) {
    std::string w;
    if (!Word(&w)) return false;
    // The whole word must be the number. "12" gives 12; "12px" and "+3" fail, and so does
    // "3000000000", which is out of range for int.
    auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), *v);
    return ec == std::errc() && p == w.data() + w.size();
  }
  bool Double(double* v) {
    std::string w;
    if (!Word(&w)) return false;
    // stod throws on a non-number or an overflowing one, and both become false. It accepts "inf"
    // and "nan"; Parse's range check rejects those afterwards.
    try {
      std::size_t used = 0;
      *v = std::stod(w, &used);
      return used == w.size();
    } catch (...) {
      return false;
    }
  }

 private:
  const std::vector<Token>& t_;
  std::size_t i_;
};

// "TAB_1" passes; "1TAB", "A-B" and "" do not.
bool IsIdentifier(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return !std::isdigit(static_cast<unsigned char>(s[0]));
}

}  // namespace

const char* KindName(ui::Kind kind) {
  for (const auto& [name, k] : Kinds()) {
    if (k == kind) return name.c_str();
  }
  return "?";
}

// Pages hold 0 here until Parse numbers them at its end. The pointer points into panels, so it
// goes stale once panels grows.
const PanelDef* ResourceFile::FindByResource(int id) const {
  for (const auto& p : panels) {
    if (p.resource_id == id) return &p;
  }
  return nullptr;
}

const PanelDef* ResourceFile::FindByName(const std::string& name) const {
  for (const auto& p : panels) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Anonymous controls never match, even when the name asked for is empty.
const ControlDef* ResourceFile::FindControl(const std::string& name) const {
  for (const auto& p : panels) {
    for (const auto& c : p.controls) {
      if (!c.name.empty() && c.name == name) return &c;
    }
  }
  return nullptr;
}

// A control's initial value as the loader reads it: numbers must be finite
// and, where the control holds an int, fit one; an LED's value is a colour.
static bool ValueFits(const ControlDef& d) {
  switch (d.kind) {
    case ui::Kind::TextMsg:
    case ui::Kind::String:
    case ui::Kind::TextBox:
      return true;
    // Base 0 reads "0xFF0000" as hex and "010" as octal 8. The colour must lie in 0..0xFFFFFF, so
    // "16777216" fails.
    case ui::Kind::Led: {
      errno = 0;
      char* end = nullptr;
      long long colour = std::strtoll(d.value.c_str(), &end, 0);
      return errno == 0 && end != d.value.c_str() && *end == '\0' && colour >= 0 &&
             colour <= 0xFFFFFF;
    }
    // A ring's value must be a whole int.
    case ui::Kind::Ring: {
      int v = 0;
      auto [p, ec] = std::from_chars(d.value.data(), d.value.data() + d.value.size(), v);
      return ec == std::errc() && p == d.value.data() + d.value.size();
    }
    // Every other kind is read as a finite double. If the control holds an int, the number must
    // also lie within int's range: "2147483648" fails unless the control is double or a gauge.
    default: {
      double v = 0;
      auto [p, ec] = std::from_chars(d.value.data(), d.value.data() + d.value.size(), v);
      if (ec != std::errc() || p != d.value.data() + d.value.size() || !std::isfinite(v)) {
        return false;
      }
      return d.is_double || d.kind == ui::Kind::Gauge ||
             (v >= -2147483648.0 && v <= 2147483647.0);
    }
  }
}

// Builds into a local file and moves it into out only on success, so a failed parse leaves out as
// it was.
bool Parse(const std::string& utf8Text, ResourceFile* out, std::string* error) {
  ResourceFile file;
  std::istringstream in(utf8Text);
  std::string line;
  int lineNo = 0;
  std::map<std::string, int> names;  // every NAME once in the file
  // Prefixes the current line number and returns false, so each check can end with return
  // fail(...).
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::vector<Token> tokens;
    std::string why;
    if (!Tokenize(line, &tokens, &why)) return fail(why);
    if (tokens.empty()) continue;
    // Token 0 is the kind and token 1 the name, both unquoted; the keys start at index 2.
    if (tokens[0].quoted || tokens.size() < 2 || tokens[1].quoted) {
      return fail("a line starts with a kind and a name");
    }
    const std::string& kindWord = tokens[0].text;
    const std::string& name = tokens[1].text;
    // "-" skips both the identifier check and the duplicate check, so any number of anonymous
    // lines may coexist. Panels, pages and controls share one namespace.
    if (name != "-" && !IsIdentifier(name)) return fail("bad name '" + name + "'");
    if (name != "-") {
      if (names.count(name)) {
        return fail("name '" + name + "' already used on line " + std::to_string(names[name]));
      }
      names[name] = lineNo;
    }
    Cursor c(tokens, 2);

    if (kindWord == "panel" || kindWord == "page") {
      PanelDef p;
      p.name = name;
      p.line = lineNo;
      p.is_page = kindWord == "page";
      std::string key;
      // Keys are read until a quoted token or the end. A key that does not belong to this line
      // kind (resource or owner on a page, in on a panel) falls through to "unknown key".
      while (c.Word(&key)) {
        if (key == "resource" && !p.is_page) {
          if (!c.Int(&p.resource_id) || p.resource_id <= 0) return fail("resource takes a number > 0");
        } else if (key == "size") {
          if (!c.Int(&p.width) || !c.Int(&p.height)) return fail("size takes W H");
        } else if (key == "title" || key == "label") {
          if (!c.Text(&p.title)) return fail(key + " takes a quoted text");
        } else if (key == "callback") {
          if (!c.Word(&p.callback)) return fail("callback takes a name");
        } else if (key == "in" && p.is_page) {
          if (!c.Word(&p.parent_tab)) return fail("in takes a tab control's name");
        } else if (key == "owner" && !p.is_page) {
          // Only panels on earlier lines are found, and a page is refused as an owner.
          const PanelDef* owner = c.Word(&p.owner) ? file.FindByName(p.owner) : nullptr;
          if (!owner || owner->is_page) return fail("owner takes a panel defined above");
        } else if (key == "clear_of" && !p.is_page) {
          std::string control;
          if (!c.Word(&control)) return fail("clear_of takes a control's name");
          // The message tells a name that exists as a panel or page apart from one that stands
          // nowhere above.
          if (!file.FindControl(control)) {
            const PanelDef* other = file.FindByName(control);
            return fail("clear_of takes a control defined above: " +
                        (other ? "'" + control + "' is a " + (other->is_page ? "page" : "panel")
                               : "no control '" + control + "' stands above"));
          }
          p.clear_of.push_back(control);
        } else {
          return fail("unknown key '" + key + "' for " + kindWord);
        }
      }
      if (!c.done()) return fail("unexpected text");
      if (p.name == "-") return fail(kindWord + " needs a name");
      if (!p.is_page && p.resource_id == 0) return fail("panel needs a resource number");
      if (p.is_page) {
        // The tab control must stand earlier in the file.
        ControlDef* tab = nullptr;
        // tab points into earlier panels' controls. It is used before push_back(p), which may
        // reallocate panels. The tab's pages list collects page names in file order.
        for (auto& q : file.panels) {
          for (auto& ctl : q.controls) {
            if (ctl.name == p.parent_tab && ctl.kind == ui::Kind::Tab) tab = &ctl;
          }
        }
        if (!tab) return fail("page needs 'in' with a tab control defined above it");
        tab->pages.push_back(p.name);
      } else if (file.FindByResource(p.resource_id)) {
        return fail("resource number used twice");
      }
      file.panels.push_back(std::move(p));
      continue;
    }

    auto kind = Kinds().find(kindWord);
    if (kind == Kinds().end()) return fail("unknown kind '" + kindWord + "'");
    // The control joins the most recent panel or page line.
    if (file.panels.empty()) return fail("a control needs a panel or page line above it");
    ControlDef d;
    d.kind = kind->second;
    d.name = name == "-" ? "" : name;
    d.line = lineNo;
    // Only boxes and texts may be "-"; their name stays empty, so they get no id and no header
    // constant.
    if (d.name.empty() && d.kind != ui::Kind::Box && d.kind != ui::Kind::TextMsg) {
      return fail("only decorations and texts may be anonymous");
    }
    std::string key;
    while (c.Word(&key)) {
      if (key == "at") {
        if (!c.Int(&d.x) || !c.Int(&d.y)) return fail("at takes X Y");
      } else if (key == "size") {
        if (!c.Int(&d.width) || !c.Int(&d.height)) return fail("size takes W H");
      } else if (key == "label") {
        if (!c.Text(&d.label)) return fail("label takes a quoted text");
      } else if (key == "value") {
        // The value is kept as written and checked by ValueFits at the end of the line, once
        // double and the kind are known, so the key order does not matter.
        if (!c.Any(&d.value)) return fail("value takes a text or a number");
        d.has_value = true;
      } else if (key == "item") {
        ui::RingItem item;
        // Each item key appends one (label, value) pair in the order written.
        if (!c.Text(&item.label) || !c.Int(&item.value)) return fail("item takes \"label\" N");
        d.items.push_back(item);
      } else if (key == "callback") {
        if (!c.Word(&d.callback) || !IsIdentifier(d.callback)) return fail("callback takes a name");
      } else if (key == "maxlen") {
        if (!c.Int(&d.max_length)) return fail("maxlen takes a number");
      } else if (key == "range") {
        if (!c.Double(&d.min_value) || !c.Double(&d.max_value)) return fail("range takes MIN MAX");
        d.has_range = true;
      } else if (key == "font") {
        if (!c.Int(&d.font_size)) return fail("font takes a point size");
      } else if (key == "digits") {
        if (!c.Int(&d.digits) || d.digits < 0 || d.digits > 10) return fail("digits takes 0 to 10");
      } else if (key == "masked") {
        d.masked = true;
      } else if (key == "dimmed") {
        d.dimmed = true;
      } else if (key == "hidden") {
        d.hidden = true;
      } else if (key == "indicator") {
        d.indicator = true;
      } else if (key == "bold") {
        d.bold = true;
      } else if (key == "double") {
        d.is_double = true;
      } else {
        return fail("unknown key '" + key + "'");
      }
    }
    // Only a quoted token can be left here, since Word stops at one.
    if (!c.done()) return fail("unexpected quoted text");
    if (d.kind == ui::Kind::Ring && d.items.empty()) return fail("a ring needs items");
    // NaN fails isfinite. "range 10 5" is rejected, while "range 5 5" is allowed.
    if (d.has_range && !(std::isfinite(d.min_value) && std::isfinite(d.max_value) &&
                         d.min_value <= d.max_value)) {
      return fail("range takes MIN <= MAX");
    }
    if (d.has_value && !ValueFits(d)) return fail("value does not fit a " + kindWord);
    file.panels.back().controls.push_back(std::move(d));
  }

  // Number pages after the panels, and controls across the file.
  int maxResource = 0;
  int pages = 0;
  for (const auto& p : file.panels) {
    if (!p.is_page && p.resource_id > maxResource) maxResource = p.resource_id;
    if (p.is_page) ++pages;
  }
  // Pages take the numbers after the highest panel number: with maxResource 5 and 2 pages, they
  // get 6 and 7. lineNo is set to 0 because this error belongs to no line.
  if (maxResource > INT_MAX - pages) {
    lineNo = 0;
    return fail("resource numbers leave no room to number the pages after them");
  }
  int nextPage = maxResource + 1;
  // Ids run across all panels in file order. Named A, an anonymous box, then named B on the first
  // panel give A=2 and B=3. The next panel's first named control gets 4.
  int nextControl = 2;
  for (auto& p : file.panels) {
    if (p.is_page) p.resource_id = nextPage++;
    for (auto& ctl : p.controls) {
      if (!ctl.name.empty()) ctl.id = nextControl++;
    }
  }
  *out = std::move(file);
  return true;
}

bool ParseFile(const std::string& path, ResourceFile* out, std::string* error) {
  // The program's resource file is some tens of KiB.
  constexpr std::size_t kLargestResourceFile = 1 << 20;
  // An EINVAL failure is reported as a FIFO or device rather than a plain file.
  int fd = OpenRegularFile(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *error = "cannot open " + path + ": " +
             (errno == EINVAL ? std::string("not a file (a FIFO or a device)")
                              : std::generic_category().message(errno));
    return false;
  }
  // Closes the descriptor on every way out of the function, including an exception.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  try {
    // Grows with what arrives, so the usual small file costs no more than
    // its own size, and reading stops one chunk past the bound.
    std::string text;
    char chunk[65536];
    // A file of exactly 1 MiB (16 chunks of 65536 bytes) passes: the loop runs once more, read
    // returns 0 and the file is accepted. One byte more makes a 17th chunk; the size then exceeds
    // the bound, the loop stops and the file is rejected without reading further.
    while (text.size() <= kLargestResourceFile) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      // A read interrupted by a signal is retried.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = "cannot read " + path;
        return false;
      }
      if (n == 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    if (text.size() > kLargestResourceFile) {
      *error = path + " is larger than 1 MiB";
      return false;
    }
    // A bad_alloc or length_error, whether from growing text or from inside Parse, becomes an
    // error message instead of escaping.
    return Parse(text, out, error);
  } catch (const std::bad_alloc&) {
    *error = "no memory to read " + path;
    return false;
  } catch (const std::length_error&) {
    *error = "no memory to read " + path;
    return false;
  }
}

}  // namespace platform::uir
