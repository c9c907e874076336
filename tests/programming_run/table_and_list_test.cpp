// The table check before programming (cells judged and coloured, one popup)
// and the command list it lets through (what each entry looks like on the
// line, how entries are numbered, where a failure leaves the list).
#include <gtest/gtest.h>

#include "programming/programming.h"
#include "tests/programming_run/programming_fixture.h"

namespace {

using testsupport::Cp1252;
using testsupport::Row;

// Background expected on a cell the check passes; cells with this colour are compared by value in
// every test below.
constexpr int W = 0xFFFFFF;
// Background expected on a cell the check rejects; a row can end with several red cells at once.
constexpr int R = 0xFF0000;
constexpr int kMarker = 0x123456;  // a background no code path sets

// Fixture for the table check: it reads program-table backgrounds and can paint a row so that an
// untouched row is recognisable afterwards.
class TableCheck : public testsupport::ProgrammingFixture {
 protected:
  // Reads the background of a program-table cell, column first and row second, the order MakePoint
  // takes them in.
  int Colour(int column, int row) { return CellAttr(column, row, ATTR_TEXT_BGCOLOR); }
  // Paints columns 1 to lastColumn of one row with kMarker; if a cell still reads kMarker after
  // the check, the check never recoloured it.
  void Mark(int row, int lastColumn) {
    for (int c = 1; c <= lastColumn; ++c) {
      SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, MakePoint(c, row), ATTR_TEXT_BGCOLOR,
                            kMarker);
    }
  }
};

// Each case is written to row 1 as the only active row and judged on its own. Ports from 0 to 4
// pass ("5" and "-1" fail). The family takes at most two hex digits ("FF" passes, "100" fails).
// The address takes at most six ("FFFFFF" passes, "1000000" fails).
TEST_F(TableCheck, Rs485CellsAreJudgedByTheNumberAtTheirStart) {
  struct Case {
    const char *port, *family, *address;
    // Expected backgrounds of columns 3, 4 and 5 after the check, in that order.
    int portColour, familyColour, addressColour;
  } cases[] = {
      {"4", "FF", "FFFFFF", W, W, W},
      {"0", "ff", "fffff", W, W, W},
      {" 3", "0x1f", "00012F", W, W, W},  // blanks, a 0x prefix, leading zeros
      {"4abc", "1G", "12 ", W, W, W},     // what follows the number does not count
      {"5", "1", "1", R, W, W},
      {"-1", "1", "1", R, W, W},
      {"", "1", "1", R, W, W},
      {"x", "1", "1", R, W, W},
      {"1", "100", "1", W, R, W},        // three digits, from a configuration file
      {"1", "", "", W, R, R},
      {"1", "g1", "0x", W, R, W},
      {"1", "-1", "1000000", W, R, R},   // seven digits are above 24 bits
      {"1", "1", "99999999999", W, W, R},
  };
  Start(1);
  for (const auto& c : cases) {
    SetRow({1, c.port, c.family, c.address, "GetCounts!"});
    // Popups are cleared per case, so the count below belongs to this case's check alone.
    front->ClearPopups();
    // The check passes only when all three cells stay white. For example, {"5", "1", "1"} turns
    // the port red, so the check returns false.
    bool good = c.portColour == W && c.familyColour == W && c.addressColour == W;
    EXPECT_EQ(check_measurement_table(), good) << c.port << "|" << c.family << "|" << c.address;
    EXPECT_EQ(Colour(3, 1), c.portColour) << c.port;
    EXPECT_EQ(Colour(4, 1), c.familyColour) << c.family;
    EXPECT_EQ(Colour(5, 1), c.addressColour) << c.address;
    // A failing check raises exactly one popup however many cells are red; a passing check raises
    // none.
    EXPECT_EQ(front->Popups().size(), good ? 0u : 1u);
  }
}

// Here column 4 carries the address's verdict and column 5, the command, is left white. "?", "a"
// and "Z" pass as addresses, while "#", a two-character text and an empty cell fail.
TEST_F(TableCheck, Sdi12CellsAreThePortAndAOneCharacterAddress) {
  struct Case {
    const char *port, *address;
    int portColour, addressColour;
  } cases[] = {
      {"1", "a", W, W}, {"0", "?", W, W}, {"4", "Z", W, W}, {"1", "#", W, R},
      {"1", "ab", W, R}, {"1", "", W, R}, {"12", "1", R, W},  // no entry limit on the port
  };
  Start(1, 2);
  for (const auto& c : cases) {
    // The third field stays empty because this layout judges no family cell.
    SetRow({1, c.port, "", c.address, "M!"});
    front->ClearPopups();
    EXPECT_EQ(check_measurement_table(), c.portColour == W && c.addressColour == W)
        << c.port << "|" << c.address;
    EXPECT_EQ(Colour(3, 1), c.portColour) << c.port;
    EXPECT_EQ(Colour(4, 1), c.addressColour) << c.address;
    // "M!" is the command in every case, so this only shows the column is never turned red.
    EXPECT_EQ(Colour(5, 1), W) << "the command is not checked";
  }
}

