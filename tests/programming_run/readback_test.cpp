// Reading the program and the GSM settings back out of the logger: what the
// table, the fields, the log and the status display show for each kind of
// answer, and what a failure leaves as it was.
#include <gtest/gtest.h>

#include "tests/programming_run/programming_fixture.h"

namespace {

using testsupport::Cp1252;

// The background the tests expect on every cell of an inactive row after a read-back.
constexpr int kGrey = 0xE0E0E0;
// The background FillEveryRow puts on the filled cells. A cell still carrying it was not touched
// by the read-back.
constexpr int kMarker = 0x123456;

class ProgramReadBack : public testsupport::ProgrammingFixture {
 protected:
  // Columns 1 to lastColumn of a row: the row number, the active word, then the entry's cells.
  std::vector<std::string> RowCells(int row, int lastColumn) {
    std::vector<std::string> cells;
    for (int c = 1; c <= lastColumn; ++c) cells.push_back(Cell(c, row));
    return cells;
  }
  // Every row of the fresh table filled with text a read-back must not leave.
  void FillEveryRow(int lastColumn) {
    // Fills all 200 rows from column 3 on; columns 1 and 2 keep the fresh table's values.
    for (int row = 1; row <= 200; ++row) {
      for (int c = 3; c <= lastColumn; ++c) {
        SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(c, row), "old");
        SetTableCellAttribute(tab_program, TAB_PROGRAM_TABLE, MakePoint(c, row),
                              ATTR_TEXT_BGCOLOR, kMarker);
      }
    }
  }
  // The logger's list: entry 1 the time stamp, then these.
  void LoggerList(const std::vector<std::string>& entries) {
    // The read-back asks from GetCommandList!2 on, since entry 1 is this time stamp.
    std::string list = "GetTimestamp!";
    for (const auto& e : entries) list += "\n" + e;
    logger.Set("command_list", list);
  }
};

TEST_F(ProgramReadBack, EntriesFillTheirRowsAndTheRestBecomesInactive) {
  Start(1);
  FillEveryRow(6);
  SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_MIN, 1);
  // With two entries, requests 2 and 3 return them and request 4 finds the end of the list.
  LoggerList({"1,0A,00012F,GetWaterContent!", "2,FF,ABCDEF,GetTemperature!"});
  // 3725 seconds split into 62 minutes (3720 s) and 5 seconds, which replace the 1 minute set
  // above.
  logger.Set("measure_interval", "3725");
  PressReadBack();

  EXPECT_EQ(Frames(4), (std::vector<std::string>{"GetCommandList!2", "GetCommandList!3",
                                                 "GetCommandList!4", "GetMeasureInterval!"}));
  // The hex fields come back in lower case without leading zeros: 0A becomes a, and 00012F becomes
  // 12f.
  EXPECT_EQ(RowCells(1, 6),
            (std::vector<std::string>{"1", "Yes", "1", "a", "12f", "GetWaterContent!"}));
  EXPECT_EQ(RowCells(2, 6),
            (std::vector<std::string>{"2", "Yes", "2", "ff", "abcdef", "GetTemperature!"}));
  for (int row : {1, 2}) {
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(CellAttr(c, row, ATTR_TEXT_BGCOLOR), VAL_WHITE);
    for (int c = 2; c <= 6; ++c) EXPECT_EQ(CellAttr(c, row, ATTR_CELL_MODE), VAL_HOT);
  }
  // Rows past the list, up to the last, are cleared, marked No, greyed, and set to indicator mode
  // from column 3.
  for (int row : {3, 4, 200}) {
    EXPECT_EQ(RowCells(row, 6),
              (std::vector<std::string>{std::to_string(row), "No", "", "", "", ""}));
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(CellAttr(c, row, ATTR_TEXT_BGCOLOR), kGrey);
    for (int c = 3; c <= 6; ++c) EXPECT_EQ(CellAttr(c, row, ATTR_CELL_MODE), VAL_INDICATOR);
  }
  EXPECT_EQ(Attr(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE), 1);
  EXPECT_EQ(Int(tab_program, TAB_PROGRAM_INTERVAL_MIN), 62);
  EXPECT_EQ(Int(tab_program, TAB_PROGRAM_INTERVAL_SEC), 5);
  // The log numbers the entries from 1, one below the request's number, so request 4 is command 3.
  EXPECT_EQ(Log(), "Read back logger configuration:\n\n"
                   "Read logger command 1: Ok!\n"
                   "Read logger command 2: Ok!\n"
                   "Read logger command 3: End of List! Ok!\n"
                   "Get Measure Interval: 62 min. 5 sec.   Ok!\n"
                   "\nSuccessfully read logger program!");
  EXPECT_TRUE(LogShown());
  EXPECT_EQ(StatusColour(), VAL_GREEN);
  EXPECT_EQ(StatusText(), "OK!");
  EXPECT_TRUE(front->Popups().empty());
}

