// The Qt front end over a small fixture panel: the model's changes reach the
// widgets from any thread, the user's input reaches the model as the
// platform's events, texts keep to Windows-1252, popups speak the program's
// language and never hold a worker once the window is gone.
#include <QAbstractItemView>
#include <QTreeView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/callback_registry.h"
#include "platform/encoding.h"
#include "platform/frontend.h"
#include "platform/keep_alive.h"
#include "platform/qt/qt_front_end.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/qt/qt_test_support.h"

namespace {

using platform::W;
using qttest::Find;
using qttest::WaitUntil;

// One recorded callback call: the control's id, or 0 for a call of the panel's callback, and the
// event code.
struct Event {
  int control;
  int event;
  bool operator==(const Event&) const = default;
};
// Lets gtest print an Event when a comparison of event lists fails.
std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "{control " << e.control << ", event " << e.event << "}";
}

// Guards g_events, which callbacks append to and the test thread drains through TakeEvents.
std::mutex g_mutex;
std::vector<Event> g_events;

// Runs inside the callback of control g_waiting_control's commit.
int g_waiting_control = 0;
// Tests set this before a click and reset it to nullptr afterwards, so later commits of the same
// control run nothing.
std::function<void()> g_while_waiting;

// Control callback registered under the name "fix_control". It records every call, then runs the
// waiting hook on a commit of g_waiting_control. It returns 0 in every case.
int fix_control(int, int control, int event, void*, int, int) {
  {
    std::lock_guard lock(g_mutex);
    g_events.push_back({control, event});
  }
  // The lock is released before the hook runs. Anything the hook causes that records an event, or
  // a TakeEvents inside it, takes the same non-recursive mutex.
  if (event == EVENT_COMMIT && control == g_waiting_control && g_while_waiting) g_while_waiting();
  return 0;
}
// Panel callback registered as "fix_panel"; its events are recorded with control 0.
int fix_panel(int, int event, void*, int, int) {
  std::lock_guard lock(g_mutex);
  g_events.push_back({0, event});
  return 0;
}

class FrontEnd : public ::testing::Test {
 protected:
  // The order is: callbacks registered by name, popups set to language 0, the Qt front end
  // installed, the engine started, and only then panel 1 of the fixture file loaded and shown.
  // Setup waits until the window exists.
  void SetUp() override {
    static const platform::ui::NamedCallback callbacks[] = {
        {"fix_control", fix_control, nullptr}, {"fix_panel", nullptr, fix_panel}};
    platform::ui::RegisterCallbacks(callbacks, 2);
    platform::ui::SetPopupLanguage(0);
    platform::qt::InstallQtFrontEnd();
    // Static, because the argument vector handed to the engine must point at writable characters
    // that outlive this call.
    static char name[] = "front_end_test";
    char* argv[] = {name, nullptr};
    ASSERT_EQ(InitRunTimeEngine(1, argv), 1);
    panel = LoadPanel(0, OSTRELL_QT_FIXTURES "/front_end.uir", 1);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    ASSERT_TRUE(WaitUntil([] { return qttest::Window("FIXPANEL") != nullptr; }));
    // Drops whatever showing the panel reported, so each test starts with an empty event list.
    TakeEvents();
  }
  void TearDown() override {
    DiscardPanel(panel);
    // Removing the front end takes its windows down; the Table test relies on this to destroy an
    // open cell editor.
    platform::ui::InstallFrontEnd(nullptr);
  }

  // Looks up a control's id by its name in the model's copy of the panel, under WithModel. An
  // unknown name gives 0.
  int Id(const std::string& name) {
    return platform::ui::WithModel([&](platform::ui::Model& m) {
      for (const auto& c : m.FindPanel(panel)->controls) {
        if (c.name == name) return c.id;
      }
      return 0;
    });
  }
  // Returns every recorded event and empties the list in one step under the lock, so no event is
  // lost or counted twice.
  static std::vector<Event> TakeEvents() {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_events, {});
  }
  // Reads the model's value, not the widget's, so a test can tell whether user input reached the
  // program.
  std::string Text(const char* control) {
    std::string s;
    GetCtrlVal(panel, Id(control), &s);
    return s;
  }
  int Int(const char* control) {
    int v = 0;
    GetCtrlVal(panel, Id(control), &v);
    return v;
  }

  int panel = 0;
};

// All changes come from a worker thread and are joined before any widget is read. Waiting for the
// button to turn disabled gives the GUI thread time to apply them before the rest is checked.
TEST_F(FrontEnd, ChangesFromAnotherThreadReachTheWidgetsWithoutUserEvents) {
  std::thread worker([&] {
    // W gives the literal in the program's Windows-1252 encoding; the widgets below are compared
    // with the same text as Unicode.
    SetCtrlVal(panel, Id("FIX_NAME"), std::string(W("Grüße €")));
    SetCtrlAttribute(panel, Id("FIX_NAME"), ATTR_LABEL_TEXT, std::string(W("Vorname (ä)")));
    SetCtrlAttribute(panel, Id("FIX_NAME"), ATTR_TEXT_BGCOLOR, VAL_RED);
    SetCtrlVal(panel, Id("FIX_RING"), 7);
    SetCtrlVal(panel, Id("FIX_NUMBER"), 42);
    SetCtrlVal(panel, Id("FIX_CHECK"), 1);
    SetCtrlAttribute(panel, Id("FIX_LED"), ATTR_ON_COLOR, VAL_GREEN);
    SetCtrlAttribute(panel, Id("FIX_BUTTON"), ATTR_DIMMED, 1);
    SetPanelAttribute(panel, ATTR_TITLE, std::string(W("Prüfstand 2")));
  });
  worker.join();

  auto* name = Find<QLineEdit>("FIX_NAME");
  auto* caption = Find<QLabel>("FIX_NAME_CAPTION");
  auto* ring = Find<QComboBox>("FIX_RING");
  auto* number = Find<QSpinBox>("FIX_NUMBER");
  auto* check = Find<QCheckBox>("FIX_CHECK");
  auto* led = Find<QWidget>("FIX_LED");
  auto* button = Find<QPushButton>("FIX_BUTTON");
  ASSERT_TRUE(name && caption && ring && number && check && led && button);
  EXPECT_TRUE(WaitUntil([&] { return !button->isEnabled(); }));

  EXPECT_EQ(name->text(), QStringLiteral("Grüße €"));
  EXPECT_EQ(caption->text(), QStringLiteral("Vorname (ä)"));
  EXPECT_EQ(name->palette().color(QPalette::Base), QColor(255, 0, 0));
  // The model's ring value 7 shows as the fixture's item text "Sieben".
  EXPECT_EQ(ring->currentText(), QStringLiteral("Sieben"));
  EXPECT_EQ(number->value(), 42);
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(led->property("color").value<QColor>(), QColor(0, 255, 0));
  EXPECT_EQ(button->text(), QStringLiteral("Los && weiter"));  // a literal '&'
  EXPECT_EQ(qttest::Window("FIXPANEL")->windowTitle(), QStringLiteral("Prüfstand 2"));
  // Values the program sets are not the user's doing.
  EXPECT_TRUE(TakeEvents().empty());
}

