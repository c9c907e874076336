/*
 * Tests that committing a value in the main panel's language selector rewrites the window title,
 * tab page captions, control labels and values, table headers, Active cells and ring item texts in
 * German (0) or English (1). LanguageTest drives the app as a user would: Select sets the selector
 * and then fires its callback with EVENT_COMMIT. Results are read back through fixture helpers
 * and, where no helper is used, straight from the UI model. BuildTable and SetLoggerType shape the
 * program table and the logger type independently, so header tests can pair any type with any
 * column count. The last test calls the bilingual text helpers directly by setting the shared
 * language value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/texts.h"
#include "platform/encoding.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_names.h"

using platform::W;

namespace {

// Picks which accessor Shown uses to read a case's text back.
enum class Where { Title, Page, Label, Value };

struct TextCase {
  const char* what;
  // Dereferenced only when Shown runs, so it reads the panel handle that StartApp has set by then;
  // Title and Page cases ignore it.
  const int* panel;
  // For Label and Value this is the control id; Title ignores it.
  int control;  // page index for Where::Page
  Where where;
  // Expected texts, compared byte for byte; literals with non-ASCII letters go through W so they
  // match what the app writes.
  std::string german;
  std::string english;
};

class LanguageTest : public testsupport::AppFixture {
 protected:
  // Each test begins with a fresh app; OnlyTheCommitEventSwitches relies on it starting in German
  // (language 0).
  void SetUp() override { StartApp(0, 1); }

  // As the user committing a value in the language selector.
  void Select(int lang) {
    // Setting the value alone switches nothing; only the commit callback below does, as
    // OnlyTheCommitEventSwitches checks.
    ASSERT_EQ(SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, lang), 0);
    CallCtrlCallback(main_panel, MAINPANEL_LANGUAGE, EVENT_COMMIT, 0, 0, nullptr);
  }

  // A language value that the selector offers no item for.
  void SelectUnknownLanguage(int value) {
    // Index -1 appends a "?" item carrying the value, so the following SetCtrlVal has an item to
    // select.
    ASSERT_EQ(InsertListItem(main_panel, MAINPANEL_LANGUAGE, -1, "?", value), 0);
    Select(value);
  }

  // Sets the selector without running the table build, so the headers
  // follow the selector while the table keeps the shape a test gives it.
  void SetLoggerType(int type) {
    // A "?" item is added only when setting fails, e.g. for type 5, so types the ring already
    // offers get no duplicate.
    if (SetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, type) != 0) {
      ASSERT_EQ(InsertListItem(main_panel, MAINPANEL_LOGGER_TYPE, -1, "?", type), 0);
      ASSERT_EQ(SetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, type), 0);
    }
  }

  // A table of the given columns whose Active cells hold the given texts and
  // whose Step cells hold the row number.
  void BuildTable(int columns, const std::vector<std::string>& activeCells) {
    // Clears rows and columns left by SetUp or an earlier call, so tests that rebuild in a loop
    // start from an empty table.
    DeleteTableRows(tab_program, TAB_PROGRAM_TABLE, 1, -1);
    DeleteTableColumns(tab_program, TAB_PROGRAM_TABLE, 1, -1);
    ASSERT_EQ(InsertTableColumns(tab_program, TAB_PROGRAM_TABLE, 1, columns, VAL_CELL_STRING), 0);
    for (int c = 1; c <= columns; ++c) {
      // "before" marks a header the run left untouched; HeaderTest expects such a column's label
      // text to stay unused.
      SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, c, ATTR_LABEL_TEXT, "before");
    }
    // May be 0, as in TheTableIsVisibleAfterEveryRunEvenWithoutRows, and the insert must still
    // report success.
    int rows = static_cast<int>(activeCells.size());
    ASSERT_EQ(InsertTableRows(tab_program, TAB_PROGRAM_TABLE, 1, rows, VAL_CELL_STRING), 0);
    for (int r = 1; r <= rows; ++r) {
      // Column 1 (Step) holds the row number so tests can check it is not rewritten; column 2
      // (Active) holds the given text, so columns must be at least 2.
      SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(1, r), std::to_string(r));
      SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(2, r), activeCells[r - 1]);
    }
  }

  // EXPECT rather than ASSERT: a failed read is reported and an empty string returned, and the
  // test carries on.
  std::string Header(int column) {
    std::string s;
    EXPECT_EQ(GetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, column, ATTR_LABEL_TEXT, &s),
              0);
    return s;
  }
  // Stays -1 if the read fails, which matches neither expected 0 nor 1.
  int HeaderShown(int column) {
    int v = -1;
    GetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, column, ATTR_USE_LABEL_TEXT, &v);
    return v;
  }

  std::string Title() {
    std::string s;
    EXPECT_EQ(GetPanelAttribute(main_panel, ATTR_TITLE, &s), 0);
    return s;
  }

  // Reads the caption from the tab control in the UI model; at() throws for a page index the tab
  // does not have.
  std::string PageLabel(int page) {
    return platform::ui::WithModel([&](platform::ui::Model& m) -> std::string {
      const auto* tab = m.FindPanel(main_panel)->Find(MAINPANEL_TAB);
      return tab->page_labels.at(page);
    });
  }

  // Reached only for a Where value outside the four listed cases.
  std::string Shown(const TextCase& c) {
    switch (c.where) {
      case Where::Title:
        return Title();
      case Where::Page:
        return PageLabel(c.control);
      case Where::Label:
        return Label(*c.panel, c.control);
      case Where::Value:
        return Text(*c.panel, c.control);
    }
    return {};
  }

  // Pairs each item's label with its value taken from the model, so a test can see that values
  // survive relabelling; indices run from 0.
  std::vector<std::pair<std::string, int>> RingItems(int control) {
    int n = 0;
    GetNumListItems(tab_readout, control, &n);
    std::vector<std::pair<std::string, int>> items;
    for (int i = 0; i < n; ++i) {
      std::string label;
      GetLabelFromIndex(tab_readout, control, i, &label);
      int value = 0;
      platform::ui::WithModel([&](platform::ui::Model& m) {
        value = m.FindPanel(tab_readout)->Find(control)->items.at(i).value;
        return 0;
      });
      items.emplace_back(label, value);
    }
    return items;
  }
};

// One or more texts of each page and of each kind of place, among them the
// ones whose blanks, line breaks and special characters are easy to get wrong.
std::vector<TextCase> Cases() {
  // Frame titles keep their leading and trailing blanks, and the English notice keeps its double
  // blank before "only", since comparison is exact.
  return {
      {"window title", &main_panel, 0, Where::Title, "Ostrell60- Konfigurationssoftware - V2.6.0",
       "Ostrell60- Configuration Software - V2.6.0"},
      {"page 0", &main_panel, 0, Where::Page, "Loggerprogramm", "Logger Program"},
      {"page 1", &main_panel, 1, Where::Page, "GSM Modem", "GSM Modem"},
      {"page 2", &main_panel, 2, Where::Page, "Verschiedenes", "Miscellaneous"},
      {"page 3", &main_panel, 3, Where::Page, "Logger auslesen", "Read Data from Logger"},
      {"page 4", &main_panel, 4, Where::Page, "Sensor Verwaltung", "Sensor Management"},
      {"general frame", &main_panel, MAINPANEL_GENERAL_FRAME, Where::Value, " Allgemein ",
       " Miscellaneous "},
      {"logger type caption", &main_panel, MAINPANEL_LOGGER_TYPE, Where::Label,
       "Logger Typ:", "Logger Type:"},
      {"exit", &main_panel, MAINPANEL_EXIT, Where::Label, "Beenden", "Exit"},
      {"clock manual", &tab_program, TAB_PROGRAM_CLOCK_MANUAL, Where::Label,
       "Manuell Uhrzeit vorgeben", "Set Logger Clock manually"},
      {"start manual", &tab_program, TAB_PROGRAM_START_MANUAL, Where::Label,
       "Manuell Uhrzeit vorgeben", "Set first Wake-Up-Time manually"},
      {"beep on", &tab_program, TAB_PROGRAM_BEEP_ON, Where::Label,
       W("Signaltöne aktiviert").c_str(), "Acoustic Signals enabled"},
      {"save file", &tab_program, TAB_PROGRAM_SAVE_FILE, Where::Label,
       "Konfiguration\nin Datei speichern", "Save Configuration\nto File"},
      {"third time caption", &tab_program, TAB_PROGRAM_TIME_LABEL_3, Where::Value,
       "Zeit:", "Time:"},
      {"gsm read-back frame", &tab_gsm, TAB_GSM_READ_BACK_FRAME, Where::Value,
       W(" GSM Konfiguration aus Logger rücklesen ").c_str(),
       " Read back GSM configuration from logger "},
      {"gsm minutes", &tab_gsm, TAB_GSM_MINUTES_LABEL, Where::Value, "Minuten", "minutes"},
      {"read idn", &tab_misc, TAB_MISC_READ_IDN, Where::Label, "Lese IDN !", "Read IDN !"},
      {"read battery", &tab_misc, TAB_MISC_READ_BATTERY, Where::Label, "Messe Batteriespannung !",
       "Measure Battery Voltage!"},
      {"erase", &tab_misc, TAB_MISC_ERASE_FLASH, Where::Label,
       W("Lösche Speicher im Logger !").c_str(), "Erase Logger Memory !"},
      {"erase status caption", &tab_misc, TAB_MISC_ERASE_STATUS_LABEL, Where::Value,
       "Status:", "Status:"},
      {"excel frame", &tab_readout, TAB_READOUT_EXCEL_FRAME, Where::Value, " Excel Export ",
       " Excel Export "},
      {"preview caption", &tab_readout, TAB_READOUT_PREVIEW_LABEL, Where::Value,
       "Vorschau anzeigen", "show preview"},
      {"read-out button", &tab_readout, TAB_READOUT_READ, Where::Label, "Logger Auslesen!",
       "Read Data!"},
      {"permittivity", &tab_sensor, TAB_SENSOR_PERMITTIVITY_LABEL, Where::Value,
       W("Permittivität").c_str(), "Permittivity"},
      {"notice", &tab_sensor, TAB_SENSOR_NOTICE, Where::Value,
       W("Für alle Auslese- und Programmiervorgänge\nauf dieser Tab-Seite wird die Sensor-\n"
         "Broadcast-Adresse 0 verwendet !\n\nEs ist daher wichtig, dass immer nur\n"
         "1 Sensor angeschlossen ist am Logger !")
           .c_str(),
       "For all read and program commands\non this tab panel the sensor broadcast\naddress 0 "
       "is used!\n\nTherefore it is required, that  only 1 sensor\nis connected to the logger "
       "at a time !"},
      {"program sensor address", &tab_sensor, TAB_SENSOR_PROGRAM_ADDRESS, Where::Label,
       "Programmiere Sensor-Adresse!", "Program sensor address!"},
  };
}

}  // namespace

// The third pass checks that switching back to English after German rewrites everything again.
TEST_F(LanguageTest, EachLanguageWritesItsTextsOnEveryPage) {
  // English first, then German, so the German texts are seen written and not
  // merely left from the resource file.
  for (int lang : {1, 0, 1}) {
    Select(lang);
    EXPECT_EQ(language.load(), lang);
    // The popup language must follow the selector for both 0 and 1.
    EXPECT_EQ(platform::ui::PopupLanguage(), lang);
    for (const TextCase& c : Cases()) {
      EXPECT_EQ(Shown(c), lang == 0 ? c.german : c.english) << c.what << ", language " << lang;
    }
  }
}

TEST_F(LanguageTest, OnlyTheCommitEventSwitches) {
  SetCtrlVal(main_panel, MAINPANEL_LANGUAGE, 1);
  // A value change without commit must leave the language at 0 and the Exit label German.
  CallCtrlCallback(main_panel, MAINPANEL_LANGUAGE, EVENT_VAL_CHANGED, 0, 0, nullptr);
  EXPECT_EQ(language.load(), 0);
  EXPECT_EQ(Label(main_panel, MAINPANEL_EXIT), "Beenden");
}

TEST_F(LanguageTest, EveryRunRewritesTheEntryHintAndEmptiesTheEraseStatus) {
  // Repeating 0 checks that a run rewrites texts even when the language does not change.
  for (int lang : {0, 0, 1}) {  // the language already shown as well
    // User text in the ID entry is replaced by the hint, and any erase status is cleared.
    SetCtrlVal(tab_misc, TAB_MISC_NEW_IDN, "typed by the user");
    SetCtrlVal(tab_misc, TAB_MISC_ERASE_STATUS, W("Speicher wird gelöscht... Fertig!"));
    Select(lang);
    EXPECT_EQ(Text(tab_misc, TAB_MISC_NEW_IDN),
              lang == 0 ? "max 49 Zeichen..." : "max 49 characters...");
    EXPECT_EQ(Text(tab_misc, TAB_MISC_ERASE_STATUS), "");
  }
}

TEST_F(LanguageTest, TheIdleReadLabelEndsARunningReadOut) {
  // A read-out label in either language is replaced by the idle label of the selected language.
  SetCtrlAttribute(tab_readout, TAB_READOUT_READ, ATTR_LABEL_TEXT, "Abbrechen!");
  Select(1);
  EXPECT_EQ(Label(tab_readout, TAB_READOUT_READ), "Read Data!");
  SetCtrlAttribute(tab_readout, TAB_READOUT_READ, ATTR_LABEL_TEXT, "Cancel!");
  Select(0);
  EXPECT_EQ(Label(tab_readout, TAB_READOUT_READ), "Logger Auslesen!");
}

// The state is set up in English, then language 2, which the selector does not offer, is
// committed.
TEST_F(LanguageTest, AnUnknownLanguageOnlyCopiesTheSelectorsAndEmptiesTheEraseStatus) {
  Select(1);
  SetCtrlVal(tab_misc, TAB_MISC_NEW_IDN, "typed");
  SetCtrlVal(tab_misc, TAB_MISC_ERASE_STATUS, "Erasing logger memory... Done!");
  SetCtrlAttribute(tab_readout, TAB_READOUT_READ, ATTR_LABEL_TEXT, "Cancel!");
  // One row whose Active cell holds "ja"; for 0 or 1 this would be rewritten to "No".
  BuildTable(6, {"ja"});
  SetLoggerType(2);

  // Both rings now hold value 2: the logger type through a "?" item and the language through the
  // one added here.
  SelectUnknownLanguage(2);

  EXPECT_EQ(language.load(), 2);
  EXPECT_EQ(logger_type.load(), 2);
  // The popup language stays 1 from the earlier Select(1), while the global takes the unknown 2.
  EXPECT_EQ(platform::ui::PopupLanguage(), 1);
  EXPECT_EQ(Text(tab_misc, TAB_MISC_ERASE_STATUS), "");
  // Unlike a 0 or 1 run, the typed text is not replaced by the hint.
  EXPECT_EQ(Text(tab_misc, TAB_MISC_NEW_IDN), "typed");
  EXPECT_EQ(Label(tab_readout, TAB_READOUT_READ), "Cancel!");
  EXPECT_EQ(Title(), "Ostrell60- Configuration Software - V2.6.0");
  EXPECT_EQ(PageLabel(3), "Read Data from Logger");
  EXPECT_EQ(Cell(2, 1), "ja");
  // No header is written and the table is not rebuilt, though the logger type was copied.
  EXPECT_EQ(Header(1), "before");
  EXPECT_EQ(RingItems(TAB_READOUT_DECIMAL)[0].first, "Point");
}

// ---- column headers ----------------------------------------------------------

struct HeaderCase {
  int logger_type;
  int columns;  // of the table the headers are written over
  int lang;
  // Expected label per column; "before" means the column keeps the label BuildTable gave it.
  std::vector<std::string> headers;  // expected, column 1 onwards
};

// Lets googletest print a failing parameter readably instead of as raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << "type " << c.logger_type << ", " << c.columns << " columns, language " << c.lang
      << ": " << ::testing::PrintToString(c.headers);
}

// E.g. {2, 5, 0} gives "type 2 columns 5 German"; any language other than 0 is named English.
std::string HeaderCaseName(const HeaderCase& c) {
  return "type " + std::to_string(c.logger_type) + " columns " + std::to_string(c.columns) +
         (c.lang == 0 ? " German" : " English");
}

class HeaderTest : public LanguageTest, public ::testing::WithParamInterface<HeaderCase> {};

// Headers come from the selected logger type; the column count only limits how many of them are
// written.
TEST_P(HeaderTest, FollowTheSelectedTypeNotTheTableShape) {
  const HeaderCase& c = GetParam();
  BuildTable(c.columns, {"Ja"});
  SetLoggerType(c.logger_type);
  Select(c.lang);
  EXPECT_EQ(logger_type.load(), c.logger_type);
  for (int col = 1; col <= c.columns; ++col) {
    EXPECT_EQ(Header(col), c.headers[col - 1]) << "column " << col;
    // A written header must also be shown (1); an untouched one must stay hidden (0).
    EXPECT_EQ(HeaderShown(col), c.headers[col - 1] == "before" ? 0 : 1) << "column " << col;
  }
}

// Six RS-485 headers, used by types 1, 3 and 4; type 2 uses five, without Family ID.
const std::vector<std::string> kRs485German = {"Schritt",   "Aktiv",   "Port (0..4)",
                                               "Family ID", "Adresse", "Befehl"};
const std::vector<std::string> kRs485English = {"Step",      "Active",  "Port (0..4)",
                                                "Family ID", "Address", "Command"};

// Each case is run once, named by HeaderCaseName.
INSTANTIATE_TEST_SUITE_P(
    Layouts, HeaderTest,
    ::testing::Values(
        HeaderCase{1, 6, 0, kRs485German}, HeaderCase{1, 6, 1, kRs485English},
        HeaderCase{3, 6, 1, kRs485English}, HeaderCase{4, 6, 0, kRs485German},
        HeaderCase{2, 5, 0, {"Schritt", "Aktiv", "Port (0..4)", "Adresse", "Befehl"}},
        HeaderCase{2, 5, 1, {"Step", "Active", "Port (0..4)", "Address", "Command"}},
        // The SDI-12 headers over a six-column table leave the sixth alone.
        HeaderCase{2, 6, 1, {"Step", "Active", "Port (0..4)", "Address", "Command", "before"}},
        // Six headers over five columns: the sixth has no column.
        HeaderCase{1, 5, 1, {"Step", "Active", "Port (0..4)", "Family ID", "Address"}},
        // No layout for this type: no header is written.
        HeaderCase{5, 6, 1, {"before", "before", "before", "before", "before", "before"}}),
    testsupport::NamedBy(HeaderCaseName));

// ---- Active cells --------------------------------------------------------------

TEST_F(LanguageTest, OnlyAnExactActiveWordStaysActive) {
  struct Row {
    std::string text;
    bool active;
  };
  // Only "Ja" or "Yes" exactly counts as active in either language; case changes, blanks, empty
  // text and longer words all become No or Nein.
  const std::vector<Row> rows = {
      {"Ja", true},           {"Yes", true}, {"ja", false},   {"YES", false}, {" Ja", false},
      {"Ja ", false},         {"", false},   {"Nein", false}, {"No", false},  {"Jaa", false},
      {"Yes, active", false},
  };
  // The table is rebuilt on each pass, because the first pass has already rewritten the Active
  // cells.
  for (int lang : {1, 0}) {
    std::vector<std::string> texts;
    for (const Row& r : rows) texts.push_back(r.text);
    BuildTable(6, texts);
    Select(lang);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      int row = static_cast<int>(i) + 1;
      const char* expected =
          rows[i].active ? (lang == 0 ? "Ja" : "Yes") : (lang == 0 ? "Nein" : "No");
      EXPECT_EQ(Cell(2, row), expected) << "\"" << rows[i].text << "\", language " << lang;
      EXPECT_EQ(Cell(1, row), std::to_string(row)) << "the Step cell is not touched";
    }
  }
}

TEST_F(LanguageTest, ActiveCellsKeepTheirColoursAndModes) {
  BuildTable(6, {"Nein", "Ja"});
  // The range includes cell (2,1), which is rewritten to "No" and must keep its grey background.
  SetTableCellRangeAttribute(tab_program, TAB_PROGRAM_TABLE, MakeRect(1, 1, 1, 6),
                             ATTR_TEXT_BGCOLOR, VAL_LT_GRAY);
  SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, MakePoint(3, 1), ATTR_CELL_MODE,
                        VAL_INDICATOR);
  // A button cell is still relabelled ("Yes") and keeps its cell type.
  SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, MakePoint(2, 2), ATTR_CELL_TYPE,
                        VAL_CELL_BUTTON);
  Select(1);
  EXPECT_EQ(Cell(2, 1), "No");
  EXPECT_EQ(Cell(2, 2), "Yes");
  EXPECT_EQ(CellAttr(2, 1, ATTR_TEXT_BGCOLOR), VAL_LT_GRAY);
  EXPECT_EQ(CellAttr(3, 1, ATTR_CELL_MODE), VAL_INDICATOR);
  EXPECT_EQ(CellAttr(2, 2, ATTR_CELL_TYPE), VAL_CELL_BUTTON);
}

TEST_F(LanguageTest, TheTableIsVisibleAfterEveryRunEvenWithoutRows) {
  // Zero rows is included, so the run must show the table even when it has no cells to rewrite.
  for (int rows : {0, 3}) {
    BuildTable(6, std::vector<std::string>(rows, "Ja"));
    // Hidden before each run, so the check below sees the run make it visible.
    SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 0);
    Select(0);
    EXPECT_EQ(Attr(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE), 1) << rows << " rows";
  }
}

// ---- rings -------------------------------------------------------------------

TEST_F(LanguageTest, RingItemsChangeTheirTextsAndKeepValuesAndSelection) {
  // Non-default selections are chosen first, so keeping the value is distinguishable from
  // resetting it.
  SetCtrlVal(tab_readout, TAB_READOUT_SEPARATOR, 3);
  SetCtrlVal(tab_readout, TAB_READOUT_DECIMAL, 2);
  using Items = std::vector<std::pair<std::string, int>>;
  Select(1);
  EXPECT_EQ(RingItems(TAB_READOUT_DECIMAL), (Items{{"Point", 1}, {"Comma", 2}}));
  EXPECT_EQ(RingItems(TAB_READOUT_SEPARATOR),
            (Items{{"Tab", 1}, {"Space", 2}, {"Semicolon", 3}, {"Comma", 4}}));
  // Int reads the selected value and Text its shown label: the selection keeps value 3 and shows
  // the new text.
  EXPECT_EQ(Int(tab_readout, TAB_READOUT_SEPARATOR), 3);
  EXPECT_EQ(Text(tab_readout, TAB_READOUT_SEPARATOR), "Semicolon");
  EXPECT_EQ(Int(tab_readout, TAB_READOUT_DECIMAL), 2);

  Select(0);
  EXPECT_EQ(RingItems(TAB_READOUT_DECIMAL), (Items{{"Punkt", 1}, {"Komma", 2}}));
  EXPECT_EQ(RingItems(TAB_READOUT_SEPARATOR),
            (Items{{"Tab", 1}, {"Leerzeichen", 2}, {"Semikolon", 3}, {"Komma", 4}}));
  EXPECT_EQ(Text(tab_readout, TAB_READOUT_SEPARATOR), "Semikolon");
}

// The text helpers every operation shows its texts through: the form of the
// language in force, nothing for any other value, and a text's own "%"
// taken literally unless arguments are given.
TEST(TextHelpers, PickTheLanguageAndFillOnlyGivenArguments) {
  // Arguments are German then English; the "%" here must come back literally because no argument
  // is given.
  constexpr BilingualText share = bilingual<" 50.0 % ", " 50.0 % ">;
  constexpr BilingualText number = bilingual<"Fehler Nummer: %d", "Error code: %d">;
  constexpr BilingualText umlaut = bilingual<"Lösche", "Erase">;
  struct Case {
    int language;
    // nullopt is expected for any language other than 0 or 1.
    std::optional<std::string> plain, formatted, converted;
  } cases[] = {
      {0, " 50.0 % ", "Fehler Nummer: 7", std::string(W("Lösche"))},
      {1, " 50.0 % ", "Error code: 7", "Erase"},
      {2, std::nullopt, std::nullopt, std::nullopt},
      {3, std::nullopt, std::nullopt, std::nullopt},
  };
  // The language is shared global state, so it is saved and restored; EXPECTs do not return early,
  // so the restore is always reached.
  int kept = language;
  for (const Case& c : cases) {
    language = c.language;
    EXPECT_EQ(bilingual_format(share), c.plain) << c.language;
    EXPECT_EQ(bilingual_format(number, 7), c.formatted) << c.language;
    // Dereferenced only when set, so languages 2 and 3 compare as nullopt.
    auto text = bilingual_text(umlaut);
    EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.converted) << c.language;
  }
  language = kept;
}