TEST_F(ProgramReadBack, AnEmptyListLeavesEveryRowInactive) {
  Start(0);
  FillEveryRow(6);
  LoggerList({});
  PressReadBack();
  // Only request 2 goes out, and it finds the end at once; the interval request follows.
  EXPECT_EQ(Frames(2), (std::vector<std::string>{"GetCommandList!2", "GetMeasureInterval!"}));
  for (int row : {1, 100, 200}) {
    EXPECT_EQ(RowCells(row, 6),
              (std::vector<std::string>{std::to_string(row), "Nein", "", "", "", ""}));
    EXPECT_EQ(CellAttr(2, row, ATTR_TEXT_BGCOLOR), kGrey);
  }
  // The 10 comes from the logger's interval answer, as the log line shows.
  EXPECT_EQ(Int(tab_program, TAB_PROGRAM_INTERVAL_MIN), 10);
  EXPECT_EQ(Log(), "Loggerkonfiguration wird ausgelesen:\n\nLese Loggerbefehl 1: End of List! "
                   "Ok!\nLese Messintervall: 10 min. 0 sec.   Ok!\n"
                   "\nProgramm erfolgreich ausgelesen!");
  EXPECT_EQ(StatusColour(), VAL_GREEN);
}

TEST_F(ProgramReadBack, ALinkFailureInTheListKeepsTheRowsFromThereOn) {
  Start(0);
  FillEveryRow(6);
  LoggerList({"1,1,1,GetCounts!", "2,2,2,GetCounts!", "3,3,3,GetCounts!", "4,4,4,GetCounts!"});
  // Request n answers entry n-1: request 4 gives "3,1,1,GetCounts!", which is row 3 with port 3.
  // Request 5 gets a link fault, so row 4 is the first row left unfilled. n[0] is read as a single
  // digit, which covers requests 2 to 5.
  logger.SetHandler("GetCommandList!", [](sim::LoggerSim& s, std::string_view n) {
    if (n == "5") s.AddFault(sim::Fault{sim::FaultKind::WrongCrc, "GetCommandList!", 1});
    return std::optional<std::string>(std::to_string(n[0] - '0' - 1) + ",1,1,GetCounts!");
  });
  PressReadBack();

  EXPECT_EQ(RowCells(3, 6), (std::vector<std::string>{"3", "Ja", "3", "1", "1", "GetCounts!"}));
  // Rows from the failed one on keep both their text and the marker colour, because the read-back
  // does not clear them after a failure.
  for (int row : {4, 5, 200}) {
    EXPECT_EQ(Cell(3, row), "old") << row;
    EXPECT_EQ(CellAttr(3, row, ATTR_TEXT_BGCOLOR), kMarker) << row;
  }
  // The interval line follows the failed entry's line directly.
  EXPECT_EQ(Log(), "Loggerkonfiguration wird ausgelesen:\n\n"
                   "Lese Loggerbefehl 1: Ok!\nLese Loggerbefehl 2: Ok!\n"
                   "Lese Loggerbefehl 3: Ok!\nLese Loggerbefehl 4: Error!\n"
                   "10 min. 0 sec.   Ok!\n");
  // The interval is still requested after the failure: requests 2 to 5 plus GetMeasureInterval!
  // make five frames.
  EXPECT_EQ(Frames(5).back(), "GetMeasureInterval!");
  EXPECT_EQ(StatusColour(), VAL_RED);
  EXPECT_EQ(StatusText(), "Error!");
}