// Three typed characters give three EVENT_VAL_CHANGED, and Return gives one EVENT_COMMIT. The
// model holds one byte per character: Ö is D6 and € is 80 in Windows-1252.
TEST_F(FrontEnd, TypingSendsAnEventPerKeystrokeAndCommitsWhenDone) {
  auto* edit = Find<QLineEdit>("FIX_NAME");
  ASSERT_TRUE(edit);
  qttest::Type(edit, QStringLiteral("Öl€"));
  QTest::keyClick(edit, Qt::Key_Return);

  EXPECT_EQ(Text("FIX_NAME"), "\xD6l\x80");  // Windows-1252 bytes
  int id = Id("FIX_NAME");
  EXPECT_EQ(TakeEvents(), (std::vector<Event>{{id, EVENT_VAL_CHANGED},
                                              {id, EVENT_VAL_CHANGED},
                                              {id, EVENT_VAL_CHANGED},
                                              {id, EVENT_COMMIT}}));
}

// Ω has no Windows-1252 byte, so its keystroke is dropped. The field and the model keep "ab", and
// a tooltip names the character and the encoding. Only the two accepted keys send
// EVENT_VAL_CHANGED.
TEST_F(FrontEnd, ACharacterWindows1252CannotHoldIsRefusedWithAMessage) {
  auto* edit = Find<QLineEdit>("FIX_NAME");
  ASSERT_TRUE(edit);
  qttest::Type(edit, QStringLiteral("aΩb"));

  EXPECT_EQ(edit->text(), QStringLiteral("ab"));
  EXPECT_EQ(Text("FIX_NAME"), "ab");
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Ω"))) << QToolTip::text().toStdString();
  EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Windows-1252")));
  int id = Id("FIX_NAME");
  EXPECT_EQ(TakeEvents(), (std::vector<Event>{{id, EVENT_VAL_CHANGED}, {id, EVENT_VAL_CHANGED}}));
}

// FIX_SECRET echoes as a password and takes 8 characters. Typing "1234567890" keeps "12345678",
// and no digit is displayed.
TEST_F(FrontEnd, MaskedEntryShowsNoTextAndKeepsToItsLength) {
  auto* edit = Find<QLineEdit>("FIX_SECRET");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
  QTest::keyClicks(edit, QStringLiteral("1234567890"));
  EXPECT_EQ(Text("FIX_SECRET"), "12345678");
  EXPECT_FALSE(edit->displayText().contains(QLatin1Char('1')));
}