// The check covers several rows at once. Row 2 is active and its port 9 fails. Row 3 is inactive
// and keeps its marker. Row 7 is switched on by "Yes" and fails only on its address. Row 8's "ja"
// does not switch it on, so its bad port is ignored.
TEST_F(TableCheck, EveryBadCellOfEveryActiveRowIsMarkedUnderOnePopup) {
  Start(0);
  SetRow({1, "1", "1", "1", "GetCounts!"}, false);  // row 1 of the build made inactive
  SetRow({2, "9", "1", "1", "GetCounts!"});
  SetRow({3, "9", "zz", "", "GetCounts!"}, false);  // inactive: left alone
  // Marks every column of inactive row 3, so the check below can be shown to skip it entirely.
  Mark(3, 6);
  SetRow({7, "1", "1", "x", "GetCounts!"});
  SetActiveWord(7, "Yes");  // either language's word counts
  SetRow({8, "9", "1", "1", "GetCounts!"});
  SetActiveWord(8, "ja");   // only the exact words do

  // Fails because rows 2 and 7 each hold a bad cell.
  EXPECT_FALSE(check_measurement_table());
  EXPECT_EQ(Colour(3, 2), R);
  EXPECT_EQ(Colour(5, 7), R);
  // Within a failing row, only the bad cell turns red; the passing family cell of row 7 is white.
  EXPECT_EQ(Colour(4, 7), W);
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(Colour(c, 3), kMarker) << c;
  // Row 8 is not judged, so its port keeps whatever colour it had rather than being set white.
  EXPECT_NE(Colour(3, 8), R);
  // Both failing rows share one popup; a second message per row would make this list longer.
  EXPECT_EQ(PopupTexts(),
            (std::vector<std::string>{Cp1252(
                "Achtung!|Die Tabelle wurde nicht korrekt ausgefüllt! Leere Felder und Felder mit "
                "unerlaubten Werten wurden rot markiert!\n\nKonfiguration des Loggers damit nicht "
                "möglich und abgebrochen!")}));
}

// With no active row, the check returns true without touching any cell or raising a popup.
TEST_F(TableCheck, NoActiveRowPassesAndChangesNothing) {
  Start(1);
  SetRow({1, "", "", "", "GetCounts!"}, false);
  Mark(1, 6);
  EXPECT_TRUE(check_measurement_table());
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(Colour(c, 1), kMarker);
  EXPECT_TRUE(front->Popups().empty());
}

// A cell turned red while the user types is judged again by the full check. "1G" counts by its
// leading number 1 and passes, so the check repaints it white.
TEST_F(TableCheck, ACellMarkedRedWhileTypingTurnsWhiteWhenItPasses) {
  Start(1);
  SetRow({1, "1", "1G", "12f", "GetCounts!"});
  // Simulates the user typing "1G" into the family cell; this edit path is what colours it red
  // before the check runs.
  platform::ui::UserEditCell(tab_program, TAB_PROGRAM_TABLE, MakePoint(4, 1), "1G");
  ASSERT_EQ(Colour(4, 1), R);
  EXPECT_TRUE(check_measurement_table());
  EXPECT_EQ(Colour(4, 1), W);
}

// Fixture for sending the command list to the simulated logger.
class CommandList : public testsupport::ProgrammingFixture {
 protected:
  // Row 1 of the built table is made inactive, so only the rows a case sets are sent. The port is
  // set, and the log is emptied so Log() shows this run alone.
  void StartOnLine(int lang, int loggerType) {
    Start(lang, loggerType);
    SetRow({1, "", "", "", ""}, false);
    com_port = kPort;
    ResetTextBox(textbox_panel, TEXTBOXPANEL_LOG, "");
  }
};