TEST_F(ProgramReadBack, IntervalThatCannotBeReadKeepsTheFields) {
  // A link fault and an answer that is not a number both leave the fields at 7 min 30 s.
  for (bool link : {true, false}) {
    Start(1);
    LoggerList({});
    SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_MIN, 7);
    SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_SEC, 30);
    if (link) {
      logger.AddFault(sim::Fault{sim::FaultKind::WrongCrc, "GetMeasureInterval!", 1});
    } else {
      logger.Set("measure_interval", "ten minutes");
    }
    PressReadBack();
    EXPECT_TRUE(Log().ends_with("End of List! Ok!\nGet Measure Interval: Error!\n")) << Log();
    EXPECT_EQ(Int(tab_program, TAB_PROGRAM_INTERVAL_MIN), 7);
    EXPECT_EQ(Int(tab_program, TAB_PROGRAM_INTERVAL_SEC), 30);
    EXPECT_EQ(StatusColour(), VAL_RED);
    AppFixture::TearDown();
  }
}

// An entry is split as the command list wrote it, in the table's layout; a
// field that does not parse leaves its cell, and those after it, empty.
TEST_F(ProgramReadBack, RepliesAreSplitInTheTablesLayout) {
  struct Case {
    int loggerType;
    std::string reply;
    std::vector<std::string> cells;  // columns 3 to the last
  } cases[] = {
      {1, "1,0A,00012F,GetWaterContent!", {"1", "a", "12f", "GetWaterContent!"}},
      {1, "4,0,0,Get all of it now!", {"4", "0", "0", "Get all of it now!"}},
      {1, "3,ff", {"3", "ff", "", ""}},
      {1, "2,0A,zz,GetCounts!", {"2", "a", "", ""}},
      {1, "x,1,2,GetCounts!", {"", "", "", ""}},
      {2, "1,0,M!", {"1", "0", "M!"}},
      {2, "3,?,D0!", {"3", "?", "D0!"}},
      {2, "2,a", {"2", "a", ""}},
      {2, "ab", {"", "", ""}},
  };
  // A field that fails to parse empties itself and the cells after it ("2,0A,zz" keeps 2 and a). A
  // bad port empties all the cells. In type 2, "?" passes as the address text.
  for (int type : {1, 2}) {
    Start(1, type);
    // Type 1 has six columns (port, family, address, command from column 3); type 2 has five,
    // without the family.
    int last = type == 1 ? 6 : 5;
    FillEveryRow(last);
    std::vector<std::string> entries;
    for (const Case& c : cases) {
      if (c.loggerType == type) entries.push_back(c.reply);
    }
    LoggerList(entries);
    PressReadBack();
    // Rows count only this type's cases, in the order they are listed.
    int row = 1;
    for (const Case& c : cases) {
      if (c.loggerType != type) continue;
      std::vector<std::string> want = {std::to_string(row), "Yes"};
      want.insert(want.end(), c.cells.begin(), c.cells.end());
      EXPECT_EQ(RowCells(row, last), want) << c.reply;
      // A partly parsed row is still active and white, not marked as an error.
      EXPECT_EQ(CellAttr(3, row, ATTR_TEXT_BGCOLOR), VAL_WHITE) << c.reply;
      ++row;
    }
    EXPECT_EQ(StatusColour(), VAL_GREEN);
    AppFixture::TearDown();
  }
}