// The limit (FIX_APN takes 75, FIX_SECRET 8) is for typing: a longer text
// the program set stays whole until the user removes from it, and whatever
// the user inserts, whichever way, leaves no more than the limit. The field
// and the model keep the same text.
TEST_F(FrontEnd, WhatTheUserInsertsKeepsToTheEntrysLimit) {
  // The ways text can enter a line edit, each of which the limit has to catch.
  enum class How { Key, Paste, InputMethod, Drop, DeleteAndUndo };
  struct Case {
    const char* what;
    const char* control;
    std::string program;
    int selectFrom, selectLength;  // no selection: the cursor at selectFrom
    How how;
    std::string input;
    std::string kept;
  };
  // Builds a text of count copies of one character, for the long texts below.
  auto many = [](int count, char c) { return std::string(static_cast<std::size_t>(count), c); };
  // Worked numbers: pasting 30 over 140 of 200 program characters leaves 60, so 75 - 60 = 15
  // pasted characters fit. Replacing 10 of 200 with a key leaves 190, still over 75, so the key is
  // refused but the removal stays. At 74 characters, an input method or a drop fits only one of
  // "xyz". Deleting one of 200 leaves 199, and undo may not restore the 200th.
  const Case cases[] = {
      {"a paste into an empty field stops at the limit", "FIX_APN", "", 0, 0, How::Paste,
       many(100, 'b'), many(75, 'b')},
      {"a paste over a whole longer program text keeps to the limit", "FIX_APN", many(200, 'a'),
       0, 200, How::Paste, many(100, 'b'), many(75, 'b')},
      {"a paste takes what fits beside the rest of the text", "FIX_APN", many(200, 'a'), 0, 140,
       How::Paste, many(30, 'b'), many(15, 'b') + many(60, 'a')},
      {"a selection replaced by a key that does not fit stays removed", "FIX_APN",
       many(200, 'a'), 0, 10, How::Key, "x", many(190, 'a')},
      {"a key that inserts nothing is refused", "FIX_APN", many(200, 'a'), 0, 0, How::Key, "x",
       many(200, 'a')},
      {"an input method's text keeps to the limit", "FIX_APN", many(74, 'a'), 74, 0,
       How::InputMethod, "xyz", many(74, 'a') + "x"},
      {"a drop keeps to the limit", "FIX_APN", many(74, 'a'), 0, 0, How::Drop, "xyz",
       "x" + many(74, 'a')},
      {"undo puts back no more than the limit", "FIX_APN", many(200, 'a'), 0, 0,
       How::DeleteAndUndo, "", many(199, 'a')},
      {"a masked entry keeps to its limit too", "FIX_SECRET", "1234567890", 0, 10, How::Paste,
       "abcdefghij", "abcdefgh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = Find<QLineEdit>(c.control);
    ASSERT_TRUE(edit);
    // The program's text is set and shown before the selection is made, so the selection applies
    // to that text.
    SetCtrlVal(panel, Id(c.control), c.program);
    ASSERT_TRUE(WaitUntil([&] { return edit->text().toStdString() == c.program; }));
    if (c.selectLength > 0) {
      edit->setSelection(c.selectFrom, c.selectLength);
    } else {
      edit->setCursorPosition(c.selectFrom);
    }
    QString input = QString::fromStdString(c.input);
    switch (c.how) {
      case How::Key:
        qttest::Type(edit, input);
        break;
      case How::Paste:
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        break;
      case How::InputMethod: {
        QInputMethodEvent commit;
        commit.setCommitString(input);
        QCoreApplication::sendEvent(edit, &commit);
        break;
      }
      case How::Drop: {
        QMimeData dragged;
        dragged.setText(input);
        edit->repaint();  // the field scrolls to its cursor, before the first character
        // One pixel from the left edge at mid height is before the first character, so a drop
        // there inserts at the start: "x" + 74 'a'.
        QPoint start(1, edit->height() / 2);
        // Qt hands a drop to the widget that took the drag's entry.
        QDragEnterEvent enter(start, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &enter);
        QDropEvent drop(start, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &drop);
        break;
      }
      case How::DeleteAndUndo:
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        break;
    }
    // The widget and the model must hold the same text after every way of inserting.
    EXPECT_EQ(edit->text().toStdString(), c.kept);
    EXPECT_EQ(Text(c.control), c.kept);
  }
}

// A text longer than its field reads from its beginning, as a label does;
// the user's place in it stays when the program sets the text it holds.
TEST_F(FrontEnd, AProgramTextLongerThanItsFieldShowsItsBeginning) {
  // A 200-character program text must show its beginning with the cursor at 0. Afterwards, setting
  // the same text again must leave a cursor the user placed at 120 where it was.
  auto* edit = Find<QLineEdit>("FIX_APN");
  ASSERT_TRUE(edit);
  const std::string text = "begin" + std::string(195, '.');
  SetCtrlVal(panel, Id("FIX_APN"), text);
  ASSERT_TRUE(WaitUntil([&] { return edit->text().toStdString() == text; }));
  edit->repaint();  // a line editor scrolls its text to the cursor as it paints
  EXPECT_EQ(edit->cursorPosition(), 0);
  QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_TRUE(edit->rect().contains(cursor.center())) << "the first character's place in sight";

  edit->setCursorPosition(120);
  SetCtrlVal(panel, Id("FIX_APN"), text);
  // The test waits on this colour, set after the text, before reading the cursor, so the repeated
  // text has been taken by then.
  SetCtrlAttribute(panel, Id("FIX_APN"), ATTR_TEXT_BGCOLOR, VAL_RED);
  ASSERT_TRUE(WaitUntil([&] { return edit->palette().color(QPalette::Base) == Qt::red; }));
  EXPECT_EQ(edit->cursorPosition(), 120);
}

// Where a check box or radio button takes a click: on its indicator.
QPoint Box(QWidget* w) { return {8, w->height() / 2}; }

// Each case acts on one control as the user would. The last event must be its EVENT_COMMIT, and
// value controls must send EVENT_VAL_CHANGED first. A value of -1 skips the model check, as for
// the push button, which holds no value.
TEST_F(FrontEnd, ValueControlsReportTheUsersChoice) {
  struct Case {
    const char* control;
    std::function<void(QWidget*)> act;
    int value;            // the model's value afterwards
    bool valueEvent;      // EVENT_VAL_CHANGED before the commit
  };
  const Case cases[] = {
      {"FIX_RING", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Down); }, 2, true},
      {"FIX_NUMBER",
       [](QWidget* w) {
         QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(w, QStringLiteral("42"));
         QTest::keyClick(w, Qt::Key_Return);
       },
       42, true},
      {"FIX_CHECK", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, Box(w)); }, 1,
       true},
      // Radio buttons are not exclusive by themselves: a second click turns one off.
      {"FIX_RADIO",
       [](QWidget* w) {
         QTest::mouseClick(w, Qt::LeftButton, {}, Box(w));
         QTest::mouseClick(w, Qt::LeftButton, {}, Box(w));
       },
       0, true},
      {"FIX_BUTTON", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    QWidget* w = Find<QWidget>(c.control);
    ASSERT_TRUE(w);
    c.act(w);
    std::vector<Event> events = TakeEvents();
    ASSERT_FALSE(events.empty());
    // Only the first and last events are checked; a control may send more value events in between.
    EXPECT_EQ(events.back(), (Event{Id(c.control), EVENT_COMMIT}));
    if (c.valueEvent) {
      EXPECT_EQ(events.front(), (Event{Id(c.control), EVENT_VAL_CHANGED}));
    }
    if (c.value >= 0) {
      EXPECT_EQ(Int(c.control), c.value);
    }
  }
}