// Frames are numbered from 1: entry 1 is always the time stamp, then one entry per active row in
// row order, then a frame carrying only the next number saves the list. Rows 1 and 3 therefore
// give entries 2 and 3 and the save frame "SetCommandList!4". RS-485 entries hold the port, the
// family as two uppercase hex digits and the address as six: "a" becomes "0A", "12f" becomes
// "00012F", "0x7" becomes "07". SDI-12 entries hold the port, the address as typed and the
// command.
TEST_F(CommandList, EntriesInTheFormOfEachLayout) {
  struct Case {
    const char* name;
    int loggerType;
    std::vector<Row> rows;
    std::vector<std::string> frames;
    std::string log;
  } cases[] = {
      {"RS-485 rows 1 and 3",
       1,
       {{1, "1", "a", "12f", "GetWaterContent!"}, {3, "2", "FF", "abcdef", "GetTemperature!"}},
       {"SetCommandList!1,GetTimestamp!", "SetCommandList!2,1,0A,00012F,GetWaterContent!",
        "SetCommandList!3,2,FF,ABCDEF,GetTemperature!", "SetCommandList!4"},
       "Configuration of time stamp... ok!\nProgram measurement command 1... ok!\n"
       "Program measurement command 2... ok!\nSave Command List... ok!\n"},
      {"SDI-12 row 5",
       2,
       {{5, "1", "", "0", "M!"}},
       {"SetCommandList!1,GetTimestamp!", "SetCommandList!2,1,0,M!", "SetCommandList!3"},
       "Configuration of time stamp... ok!\nProgram measurement command 1... ok!\n"
       "Save Command List... ok!\n"},
      {"no active row",
       3,
       {},
       {"SetCommandList!1,GetTimestamp!", "SetCommandList!2"},
       "Configuration of time stamp... ok!\nSave Command List... ok!\n"},
      {"rows 2, 7 and 9",
       4,
       {{2, "0", "0", "1", "GetCounts!"},
        {7, "4", "0x7", "FFFFFF", "GetCounts!"},
        {9, "3", "10", "0", "Get All Of It!"}},
       {"SetCommandList!1,GetTimestamp!", "SetCommandList!2,0,00,000001,GetCounts!",
        "SetCommandList!3,4,07,FFFFFF,GetCounts!", "SetCommandList!4,3,10,000000,Get All Of It!",
        "SetCommandList!5"},
       "Configuration of time stamp... ok!\nProgram measurement command 1... ok!\n"
       "Program measurement command 2... ok!\nProgram measurement command 3... ok!\n"
       "Save Command List... ok!\n"},
      {"SDI-12 data command", 2, {{1, "2", "", "b", "D0!"}},
       {"SetCommandList!1,GetTimestamp!", "SetCommandList!2,2,b,D0!", "SetCommandList!3"},
       "Configuration of time stamp... ok!\nProgram measurement command 1... ok!\n"
       "Save Command List... ok!\n"},
  };
  for (const auto& c : cases) {
    StartOnLine(1, c.loggerType);
    for (const Row& r : c.rows) SetRow(r);
    // 0 is the result of a run where every entry and the save were confirmed.
    EXPECT_EQ(send_command_list(), 0) << c.name;
    EXPECT_EQ(Frames(c.frames.size()), c.frames) << c.name;
    EXPECT_EQ(Log(), c.log) << c.name;
    // Tearing down and marking the frames lets the next case start from StartOnLine again within
    // the same test.
    AppFixture::TearDown();
    MarkFrames();
  }
}

// Three active rows give entries 2 to 4. Entry 3 is answered with the wrong case, so "Program
// measurement command 2" fails. Entry 4 is still sent, but no save frame follows: Frames(4) holds
// only four frames.
TEST_F(CommandList, AFailedEntryDoesNotStopTheOthersButTheListIsNotSaved) {
  StartOnLine(1, 1);
  SetRow({1, "1", "1", "1", "GetCounts!"});
  SetRow({2, "2", "2", "2", "GetCounts!"});
  SetRow({3, "3", "3", "3", "GetCounts!"});
  // The logger answers entry 3 in another case: not the request it was sent.
  logger.SetHandler("SetCommandList!", [](sim::LoggerSim&, std::string_view args) {
    std::string reply(args);
    // Apart from the command's case, this reply matches the request. The mismatch alone makes
    // entry 3 fail.
    if (reply.starts_with("3,")) reply = "3,2,02,000002,GETCOUNTS!";
    return std::optional<std::string>(reply);
  });
  // With one failed entry the result is 5, not the 0 of a full run.
  EXPECT_EQ(send_command_list(), 5);
  EXPECT_EQ(Frames(4), (std::vector<std::string>{"SetCommandList!1,GetTimestamp!",
                                                 "SetCommandList!2,1,01,000001,GetCounts!",
                                                 "SetCommandList!3,2,02,000002,GetCounts!",
                                                 "SetCommandList!4,3,03,000003,GetCounts!"}));
  EXPECT_EQ(Log(), "Configuration of time stamp... ok!\nProgram measurement command 1... ok!\n"
                   "Program measurement command 2... Error!\n"
                   "Program measurement command 3... ok!\n");
  // Without the save frame, the logger keeps its earlier list, which holds only the time stamp.
  EXPECT_EQ(logger.Get("command_list"), "GetTimestamp!") << "the old list stays";
}

// The time-stamp entry passes when its reply contains "GetTimestamp" with that exact case
// anywhere, even without the '!'. "Timestamp" alone or the lower-case form return 4. When that
// happens nothing after the first frame is sent, and the log line comes in the German of language
// 0.
TEST_F(CommandList, TheTimeStampEntryIsConfirmedByItsNameAnywhereInTheReply) {
  struct Case {
    const char* reply;
    int result;
  } cases[] = {{"xxGetTimestamp", 0}, {"1,GetTimestamp!", 0}, {"Timestamp", 4},
               {"gettimestamp", 4}};
  for (const auto& c : cases) {
    StartOnLine(0, 1);
    // Gives the simulated logger this fixed reply to SetCommandList! for this case.
    logger.Set("reply:SetCommandList!", c.reply);
    EXPECT_EQ(send_command_list(), c.result) << c.reply;
    if (c.result == 4) {
      EXPECT_EQ(Frames(1), (std::vector<std::string>{"SetCommandList!1,GetTimestamp!"}));
      EXPECT_EQ(Log(), "Konfiguriere Zeitstempel... Error!\n");
    }
    AppFixture::TearDown();
    MarkFrames();
  }
}

}  // namespace