// A logger that answers every entry, however far: the table's 200 rows fill
// and the read-back asks no further (this reads 200 entries at the run's own pace).
TEST_F(ProgramReadBack, ALoggerThatNeverEndsItsListIsReadUpToTheLastRow) {
  Start(1);
  // Answers any request n with address n, so the list never ends.
  logger.SetHandler("GetCommandList!", [](sim::LoggerSim&, std::string_view n) {
    return std::optional<std::string>("1,0A," + std::string(n) + ",GetCounts!");
  });
  PressReadBack();
  // Requests GetCommandList!2 to 201 fill rows 1 to 200, and the interval request makes the 201st
  // frame.
  auto frames = Frames(201);
  ASSERT_EQ(frames.size(), 201u);
  EXPECT_EQ(frames[199], "GetCommandList!201");
  EXPECT_EQ(frames[200], "GetMeasureInterval!");
  // Row 200 came from request 201, and the address 201 reads back as it was written.
  EXPECT_EQ(Cell(5, 200), "201");
  EXPECT_EQ(Cell(2, 200), "Yes");
  EXPECT_TRUE(Log().ends_with("Read logger command 200: Ok!\nGet Measure Interval: 10 min. 0 "
                              "sec.   Ok!\n\nSuccessfully read logger program!"));
  EXPECT_EQ(StatusColour(), VAL_GREEN);
}

class GsmReadBack : public testsupport::ProgrammingFixture {
 protected:
  // kTexts and kKeys match by index: field i is filled from simulator key i.
  static constexpr int kTexts[] = {TAB_GSM_PIN,          TAB_GSM_APN,        TAB_GSM_USER,
                                   TAB_GSM_PASSWORD,     TAB_GSM_FTP_SERVER, TAB_GSM_FTP_USER,
                                   TAB_GSM_FTP_PASSWORD, TAB_GSM_FTP_PATH,   TAB_GSM_STATION_ID};
  static constexpr const char* kKeys[] = {"modem_pin",        "modem_apn",   "modem_user",
                                          "modem_pwd",        "modem_ftpserv", "modem_ftpun",
                                          "modem_ftppw",      "modem_ftpputpath", "station_id"};
  // Puts old text in every field and 5 minutes in the interval, so any value still at "old" or 5
  // was not replaced.
  void StartWithOldTexts(int lang) {
    Start(lang);
    for (int field : kTexts) SetCtrlVal(tab_gsm, field, "old");
    SetCtrlVal(tab_gsm, TAB_GSM_INTERVAL, 5);
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (int field : kTexts) out.push_back(Text(tab_gsm, field));
    return out;
  }
};

TEST_F(GsmReadBack, FillsTheTextsAsReceivedAndTheIntervalInMinutes) {
  StartWithOldTexts(0);
  for (std::size_t i = 0; i < std::size(kKeys); ++i) {
    logger.Set(kKeys[i], "text " + std::to_string(i));
  }
  // The empty password must show as an empty field, not as a failure.
  logger.Set("modem_pwd", "");
  // 600 seconds must show as 10 minutes in the field.
  logger.Set("modem_interval", "600");
  std::string pinAtRequest, busyAtRequest;
  // Captures the last field, the station ID, and the status at the first request, then still
  // answers with the stored PIN.
  logger.SetHandler("GetModemPIN!", [&](sim::LoggerSim& s, std::string_view) {
    pinAtRequest = Text(tab_gsm, TAB_GSM_STATION_ID);
    busyAtRequest = StatusText();
    return std::optional<std::string>(s.Get("modem_pin"));
  });
  PressGsmReadBack();

  EXPECT_EQ(Frames(10),
            (std::vector<std::string>{"GetModemPIN!", "GetModemAPN!", "GetModemUSER!",
                                      "GetModemPWD!", "GetModemFTPSERV!", "GetModemFTPUN!",
                                      "GetModemFTPPW!", "GetModemFTPPUTPATH!", "GetStationID!",
                                      "GetModemInterval!"}));
  EXPECT_EQ(pinAtRequest, "") << "every field is emptied before the first request";
  EXPECT_EQ(busyAtRequest, Cp1252("Kommunikation\nläuft!\n\nBitte warten!"));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"text 0", "text 1", "text 2", "", "text 4",
                                               "text 5", "text 6", "text 7", "text 8"}));
  EXPECT_EQ(Int(tab_gsm, TAB_GSM_INTERVAL), 10);
  EXPECT_EQ(StatusColour(), VAL_GREEN);
  EXPECT_EQ(StatusText(), "OK!");
  EXPECT_TRUE(front->Popups().empty());
}