// A callback that waits (as a logger operation does) keeps the window
// painting, and what the user types, clicks or closes meanwhile reaches
// neither the widgets nor the program, then or afterwards.
TEST_F(FrontEnd, WhileACallbackWaitsTheWindowPaintsAndTakesNoInput) {
  auto* name = Find<QLineEdit>("FIX_NAME");
  auto* check = Find<QCheckBox>("FIX_CHECK");
  auto* button = Find<QPushButton>("FIX_BUTTON");
  auto* led = Find<QWidget>("FIX_LED");
  QWidget* window = qttest::Window("FIXPANEL");
  ASSERT_TRUE(name && check && button && led && window);
  SetCtrlVal(panel, Id("FIX_NAME"), "before");
  ASSERT_TRUE(WaitUntil([&] { return name->text() == QStringLiteral("before"); }));

  // Counts paint events reaching the LED. Returning false lets every event go on to the widget.
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } ledPaints;
  led->installEventFilter(&ledPaints);
  bool inputDuring = false;
  int paintsWhileWaiting = 0;
  g_waiting_control = Id("FIX_BUTTON");
  g_while_waiting = [&] {
    SetCtrlAttribute(panel, Id("FIX_LED"), ATTR_ON_COLOR, VAL_YELLOW);
    // The timer can fire only because WaitKeepingAlive keeps the event loop running inside the
    // callback.
    QTimer::singleShot(50, [&] {
      inputDuring = true;
      qttest::Type(name, QStringLiteral("xyz"));
      QTest::mouseClick(check, Qt::LeftButton);
      window->close();
    });
    platform::WaitKeepingAlive(0.4);
    paintsWhileWaiting = ledPaints.paints;
  };
  TakeEvents();
  QTest::mouseClick(button, Qt::LeftButton);
  // mouseClick returns only after the commit callback, hook included, has run, so the hook can be
  // cleared here.
  g_while_waiting = nullptr;
  led->removeEventFilter(&ledPaints);

  EXPECT_TRUE(inputDuring);
  EXPECT_GT(paintsWhileWaiting, 0) << "the busy colour was painted during the wait";
  // The predicate is never true, so this spins the event loop for the whole timeout; any input
  // queued during the wait would surface as events by then.
  WaitUntil([] { return false; }, 300);
  EXPECT_EQ(TakeEvents(), (std::vector<Event>{{Id("FIX_BUTTON"), EVENT_COMMIT}}));
  EXPECT_EQ(name->text(), QStringLiteral("before"));
  EXPECT_EQ(Text("FIX_NAME"), "before");
  EXPECT_FALSE(check->isChecked());
  EXPECT_EQ(Int("FIX_CHECK"), 0);
  EXPECT_TRUE(window->isVisible());

  // Idle, the close box reaches the panel's callback; the program decides.
  window->close();
  // When idle, the close box sends EVENT_CLOSE to the panel callback. That callback returns 0 and
  // closes nothing, so the window stays.
  EXPECT_EQ(TakeEvents(), (std::vector<Event>{{0, EVENT_CLOSE}}));
  EXPECT_TRUE(window->isVisible());
}

// A popup raised by an operation (a failure's message, a question) is the
// one place that takes the user's click while the operation waits for it.
TEST_F(FrontEnd, APopupDuringAnOperationTakesTheUsersClick) {
  auto* button = Find<QPushButton>("FIX_BUTTON");
  ASSERT_NE(button, nullptr);
  for (bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "question" : "message");
    bool clickedThrough = true;
    int answer = -1;
    g_waiting_control = Id("FIX_BUTTON");
    g_while_waiting = [&] {
      // respond is a local of the hook, so its handler exists only while the popup raised there is
      // being answered.
      qttest::OnModal respond([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return;
        QAbstractButton* first = box->buttons().first();
        for (QAbstractButton* b : box->buttons()) {
          if (b->text() == QStringLiteral("Ja") || b->text() == QStringLiteral("OK")) first = b;
        }
        QTest::mouseClick(first, Qt::LeftButton);
        // Dropped, the click would leave the popup open for good.
        QTimer::singleShot(1000, box, [&, box] {
          clickedThrough = false;
          box->done(0);
        });
      });
      answer = confirm ? ConfirmPopup("Frage", "Weiter?") : MessagePopup("Achtung", "Fehler");
    };
    QTest::mouseClick(button, Qt::LeftButton);
    g_while_waiting = nullptr;
    TakeEvents();
    EXPECT_TRUE(clickedThrough);
    EXPECT_EQ(answer, confirm ? 1 : 0);
  }
}

// A time of day reads 07 : 09 : 02: whole numbers keep their leading zeros,
// also when set from another thread, and what the user types is the number.
TEST_F(FrontEnd, NumbersShowTheirDigitsWithLeadingZeros) {
  auto* hour = Find<QSpinBox>("FIX_HOUR");
  ASSERT_NE(hour, nullptr);
  EXPECT_EQ(hour->text(), QStringLiteral("07"));
  std::thread([&] { SetCtrlVal(panel, Id("FIX_HOUR"), 9); }).join();
  EXPECT_TRUE(WaitUntil([&] { return hour->text() == QStringLiteral("09"); }));
  SetCtrlVal(panel, Id("FIX_HOUR"), 23);
  EXPECT_TRUE(WaitUntil([&] { return hour->text() == QStringLiteral("23"); }));
  hour->setValue(4);
  EXPECT_EQ(hour->text(), QStringLiteral("04"));
  EXPECT_EQ(Int("FIX_HOUR"), 4);
  EXPECT_EQ(Find<QSpinBox>("FIX_NUMBER")->text(), QStringLiteral("5")) << "no digits: as it is";
}

// A window smaller than its controls scrolls to the lowest of them instead of
// cutting them off.
TEST_F(FrontEnd, AWindowSmallerThanItsControlsScrolls) {
  QWidget* window = qttest::Window("FIXPANEL");
  auto* scroll = window->findChild<QScrollArea*>("PanelScrollArea");
  auto* table = Find<QTableView>("FIX_TABLE");
  ASSERT_TRUE(scroll && table);
  EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the window holds everything";
  window->resize(300, 200);
  ASSERT_TRUE(WaitUntil([&] { return scroll->verticalScrollBar()->isVisible(); }));
  EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  QRect shown = scroll->viewport()->rect();
  // A 1 by 1 rectangle at the table's bottom-left pixel, mapped into viewport coordinates.
  QRect place(table->mapTo(scroll->viewport(), QPoint(0, table->height() - 1)), QSize(1, 1));
  EXPECT_TRUE(shown.contains(place)) << "the table's lowest line can be scrolled to";
}

// A resize by the window manager is reported as EVENT_PANEL_SIZING, and the model reads the new
// width of 600. A width the program sets moves the window but sends no event.
TEST_F(FrontEnd, ResizingTheWindowIsReportedButSettingItsSizeIsNot) {
  QWidget* window = qttest::Window("FIXPANEL");
  window->resize(600, 450);
  int width = 0;
  GetPanelAttribute(panel, ATTR_WIDTH, &width);
  EXPECT_EQ(width, 600);
  EXPECT_EQ(TakeEvents(), (std::vector<Event>{{0, EVENT_PANEL_SIZING}}));

  SetPanelAttribute(panel, ATTR_WIDTH, 550);
  EXPECT_TRUE(WaitUntil([&] { return window->width() == 550; }));
  EXPECT_TRUE(TakeEvents().empty());
}

