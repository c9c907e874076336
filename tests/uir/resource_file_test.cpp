// Checks the program's own resource file: every callback it binds exists, and
// its layout keeps each control readable (inside its panel, not covered by
// another control), and it is read only up to a bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/main.h"
#include "platform/callback_registry.h"
#include "platform/resource_path.h"
#include "platform/ui_model.h"
#include "platform/uir_format.h"
#include "tests/support/stuck_fifo.h"
#include "tests/support/work_dir.h"

namespace {

using platform::ui::Kind;
using platform::uir::ControlDef;
using platform::uir::PanelDef;
using platform::uir::ResourceFile;

// Callbacks that the resource file binds but whose code has not landed yet.
// Remove a name here when its subsystem registers it.
const std::set<std::string> kStillToCome = {
};

ResourceFile Load() {
  ResourceFile res;
  std::string error;
  EXPECT_TRUE(platform::uir::ParseFile(OSTRELL_UIR, &res, &error)) << error;
  return res;
}

std::string Join(const std::vector<std::string>& names) {
  std::string s;
  for (const auto& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

std::string Describe(const PanelDef& p, const ControlDef& c) {
  std::string kind = platform::uir::KindName(c.kind);
  std::string name = c.name.empty() ? "anonymous " + kind : c.name;
  return p.name + "/" + name + " (line " + std::to_string(c.line) + ")";
}

struct Area {
  int x, y, w, h;
};
Area Of(const ControlDef& c) { return {c.x, c.y, c.width, c.height}; }
bool Overlap(const Area& a, const Area& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool Contains(const Area& outer, const Area& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}
// A frame's caption straddles the box's top edge within the box's width.
bool IsCaptionOn(const ControlDef& text, const ControlDef& box) {
  return text.kind == Kind::TextMsg && text.y < box.y && text.y + text.height > box.y &&
         text.x >= box.x && text.x + text.width <= box.x + box.width;
}

// Why two controls of one panel may not stand where they are, or "".
std::string Conflict(const ControlDef& a, const ControlDef& b) {
  if (!Overlap(Of(a), Of(b))) return "";
  if (a.kind == Kind::Box && b.kind == Kind::Box) return "two frames overlap";
  for (const auto& [box, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    if (box->kind != Kind::Box) continue;
    if (Contains(Of(*box), Of(*other)) || IsCaptionOn(*other, *box)) return "";
    return "crosses the edge of a frame";
  }
  return "overlap";
}

}  // namespace

TEST(ProgramResources, EveryBoundCallbackIsRegisteredOrStillToCome) {
  RegisterAllCallbacks();
  ResourceFile res = Load();
  std::vector<std::string> unbound, landed;
  std::set<std::string> bound;
  auto check = [&](const std::string& name, bool registered, const std::string& where) {
    bound.insert(name);
    if (registered) {
      if (kStillToCome.count(name)) landed.push_back(name);
    } else if (!kStillToCome.count(name)) {
      unbound.push_back(name + " (" + where + ")");
    }
  };
  for (const PanelDef& p : res.panels) {
    if (!p.callback.empty()) {
      check(p.callback, platform::ui::FindPanelCallback(p.callback) != nullptr, p.name);
    }
    for (const ControlDef& c : p.controls) {
      if (c.callback.empty()) continue;
      check(c.callback, platform::ui::FindControlCallback(c.callback) != nullptr, Describe(p, c));
    }
  }
  EXPECT_TRUE(unbound.empty()) << "bound in the resource file but registered by no subsystem: "
                               << Join(unbound);

  std::vector<std::string> stale;
  for (const auto& name : kStillToCome) {
    if (!bound.count(name)) stale.push_back(name);
  }
  EXPECT_TRUE(stale.empty()) << "listed as still to come but bound nowhere in the file: "
                             << Join(stale);
  // The list only shrinks: a name whose code has landed must leave it.
  EXPECT_TRUE(landed.empty()) << "registered now, remove from kStillToCome: " << Join(landed);
}

TEST(ProgramResources, EveryControlLiesInsideItsPanel) {
  ResourceFile res = Load();
  for (const PanelDef& p : res.panels) {
    Area panel{0, 0, p.width, p.height};
    for (const ControlDef& c : p.controls) {
      EXPECT_TRUE(c.width > 0 && c.height > 0 && Contains(panel, Of(c)))
          << Describe(p, c) << " at " << c.x << "," << c.y << " size " << c.width << "x" << c.height
          << " leaves its panel of " << p.width << "x" << p.height;
    }
  }
}

TEST(ProgramResources, TabPagesFitTheirTabControl) {
  ResourceFile res = Load();
  int pages = 0;
  for (const PanelDef& p : res.panels) {
    for (const ControlDef& tab : p.controls) {
      if (tab.kind != Kind::Tab) continue;
      for (const std::string& name : tab.pages) {
        const PanelDef* page = res.FindByName(name);
        ASSERT_NE(page, nullptr) << name;
        ++pages;
        EXPECT_LE(page->width, tab.width) << name;
        EXPECT_LE(page->height, tab.height) << name;
      }
    }
  }
  EXPECT_GT(pages, 0);
}

TEST(ProgramResources, NoControlCoversAnother) {
  ResourceFile res = Load();
  for (const PanelDef& p : res.panels) {
    for (std::size_t i = 0; i < p.controls.size(); ++i) {
      for (std::size_t j = i + 1; j < p.controls.size(); ++j) {
        std::string why = Conflict(p.controls[i], p.controls[j]);
        EXPECT_EQ(why, "") << Describe(p, p.controls[i]) << " and " << Describe(p, p.controls[j]);
      }
    }
  }
}

// The rules above must see a real fault, so they are tried on a small file.
TEST(ProgramResources, LayoutRulesCatchCoveredAndCrossingControls) {
  const char* text =
      "panel P resource 1 size 300 200\n"
      "box - at 10 20 size 200 100\n"
      "textmsg CAPTION at 20 12 size 80 18 value \" Frame \"\n"
      "command INSIDE at 20 40 size 80 30 label \"ok\"\n"
      "command CROSSING at 180 40 size 60 30 label \"x\"\n"
      "textmsg COVERING at 30 50 size 40 18 value \"y\"\n"
      "textmsg LOW at 20 110 size 80 18 value \"z\"\n";
  ResourceFile res;
  std::string error;
  ASSERT_TRUE(platform::uir::Parse(text, &res, &error)) << error;
  const auto& c = res.panels[0].controls;
  EXPECT_EQ(Conflict(c[0], c[1]), "") << "a caption on its frame";
  EXPECT_EQ(Conflict(c[0], c[2]), "") << "a button inside a frame";
  EXPECT_EQ(Conflict(c[0], c[3]), "crosses the edge of a frame");
  EXPECT_EQ(Conflict(c[2], c[4]), "overlap");
  EXPECT_EQ(Conflict(c[0], c[5]), "crosses the edge of a frame") << "a text on the bottom edge";
  EXPECT_EQ(Conflict(c[1], c[2]), "");
}

// A window opens clear of the controls its panel names, each one defined
// above it; any other name is refused, saying why.
TEST(ResourceFileClearOf, NamesControlsDefinedAbove) {
  const std::string above =
      "panel P resource 1\n"
      "command P_GO\n"
      "tab P_TAB\n"
      "page Q in P_TAB\n"
      "ring Q_RING item \"a\" 0\n";
  struct Case {
    const char* text;
    const char* why;  // "" for a file that loads
    std::vector<std::string> clearOf;
  } cases[] = {
      {"panel W resource 2 clear_of P_GO clear_of Q_RING\n", "", {"P_GO", "Q_RING"}},
      {"panel W resource 2\n", "", {}},
      {"panel W resource 2 clear_of NOPE\n",
       "line 6: clear_of takes a control defined above: no control 'NOPE' stands above", {}},
      {"panel W resource 2 clear_of W_GO\ncommand W_GO\n",
       "line 6: clear_of takes a control defined above: no control 'W_GO' stands above", {}},
      {"panel W resource 2 clear_of P\n",
       "line 6: clear_of takes a control defined above: 'P' is a panel", {}},
      {"panel W resource 2 clear_of Q\n",
       "line 6: clear_of takes a control defined above: 'Q' is a page", {}},
      {"panel W resource 2 clear_of\n", "line 6: clear_of takes a control's name", {}},
      {"panel W resource 2 clear_of \"P_GO\"\n", "line 6: clear_of takes a control's name", {}},
      {"page V in P_TAB clear_of P_GO\n", "line 6: unknown key 'clear_of' for page", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ResourceFile res;
    std::string error;
    bool loaded = platform::uir::Parse(above + c.text, &res, &error);
    EXPECT_EQ(error, c.why);
    if (loaded) {
      ASSERT_NE(res.FindByName("W"), nullptr);
      EXPECT_EQ(res.FindByName("W")->clear_of, c.clearOf);
    }
  }
}

// A resource file is read up to a bound; a larger file is refused with the
// reason, not read into memory whole.
TEST(ResourceFileReading, ALargerFileIsRefused) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("ostrell-large-" + std::to_string(::getpid()) + ".uir");
  std::filesystem::copy_file(OSTRELL_UIR, path, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::resize_file(path, (1 << 20) + 1);  // sparse
  ResourceFile res;
  std::string error;
  EXPECT_FALSE(platform::uir::ParseFile(path.string(), &res, &error));
  EXPECT_NE(error.find("larger than 1 MiB"), std::string::npos) << error;
  std::filesystem::remove(path);
}

// What stands in the working directory under the resource file's name but is
// no file is never waited on: the search passes it over for the file further
// on, and opened by that name it is refused at once, saying why.
TEST(ResourceFileReading, SomethingElseOfItsNameIsPassedOverNotWaitedOn) {
  namespace fs = std::filesystem;
  testsupport::WorkDir work;
  const std::string name = "panels.uir";
  fs::create_directory("share");
  fs::copy_file(OSTRELL_UIR, fs::path("share") / name);
  platform::ui::AddResourceSearchDirectory((work.path() / "share").string());
  for (const char* kind : {"fifo", "folder"}) {
    SCOPED_TRACE(kind);
    std::optional<testsupport::StuckFifo> fifo;
    if (std::string(kind) == "fifo") {
      fifo.emplace(name);
      ASSERT_TRUE(fifo->made());
    } else {
      fs::create_directory(name);
    }
    EXPECT_EQ(platform::ui::FindResourceFile(name), (work.path() / "share" / name).string());
    ResourceFile res;
    std::string error;
    EXPECT_FALSE(platform::uir::ParseFile(name, &res, &error));
    EXPECT_NE(error.find("cannot open panels.uir"), std::string::npos) << error;
    if (fifo) {
      EXPECT_FALSE(fifo->Released()) << "the open waited for a writer";
      fifo.reset();
    } else {
      fs::remove(name);
    }
  }
}