TEST_F(GsmReadBack, IntervalSecondsBecomeWholeMinutes) {
  struct Case {
    const char* seconds;
    int minutes;
  } cases[] = {{"59", 0}, {"119", 1}, {"3600", 60}, {" 900 s", 15}};
  // Seconds are cut down to whole minutes: 59 gives 0 and 119 gives 1. The leading space and the
  // trailing " s" of " 900 s" are accepted.
  for (const auto& c : cases) {
    StartWithOldTexts(1);
    logger.Set("modem_interval", c.seconds);
    PressGsmReadBack();
    EXPECT_EQ(Int(tab_gsm, TAB_GSM_INTERVAL), c.minutes) << c.seconds;
    EXPECT_EQ(StatusColour(), VAL_GREEN);
    AppFixture::TearDown();
  }
}

TEST_F(GsmReadBack, FailuresShowInTheirFieldAndTheStatusEndsRed) {
  struct Case {
    const char* name;
    std::optional<sim::Fault> fault;
    const char* interval;  // the logger's
    std::vector<std::string> texts;
    int minutes;
  } cases[] = {
      {"APN", sim::Fault{sim::FaultKind::WrongCrc, "GetModemAPN!", 1}, "600",
       {"pin", "Error!", "", "", "", "", "", "", "station"}, 10},
      {"interval", sim::Fault{sim::FaultKind::WrongCrc, "GetModemInterval!", 1}, "600",
       {"pin", "", "", "", "", "", "", "", "station"}, 99999},
      {"interval no number", std::nullopt, "ten",
       {"pin", "", "", "", "", "", "", "", "station"}, 99999},
  };
  // A failed text field shows Error! and the fields after it still fill. A failed or non-numeric
  // interval puts 99999 in the field.
  for (const auto& c : cases) {
    StartWithOldTexts(1);
    logger.Set("modem_pin", "pin");
    logger.Set("station_id", "station");
    logger.Set("modem_interval", c.interval);
    if (c.fault) logger.AddFault(*c.fault);
    PressGsmReadBack();
    EXPECT_EQ(Texts(), c.texts) << c.name;
    EXPECT_EQ(Int(tab_gsm, TAB_GSM_INTERVAL), c.minutes) << c.name;
    EXPECT_EQ(StatusColour(), VAL_RED) << c.name;
    EXPECT_EQ(StatusText(), "Error!") << c.name;
    EXPECT_EQ(Frames(10).size(), 10u) << "no failure ends the read-back early";
    AppFixture::TearDown();
    // Removes this case's fault before the next case adds its own.
    logger.ClearFaults();
    MarkFrames();
  }
}

TEST_F(GsmReadBack, OutsideTheTwoLanguagesTheBusyTextStaysButTheEndShows) {
  StartWithOldTexts(1);
  SetCtrlVal(main_panel, MAINPANEL_STATUS_TEXT, "before");
  // Set after Start, so the window is built in English and the read-back then meets a language
  // outside 0 and 1.
  language = 3;
  std::string atRequest;
  logger.SetHandler("GetModemPIN!", [&](sim::LoggerSim&, std::string_view) {
    atRequest = StatusText();
    return std::optional<std::string>("");
  });
  PressGsmReadBack();
  ASSERT_EQ(Frames(10).size(), 10u);  // the logger's side is done with atRequest
  // No busy text is written, but the final OK! still is.
  EXPECT_EQ(atRequest, "before");
  EXPECT_EQ(StatusText(), "OK!");
}

TEST_F(GsmReadBack, FailedPortCheckLeavesTheTexts) {
  StartWithOldTexts(1);
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, 9);  // not mapped to any device
  PressGsmReadBack();
  // The failed port check comes before any field is emptied, so every field keeps "old".
  EXPECT_EQ(Texts(), std::vector<std::string>(9, "old"));
  EXPECT_EQ(front->Popups().size(), 1u);
  // Unlike the programming run, this check leaves the status grey.
  EXPECT_EQ(StatusColour(), VAL_GRAY);
  EXPECT_TRUE(Frames().empty());
}

}  // namespace