// ---- tables -----------------------------------------------------------------------
class Table : public FrontEnd {
 protected:
  // Builds a 3-column, 4-row table. The headers are set with widths 101, 102 and 103, and column 1
  // is limited to 2 characters. Column 2 holds push buttons reading "Ja", and column 3 rings with
  // "D0!" and "M!". MakeRect(2, 1, 1, 3) covers row 2, columns 1 to 3, which becomes grey and
  // indicator-only.
  void SetUp() override {
    FrontEnd::SetUp();
    // If the base setup failed with an ASSERT, the panel may not exist, so nothing below may run.
    if (HasFatalFailure()) return;
    table = Id("FIX_TABLE");
    // Column 1 text (at most 2 characters), 2 push buttons, 3 rings; row 2 is
    // read-only and grey as an inactive row of the program's table.
    InsertTableColumns(panel, table, 1, 3, VAL_CELL_STRING);
    InsertTableRows(panel, table, 1, 4, VAL_CELL_STRING);
    const char* headers[] = {"Adresse", "Aktiv", "Befehl"};
    for (int c = 1; c <= 3; ++c) {
      SetTableColumnAttribute(panel, table, c, ATTR_USE_LABEL_TEXT, 1);
      SetTableColumnAttribute(panel, table, c, ATTR_LABEL_TEXT, headers[c - 1]);
      SetTableColumnAttribute(panel, table, c, ATTR_COLUMN_WIDTH, 100 + c);
    }
    SetTableColumnAttribute(panel, table, 1, ATTR_MAX_ENTRY_LENGTH, 2);
    for (int r = 1; r <= 4; ++r) {
      SetTableCellAttribute(panel, table, MakePoint(2, r), ATTR_CELL_TYPE, VAL_CELL_BUTTON);
      SetTableCellVal(panel, table, MakePoint(2, r), "Ja");
      SetTableCellAttribute(panel, table, MakePoint(3, r), ATTR_CELL_TYPE, VAL_CELL_RING);
      InsertTableCellRingItem(panel, table, MakePoint(3, r), -1, "D0!");
      InsertTableCellRingItem(panel, table, MakePoint(3, r), -1, "M!");
    }
    SetTableCellRangeAttribute(panel, table, MakeRect(2, 1, 1, 3), ATTR_TEXT_BGCOLOR, VAL_LT_GRAY);
    SetTableCellRangeAttribute(panel, table, MakeRect(2, 1, 1, 3), ATTR_CELL_MODE, VAL_INDICATOR);
    view = Find<QTableView>("FIX_TABLE");
    ASSERT_TRUE(view);
    // The table is changed from the model, so the view is awaited until it shows all 4 rows before
    // a test clicks into it.
    ASSERT_TRUE(WaitUntil([&] { return view->model()->rowCount() == 4; }));
    TakeEvents();
  }
  // Turns a 1-based column and row into the 0-based model index and returns that cell's centre in
  // viewport coordinates, for mouse clicks.
  QPoint Center(int column, int row) {
    return view->visualRect(view->model()->index(row - 1, column - 1)).center();
  }
  // Reads the active cell from the model, to show a click moved it.
  Point Active() {
    Point p;
    GetActiveTableCell(panel, table, &p);
    return p;
  }
  int table = 0;
  QTableView* view = nullptr;
};

// Headers and widths follow the model. The last column stretches to the viewport's right edge but
// never below its own width: widening column 1 to 400 leaves it at 103. The grey row reads E0E0E0
// and cannot be edited, and button cells are never editable.
TEST_F(Table, ShowsHeadersWidthsColoursAndModes) {
  QAbstractItemModel* m = view->model();
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Adresse"));
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Befehl"));
  EXPECT_EQ(view->columnWidth(0), 101);
  EXPECT_EQ(view->columnWidth(1), 102);
  // The last column takes the room the others leave, and no less than its width.
  EXPECT_EQ(view->columnViewportPosition(2) + view->columnWidth(2), view->viewport()->width());
  SetTableColumnAttribute(panel, table, 1, ATTR_COLUMN_WIDTH, 400);
  ASSERT_TRUE(WaitUntil([&] { return view->columnWidth(0) == 400; }));
  EXPECT_EQ(view->columnWidth(2), 103);
  EXPECT_EQ(m->data(m->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xE0, 0xE0, 0xE0));
  EXPECT_EQ(m->data(m->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
  EXPECT_TRUE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m->flags(m->index(1, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);  // a button takes no text
}

TEST_F(Table, TextCellSendsAnEventPerKeystrokeAndCommitsWhenDone) {
  // Clicking a text cell opens a QLineEdit inside the viewport, found below as the viewport's
  // child.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Center(1, 3));
  auto* editor = view->viewport()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  QTest::keyClicks(editor, QStringLiteral("123"));  // the column takes 2 characters
  QTest::keyClick(editor, Qt::Key_Return);  // the view finishes the edit from its queue

  // The commit arrives after keyClick returns, so events are gathered until an EVENT_COMMIT shows
  // up.
  std::vector<Event> events;
  WaitUntil([&] {
    for (const Event& e : TakeEvents()) events.push_back(e);
    return !events.empty() && events.back().event == EVENT_COMMIT;
  });
  // Only "12" fits the 2-character column, so the refused '3' sends no value event.
  EXPECT_EQ(events, (std::vector<Event>{{table, EVENT_VAL_CHANGED},
                                        {table, EVENT_VAL_CHANGED},
                                        {table, EVENT_COMMIT}}));
  std::string value;
  GetTableCellVal(panel, table, MakePoint(1, 3), &value);
  EXPECT_EQ(value, "12");
  EXPECT_EQ(Active(), MakePoint(1, 3));
}

// The column's limit is for typing: a longer text the program set is
// edited whole, and what the user inserts keeps to the limit, as in an entry.
TEST_F(Table, CellEditorHoldsTheWholeTextTheProgramSet) {
  SetTableCellVal(panel, table, MakePoint(1, 4), "abcd");  // the column takes 2 characters
  ASSERT_TRUE(WaitUntil([&] { return view->model()->index(3, 0).data() == QStringLiteral("abcd"); }));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Center(1, 4));
  auto* editor = view->viewport()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->text(), QStringLiteral("abcd"));
  QTest::keyClick(editor, Qt::Key_Home);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClicks(editor, QStringLiteral("x"));
  std::string value;
  GetTableCellVal(panel, table, MakePoint(1, 4), &value);
  EXPECT_EQ(value, "cd");
  EXPECT_EQ(editor->text(), QStringLiteral("cd"));

  SetTableCellVal(panel, table, MakePoint(1, 4), "abcd");
  // The open editor follows a value the program sets on its cell.
  ASSERT_TRUE(WaitUntil([&] { return editor->text() == QStringLiteral("abcd"); }));
  editor->selectAll();
  QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
  GetTableCellVal(panel, table, MakePoint(1, 4), &value);
  EXPECT_EQ(value, "xy");
  EXPECT_EQ(editor->text(), QStringLiteral("xy"));
}

// A colour the program sets on the cell while it is edited appears on the editor itself, even when
// set from another thread.
TEST_F(Table, CellEditorShowsTheColourTheProgramGivesTheCellWhileTyping) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Center(1, 1));
  auto* editor = view->viewport()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  qttest::Type(editor, QStringLiteral("x"));
  std::thread([&] {
    SetTableCellAttribute(panel, table, MakePoint(1, 1), ATTR_TEXT_BGCOLOR, VAL_RED);
  }).join();
  EXPECT_TRUE(WaitUntil([&] { return editor->palette().color(QPalette::Base) == Qt::red; }));
}

// With a cell being edited, removing the front end destroys the editor. The QPointer reads null,
// and the editor's loss of focus records no event.
TEST_F(Table, TheWindowsGoSafelyWhileACellIsEdited) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Center(1, 1));
  QPointer<QLineEdit> editor = view->viewport()->findChild<QLineEdit*>();
  ASSERT_TRUE(editor);
  editor->setFocus();
  qttest::Type(editor, QStringLiteral("x"));
  TakeEvents();
  // The editor loses its focus while its window is taken down.
  platform::ui::InstallFrontEnd(nullptr);
  EXPECT_TRUE(editor.isNull());
  EXPECT_TRUE(TakeEvents().empty());
}

// A click on a button cell makes it active and sends only EVENT_COMMIT. On row 2, set to indicator
// mode, the click sends nothing.
TEST_F(Table, ButtonCellCommitsOnClickUnlessReadOnly) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Center(2, 4));
  EXPECT_EQ(Active(), MakePoint(2, 4));
  EXPECT_EQ(TakeEvents(), (std::vector<Event>{{table, EVENT_COMMIT}}));

  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Center(2, 2));  // indicator row
  EXPECT_TRUE(TakeEvents().empty());
}

// Clicking a ring cell opens a combo box with the cell's two items. Down then Return in its open
// list picks "M!". That sends EVENT_VAL_CHANGED, then EVENT_COMMIT.
TEST_F(Table, RingCellOffersItsItemsAndCommitsTheChoice) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, Center(3, 1));
  auto* combo = view->viewport()->findChild<QComboBox*>();
  ASSERT_TRUE(combo);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1), QStringLiteral("M!"));
  ASSERT_TRUE(WaitUntil([&] { return combo->view()->isVisible(); }));
  QTest::keyClick(combo->view(), Qt::Key_Down);
  QTest::keyClick(combo->view(), Qt::Key_Return);

  std::string value;
  GetTableCellVal(panel, table, MakePoint(3, 1), &value);
  EXPECT_EQ(value, "M!");
  EXPECT_EQ(TakeEvents(), (std::vector<Event>{{table, EVENT_VAL_CHANGED}, {table, EVENT_COMMIT}}));
}

// An item longer than its cell is cut short before the ring's arrow: the
// arrow's corner of the cell looks the same whatever the item.
TEST_F(Table, RingCellTextEndsBeforeItsArrow) {
  const std::string item = "GetAllMeasurements!GetAllMeasurements!GetAllMeasurements!";
  InsertTableCellRingItem(panel, table, MakePoint(3, 1), -1, item);
  QModelIndex index = view->model()->index(0, 2);
  auto grab = [&](int fromRight, int width) {
    QRect cell = view->visualRect(index);
    QRect strip(cell.right() - fromRight, cell.top() + 1, width, cell.height() - 2);
    return view->viewport()->grab(strip).toImage();
  };
  const QImage arrowEmpty = grab(15, 16), textEmpty = grab(60, 40);

  SetTableCellVal(panel, table, MakePoint(3, 1), item);
  ASSERT_TRUE(WaitUntil([&] { return index.data().toString() == QString::fromStdString(item); }));
  EXPECT_NE(grab(60, 40), textEmpty) << "the item's text shows up to near the arrow";
  EXPECT_EQ(grab(15, 16), arrowEmpty) << "no text under the arrow";
}

// Row index -1 appends, so 196 rows after the 4 give 200, and row 200 reads "zz". Deleting with
// count -1 from column 1 removes every column.
TEST_F(Table, FollowsRowsAndColumnsChangedFromAnotherThread) {
  std::thread([&] {
    InsertTableRows(panel, table, -1, 196, VAL_CELL_STRING);
    SetTableCellVal(panel, table, MakePoint(1, 200), "zz");
  }).join();
  QAbstractItemModel* m = view->model();
  ASSERT_TRUE(WaitUntil([&] { return m->rowCount() == 200; }));
  EXPECT_EQ(m->data(m->index(199, 0)).toString(), QStringLiteral("zz"));

  std::thread([&] { DeleteTableColumns(panel, table, 1, -1); }).join();
  EXPECT_TRUE(WaitUntil([&] { return m->columnCount() == 0; }));
}

// ---- text boxes ------------------------------------------------------------------
TEST_F(FrontEnd, TextBoxTakesSixteenMebibytesAppendedFromAnotherThread) {
  auto* edit = Find<QPlainTextEdit>("FIX_LOG");
  ASSERT_TRUE(edit);
  // Lines end in CR LF, and some appends end between the CR and the LF.
  std::string line = std::string(W("Zeile mit Grüßen; 12.5; 7\r\n"));
  std::string block;
  while (block.size() < 64 * 1024) block += line;
  block += "\r";
  // 16 << 20 is 16,777,216 bytes; the worker stops at the first chunk that reaches it.
  const std::size_t total = 16u << 20;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    std::size_t written = 0;
    bool first = true;
    while (written < total) {
      std::string chunk = first ? block : "\n" + block;
      first = false;
      SetCtrlVal(panel, Id("FIX_LOG"), chunk);
      written += chunk.size();
    }
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  worker.join();
  ProcessDrawEvents();

  std::string model;
  GetCtrlVal(panel, Id("FIX_LOG"), &model);
  ASSERT_GE(model.size(), total);
  std::string utf8 = platform::text::Cp1252ToUtf8(model);
  std::string expected;
  expected.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // A CR directly followed by LF is dropped, and so is a CR at the very end; a lone CR elsewhere
    // stays as text.
    if (utf8[i] != '\r' || (i + 1 < utf8.size() && utf8[i + 1] != '\n')) expected += utf8[i];
  }  // the last CR waits for its LF, so it is not shown yet
  // The view takes the text in slices, one per turn of the event loop, so
  // it catches up a little after the model.
  QString want = QString::fromStdString(expected);
  // QTextDocument counts one character more than its text, for the closing paragraph separator, so
  // this first waits for the length and then compares. The 60000 allows for a slow catch-up.
  EXPECT_TRUE(WaitUntil([&] { return edit->document()->characterCount() > want.size() &&
                                     edit->toPlainText() == want; }, 60000));

  // ResetTextBox replaces the whole content, not appending to it.
  ResetTextBox(panel, Id("FIX_LOG"), "neu");
  EXPECT_TRUE(WaitUntil([&] { return edit->toPlainText() == QStringLiteral("neu"); }));
}

// ---- popups ----------------------------------------------------------------------------
QStringList ButtonTexts(const QList<QAbstractButton*>& buttons) {
  QStringList texts;
  for (QAbstractButton* b : buttons) texts << b->text();
  texts.sort();
  return texts;
}

// Clicks every button with this text; a text that matches no button clicks nothing.
void Press(const QList<QAbstractButton*>& buttons, const QString& text) {
  for (QAbstractButton* b : buttons) {
    if (b->text() == text) QTest::mouseClick(b, Qt::LeftButton);
  }
}

// Polls a future without blocking.
template <typename T>
bool Ready(std::future<T>& f) {
  return f.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
}

// A worker thread raises each popup. Language 0 offers "Ja"/"Nein", language 1 "Yes"/"No", and a
// message only "OK". Yes answers 1, and No or OK answers 0. The responder sees the worker's future
// not yet ready, so the worker waited for the click.
TEST_F(FrontEnd, PopupsAskInTheProgramsLanguageAndAnswerTheWaitingThread) {
  struct Case {
    int language;
    bool confirm;
    QStringList buttons;  // sorted
    QString press;
    int answer;
  };
  const Case cases[] = {
      {0, true, {"Ja", "Nein"}, "Ja", 1},
      {0, true, {"Ja", "Nein"}, "Nein", 0},
      {1, true, {"No", "Yes"}, "Yes", 1},
      {0, false, {"OK"}, "OK", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press.toStdString());
    platform::ui::SetPopupLanguage(c.language);
    std::string title = std::string(W("Löschen")), text = "Wirklich?";
    std::future<int> answer;
    QString seenTitle, seenText;
    QStringList seenButtons;
    bool workerWaited = false;
    // The responder is installed before the worker starts, so it is in place when the popup
    // appears.
    qttest::OnModal respond([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return;
      seenTitle = box->windowTitle();
      seenText = box->text();
      seenButtons = ButtonTexts(box->buttons());
      workerWaited = !Ready(answer);
      Press(box->buttons(), c.press);
    });
    answer = std::async(std::launch::async, [&] {
      return c.confirm ? ConfirmPopup(title, text) : MessagePopup(title, text);
    });
    ASSERT_TRUE(WaitUntil([&] { return Ready(answer); }));
    EXPECT_EQ(answer.get(), c.answer);
    EXPECT_EQ(seenTitle, QStringLiteral("Löschen"));
    EXPECT_EQ(seenText, QStringLiteral("Wirklich?"));
    EXPECT_EQ(seenButtons, c.buttons);
    EXPECT_TRUE(workerWaited);
  }
}

// A question before a write or an erase is confirmed only by its yes
// button: Enter, Escape and the close box all answer no.
TEST_F(FrontEnd, QuestionsDefaultToNo) {
  const std::function<void(QMessageBox*)> ways[] = {
      [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },
      [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Enter); },
      [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); },
      [](QMessageBox* box) { box->close(); },
  };
  for (int language : {0, 1}) {
    platform::ui::SetPopupLanguage(language);
    for (std::size_t i = 0; i < std::size(ways); ++i) {
      SCOPED_TRACE("language " + std::to_string(language) + ", way " + std::to_string(i));
      qttest::OnModal respond([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) ways[i](box);
      });
      EXPECT_EQ(ConfirmPopup("Speicher", "Löschen?"), 0);
    }
  }
}

// Raised on the GUI thread itself, the question still blocks until answered, and "Ja" gives 1.
TEST_F(FrontEnd, PopupOnTheGuiThreadWaitsForTheAnswerToo) {
  qttest::OnModal respond([](QWidget* w) {
    if (auto* box = qobject_cast<QMessageBox*>(w)) Press(box->buttons(), QStringLiteral("Ja"));
  });
  EXPECT_EQ(ConfirmPopup("Frage", "Weiter?"), 1);
}

// The test works in a fresh directory named with the process id, holding a file with an umlaut in
// its name. Loading that file gives VAL_EXISTING_FILE_SELECTED and its path in Windows-1252.
// Saving to a new name gives VAL_NEW_FILE_SELECTED. Cancelling gives VAL_NO_FILE_SELECTED and
// empties the path that started as "unchanged".
TEST_F(FrontEnd, FileSelectTellsAnExistingFileFromANewNameAndACancel) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("ostrell-qt-files-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "Messung_März.log") << "x";
  std::string dirCp = *platform::text::Utf8ToCp1252(dir.string());

  struct Case {
    int button;
    QString acceptText;
    QString name;  // empty: cancel
    int result;
    std::string path;
  };
  const Case cases[] = {
      {VAL_LOAD_BUTTON, "Laden", QStringLiteral("Messung_März.log"), VAL_EXISTING_FILE_SELECTED,
       dirCp + std::string(W("/Messung_März.log"))},
      {VAL_SAVE_BUTTON, "Speichern", "neu.log", VAL_NEW_FILE_SELECTED, dirCp + "/neu.log"},
      {VAL_SAVE_BUTTON, "Speichern", "", VAL_NO_FILE_SELECTED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    std::string path = "unchanged";
    QString seenTitle, seenSizeHeader;
    QStringList seenButtons;
    qttest::OnModal respond([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      auto* box = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
      if (!box) return;
      seenTitle = dialog->windowTitle();
      seenButtons = ButtonTexts(box->buttons());
      // Qt's own texts of the dialog speak German too.
      if (auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        seenSizeHeader = tree->model()->headerData(1, Qt::Horizontal).toString();
      }
      if (!c.name.isEmpty()) {
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(c.name);
      }
      // An empty name stands for the cancel case, so "Abbrechen" is pressed instead of the accept
      // button.
      Press(box->buttons(), c.name.isEmpty() ? QStringLiteral("Abbrechen") : c.acceptText);
    });
    auto result = std::async(std::launch::async, [&] {
      return FileSelectPopup(dirCp, "", "*.log", "Datei", c.button, &path);
    });
    ASSERT_TRUE(WaitUntil([&] { return Ready(result); }));
    EXPECT_EQ(result.get(), c.result);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(seenTitle, QStringLiteral("Datei"));
    EXPECT_TRUE(seenButtons.contains(c.acceptText)) << seenButtons.join(',').toStdString();
    EXPECT_TRUE(seenButtons.contains(QStringLiteral("Abbrechen")));
    EXPECT_EQ(seenSizeHeader, QStringLiteral("Gr\u00F6\u00DFe"));
  }
  fs::remove_all(dir);
}

// The first popup's responder quits the event loop. RunUserInterface then returns 0, and the
// waiting worker is answered 0 within five seconds. A popup asked for after the loop has ended is
// also answered 0 without any window.
TEST_F(FrontEnd, APopupNeverHoldsAWorkerOnceTheEventLoopHasEnded) {
  // One worker is waiting in a popup when the program quits; another asks
  // after the loop has ended. Neither may wait for a GUI that is gone.
  qttest::OnModal quit([](QWidget*) { QuitUserInterface(0); });
  auto early = std::async(std::launch::async, [] { return ConfirmPopup("Frage", "1"); });
  EXPECT_EQ(RunUserInterface(), 0);
  ASSERT_EQ(early.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(early.get(), 0);

  auto late = std::async(std::launch::async, [] { return ConfirmPopup("Frage", "2"); });
  ASSERT_EQ(late.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(late.get(), 0);
}

// A program that is ending waits for its workers (Exit for the read-out),
// keeping the window alive, and must never wait for a popup of theirs that
// no one can answer then: once the ending begins, a popup another thread
// asked for just before (still waiting for the event loop) or asks for
// meanwhile is answered as closed at once, its text on stderr. The GUI
// thread's own popups still show.
TEST_F(FrontEnd, AnEndingProgramWaitsForNoPopupOfAnotherThread) {
  // Every 10 ms the timer closes the active message box once and records its text, so any popup
  // that really shows is both answered and listed.
  QStringList shown;
  QTimer answering;
  QObject::connect(&answering, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The property marks a box already answered, so a box that has not closed yet is not recorded
    // twice.
    if (!box || box->property("answered").toBool()) return;
    box->setProperty("answered", true);
    shown << box->text();
    box->done(0);
  });
  answering.start(10);
  std::future<int> before, during;
  double waited = -1;
  g_waiting_control = Id("FIX_BUTTON");
  g_while_waiting = [&] {
    // This popup is asked for before the stop, and the one below after it; both must end up
    // answered 0.
    before = std::async(std::launch::async, [] { return ConfirmPopup("Frage", "vorher"); });
    platform::WaitKeepingAlive(0.3);
    StopPopupsOfOtherThreads();
    during = std::async(std::launch::async, [] { return ConfirmPopup("Frage", "danach"); });
    auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> since{};
    // The wait for both workers is capped at 10 s. The test demands it ended in under 5, which
    // would not happen if either popup were left waiting.
    while (!(Ready(before) && Ready(during)) && since.count() < 10) {
      platform::WaitKeepingAlive(0.02);
      since = std::chrono::steady_clock::now() - start;
    }
    waited = since.count();
    // The GUI thread's own popup still shows after the stop. It is the only text the timer
    // records.
    MessagePopup("Ende", "eigene");
  };
  ::testing::internal::CaptureStderr();
  QTest::mouseClick(Find<QPushButton>("FIX_BUTTON"), Qt::LeftButton);
  std::string told = ::testing::internal::GetCapturedStderr();
  g_while_waiting = nullptr;

  EXPECT_LT(waited, 5.0) << "the wait for the workers ended with their popups answered";
  ASSERT_TRUE(Ready(before) && Ready(during));
  EXPECT_EQ(before.get(), 0);
  EXPECT_EQ(during.get(), 0);
  EXPECT_EQ(shown, QStringList{QStringLiteral("eigene")});
  EXPECT_NE(told.find("Frage: vorher"), std::string::npos) << told;
  EXPECT_NE(told.find("Frage: danach"), std::string::npos) << told;
}

// A wait cursor set from a worker thread becomes Qt's override cursor, and setting the default
// cursor removes the override.
TEST_F(FrontEnd, WaitCursorFromAnotherThread) {
  std::thread([] { SetMouseCursor(VAL_HOUR_GLASS_CURSOR); }).join();
  EXPECT_TRUE(WaitUntil([] {
    return QApplication::overrideCursor() &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  }));
  std::thread([] { SetMouseCursor(VAL_DEFAULT_CURSOR); }).join();
  EXPECT_TRUE(WaitUntil([] { return QApplication::overrideCursor() == nullptr; }));
}

}  // namespace
