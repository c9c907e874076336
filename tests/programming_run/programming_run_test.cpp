// The programming run against the simulated logger: what goes on the line in
// which order, what the log, the status display and the popups show, and
// where a failure stops the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <tuple>
#include <thread>

#include "programming/programming.h"
#include "tests/programming_run/programming_fixture.h"

namespace {

using testsupport::Cp1252;
using testsupport::Row;

// The one row a whole run programs. Port 1, family a and address 12f go out as "1,0A,00012F" in
// kRunUpToModem: the family as two upper-case hex digits and the address as six, both padded with
// zeros.
const Row kRow1{1, "1", "a", "12f", "GetWaterContent!"};

// The requests of a whole run with kRow1 as the only active row, up to the
// modem switch, with the clock at 09:05:30 and the start at 10:00:00.
const std::vector<std::string> kRunUpToModem = {
    "GetLoggerType!",
    "SwitchOffBeep!",
    "SwitchOnLED!",
    "SetFlashFlag!1",
    "SetMeasureFlag!1",
    "SetLowBatLimit!4.4",
    "SetCommandList!1,GetTimestamp!",
    "SetCommandList!2,1,0A,00012F,GetWaterContent!",
    "SetCommandList!3",
    "SetTime!20240115090530",
    "SetStartTime!20240115100000",
    "SetMeasureInterval!600",
};

// Adds to the programming fixture a window set up for a whole run, filled GSM fields, and a way to
// plant simulator faults; the test classes below all build on it.
class ProgrammingRun : public testsupport::ProgrammingFixture {
 protected:
  // A window ready for a whole run: one active row, beeps off, the clock and
  // start fields set, an interval of 10 minutes.
  void Ready(int lang, int loggerType = 1) {
    Start(lang, loggerType);
    SetRow(kRow1);
    // With beeps off, the second request is SwitchOffBeep!. With 10 minutes and 0 seconds, the
    // interval goes out as SetMeasureInterval!600. The clock and start fields give the time parts
    // 090530 and 100000 of SetTime! and SetStartTime!, on the fixture's fixed day.
    SetCtrlVal(tab_program, TAB_PROGRAM_BEEP_ON, 0);
    SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_MIN, 10);
    SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_SEC, 0);
    SetClock(9, 5, 30);
    SetStart(10, 0, 0);
  }
  // Turns the modem on or off and fills every GSM text, so a run with enable 1 sends one request
  // per text after SetModemFlag!1. The expected requests and the failure cases below match these
  // values.
  void SetModem(int enable) {
    SetCtrlVal(tab_gsm, TAB_GSM_ENABLE, enable);
    const std::pair<int, const char*> texts[] = {
        {TAB_GSM_PIN, "4711"},
        {TAB_GSM_APN, "internet.example"},
        {TAB_GSM_USER, "gast"},
        {TAB_GSM_PASSWORD, "geheim"},
        {TAB_GSM_FTP_SERVER, "ftp.example.org"},
        {TAB_GSM_FTP_USER, "pegel"},
        {TAB_GSM_FTP_PASSWORD, "ftp-geheim"},
        {TAB_GSM_FTP_PATH, "/upload/nord"},
        {TAB_GSM_STATION_ID, "Nord 7"},
    };
    for (const auto& [field, text] : texts) SetCtrlVal(tab_gsm, field, text);
    // 15 minutes, which the run sends in seconds as SetModemInterval!900.
    SetCtrlVal(tab_gsm, TAB_GSM_INTERVAL, 15);
  }
  // The text has the form "wrong-crc@" followed by a request, as the cases below use it.
  // ASSERT_TRUE here returns only from this helper, so a rejected fault is reported but the
  // calling test goes on.
  void Fault(const std::string& text) {
    std::string error;
    ASSERT_TRUE(logger.AddFault(text, &error)) << error;
  }
};

TEST_F(ProgrammingRun, SendsTheWholeConfigurationInOrderAndLogsEachStep) {
  struct Case {
    int language;
    std::string log;
  } cases[] = {
      {1,
       "Logger configuration started:\n\n"
       "Configuration of acustic signals... ok!\n"
       "Configuration of status LEDs... ok!\n"
       "Configuration of FLASH memory... ok!\n"
       "Configuration of measurement routine... ok!\n"
       "Configuration of supply voltage threshold... ok!\n"
       "Configuration of time stamp... ok!\n"
       "Program measurement command 1... ok!\n"
       "Save Command List... ok!\n"
       "Set logger clock... ok!\n"
       "Set first measurement time... ok!\n"
       "Set measurement interval... ok!\n"
       "Disable GSM modem... ok!\n"
       "\nLogger successfully configured!\n\nPlease disconnect configuration cable from "
       "logger!!!\n\nLogger will not start logging\nuntil the configuration cable is removed!"},
      {0, Cp1252("Logger wird konfiguriert:\n\n"
                 "Konfiguriere Signaltöne... ok!\n"
                 "Konfiguriere Status-LEDs... ok!\n"
                 "Konfiguriere FLASH Speicher... ok!\n"
                 "Konfiguriere Messroutine... ok!\n"
                 "Konfiguriere Betriebsspannungsgrenze... ok!\n"
                 "Konfiguriere Zeitstempel... ok!\n"
                 "Übertrage Messbefehl 1... ok!\n"
                 "Speichere Befehlsliste... ok!\n"
                 "Stelle Logger-Uhrzeit... ok!\n"
                 "Stelle Logger-Startzeit... ok!\n"
                 "Stelle Messinterval... ok!\n"
                 "GSM Modem deaktivieren... ok!\n"
                 "\nLogger erfolgreich konfiguriert!\n\nBitte Konfigurationskabel entfernen!!!\n"
                 "Sonst startet der Logger nicht!")},
  };
  // Both languages run in one test. Each pass ends with the application torn down and the frame
  // mark moved, so the next pass starts from a fresh window and Frames() shows only its own
  // requests.
  for (const Case& c : cases) {
    // Seeds the list with a stale second entry, which the command_list check after the run must no
    // longer find.
    logger.Set("command_list", "GetTimestamp!\nold entry");
    Ready(c.language);
    // The log must equal the run's text exactly, so the run has to clear this earlier text before
    // it writes.
    ResetTextBox(textbox_panel, TEXTBOXPANEL_LOG, "earlier run\n");
    PressProgram();

    std::vector<std::string> want = kRunUpToModem;
    // The fresh window has the modem off, so the run ends with SetModemFlag!0 and sends no modem
    // texts.
    want.push_back("SetModemFlag!0");
    EXPECT_EQ(Frames(want.size()), want);
    EXPECT_EQ(Log(), c.log);
    EXPECT_TRUE(LogShown());
    EXPECT_EQ(StatusColour(), VAL_GREEN);
    EXPECT_EQ(StatusText(), "OK!");
    EXPECT_TRUE(front->Popups().empty());
    // The logger keeps what it was sent; the saved list replaces the old one.
    EXPECT_EQ(logger.Get("command_list"), "GetTimestamp!\n1,0A,00012F,GetWaterContent!");
    EXPECT_EQ(logger.Get("beep"), "off");
    EXPECT_EQ(logger.Get("led"), "on");
    EXPECT_EQ(logger.Get("start_time"), "20240115100000");
    EXPECT_EQ(logger.Get("modem_flag"), "0");

    // Closes this pass's application so that the next Ready builds a new one; MarkFrames then
    // hides this pass's requests from the next Frames().
    AppFixture::TearDown();
    MarkFrames();
  }
}

TEST_F(ProgrammingRun, ModemOnSendsItsTextsAsTypedAndTheLogShowsNone) {
  Ready(0);
  SetModem(1);
  // An empty text goes out as the bare request; the logger's empty echo confirms it.
  SetCtrlVal(tab_gsm, TAB_GSM_USER, "");
  PressProgram();

  std::vector<std::string> want = kRunUpToModem;
  // Modem on adds eleven requests after the twelve shared ones: the flag, then the nine texts in
  // the order SetModem lists them, then the interval in seconds.
  for (const char* r : {"SetModemFlag!1", "SetModemPIN!4711", "SetModemAPN!internet.example",
                        "SetModemUSER!", "SetModemPWD!geheim", "SetModemFTPSERV!ftp.example.org",
                        "SetModemFTPUN!pegel", "SetModemFTPPW!ftp-geheim",
                        "SetModemFTPPUTPATH!/upload/nord", "SetStationID!Nord 7",
                        "SetModemInterval!900"}) {
    want.push_back(r);
  }
  EXPECT_EQ(Frames(want.size()), want);
  EXPECT_EQ(StatusColour(), VAL_GREEN);
  std::string log = Log();
  // The log names each modem setting only by its label. The modem block follows the interval line
  // and comes before the closing success text.
  EXPECT_NE(log.find(Cp1252("Stelle Messinterval... ok!\n"
                            "\nGSM Modem wird konfiguriert:\n\nGSM Modem aktivieren... ok!\n"
                            "Speichere PIN... ok!\nSpeichere APN... ok!\nSpeichere USER... ok!\n"
                            "Speichere PWD... ok!\nSpeichere FTPSERV... ok!\n"
                            "Speichere FTPUN... ok!\nSpeichere FTPPW... ok!\n"
                            "Speichere FTPPUTPATH... ok!\nSpeichere Station ID... ok!\n"
                            "Speichere Modem Intervall... ok!\n\nLogger erfolgreich")),
            std::string::npos)
      << log;
  // None of the typed values may appear anywhere in the log. The fragments cover the PIN, the APN,
  // both passwords, the server, the user, the path and the station ID; the modem user is empty in
  // this test.
  for (const char* secret : {"4711", "internet", "geheim", "ftp.example", "pegel", "upload",
                             "Nord 7"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
  EXPECT_EQ(logger.Get("modem_pwd"), "geheim");
  // The empty user is stored as an empty text, confirmed by the bare request and its empty echo.
  EXPECT_EQ(logger.Get("modem_user"), "");
  EXPECT_EQ(logger.Get("modem_interval"), "900");
}

TEST_F(ProgrammingRun, TypedModemTextsAlwaysFitTheirRequest) {
  Ready(1);
  SetModem(1);
  for (int field : {TAB_GSM_PIN, TAB_GSM_APN, TAB_GSM_USER, TAB_GSM_PASSWORD, TAB_GSM_FTP_SERVER,
                    TAB_GSM_FTP_USER, TAB_GSM_FTP_PASSWORD, TAB_GSM_FTP_PATH,
                    TAB_GSM_STATION_ID}) {
    // The text goes in as a user would type it. The texts that kStops sets with SetCtrlVal are not
    // cut this way, and they stop the run instead.
    platform::ui::UserTypeText(tab_gsm, field, std::string(100, 'x'));
  }
  PressProgram();
  EXPECT_EQ(StatusColour(), VAL_GREEN);
  auto frames = Frames();
  // Eleven requests follow the shared ones: SetModemFlag!1, nine texts and SetModemInterval!.
  ASSERT_EQ(frames.size(), kRunUpToModem.size() + 11);
  // Each entry takes as much as its request leaves, and no more.
  for (std::size_t i = kRunUpToModem.size() + 1; i < frames.size() - 1; ++i) {
    EXPECT_EQ(frames[i].size(), 87u) << frames[i];
  }
}

// How a step is made to fail, and the number the run then shows.
struct Failure {
  // Names the test instance; PrintTo prints only this.
  const char* name;
  int modem;                     // TAB_GSM_ENABLE
  std::vector<std::string> set;  // simulator values, "key=value"
  const char* fault;             // a simulator fault, or nullptr
  std::string lastRequest;       // the failed step's request: nothing follows it
  // The error number that the run's last popup must end with. Its parity also picks the language.
  int number;
  // True where the refused reply also brings a communication popup, which is shown before the
  // number popup.
  bool communicationPopup = false;
};

// Lets gtest show a failing parameter by its name instead of by its bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class ProgrammingFailure : public ProgrammingRun,
                           public ::testing::WithParamInterface<Failure> {};

TEST_P(ProgrammingFailure, StopsAtTheStepAndShowsItsNumber) {
  const Failure& f = GetParam();
  // The numbers alternate between the languages, so both popups are seen.
  int lang = f.number % 2;
  Ready(lang);
  SetModem(f.modem);
  // Each setting is split at its first '='. Keys such as "reply:SwitchOnLED!" hold no '=', so
  // everything after it, spaces included, is the value, as with "led on".
  for (const std::string& kv : f.set) {
    auto eq = kv.find('=');
    logger.Set(kv.substr(0, eq), kv.substr(eq + 1));
  }
  if (f.fault) Fault(f.fault);
  PressProgram();

  auto frames = Frames();
  ASSERT_FALSE(frames.empty());
  // The failed request must be the last frame, which shows the run sent nothing after the failing
  // step.
  EXPECT_EQ(frames.back(), f.lastRequest);
  EXPECT_EQ(StatusColour(), VAL_RED);
  EXPECT_EQ(StatusText(), "Error!");
  std::string failureText = lang == 0 ? Cp1252("\nFehler bei der Loggerkonfiguration!\n"
                                               "Logger ist nicht betriebsbereit!")
                                      : "\nError during logger configuration!\nLogger is not "
                                        "ready! Please try again!";
  // The failing step's own log line ends in "Error!", and the failure text follows it directly.
  EXPECT_TRUE(Log().ends_with("Error!\n" + failureText)) << Log();

  std::vector<std::string> popups;
  // The communication popup, where expected, comes first; the numbered popup is always the last
  // one.
  if (f.communicationPopup) {
    popups.push_back(lang == 0 ? "Error|Kommunikation mit Logger fehlerhaft! Konfiguration "
                                 "abgebrochen! Logger ist nicht betriebsbereit!"
                               : "Error|Communication with logger failed! Configuration "
                                 "process canceled! Logger is not fully configured!!");
  }
  std::string n = std::to_string(f.number);
  popups.push_back(lang == 0 ? Cp1252("Fehler|Es ist ein Fehler aufgetreten während der "
                                      "Konfiguration! Fehler Nummer: ") + n
                             : "Error!|An error occurred during logger configuration! Error "
                               "code: " + n);
  EXPECT_EQ(PopupTexts(), popups);
}

// Each step fails once, either by a link fault on its request or by a reply the run does not
// accept. "4.40" for 4.4 and "6000" for 600 both fail, so replies are compared as text, not as
// numbers. "Gast" for "gast" also fails, so case counts. Steps that share a number, 99 for both
// signals and 11 for both modem flag replies, are told apart only by the request. Number 6, the
// save, is tested on its own below.
const Failure kFailures[] = {
    {"BeepLink", 0, {}, "wrong-crc@SwitchOffBeep!", "SwitchOffBeep!", 99},
    {"LedReplyInOtherCase", 0, {"reply:SwitchOnLED!=led on"}, nullptr, "SwitchOnLED!", 99, true},
    {"FlashFlagReply", 0, {"reply:SetFlashFlag!=0"}, nullptr, "SetFlashFlag!1", 1},
    {"MeasureFlagLink", 0, {}, "wrong-crc@SetMeasureFlag!", "SetMeasureFlag!1", 2},
    {"LowBatLimitMoreThanItsValue", 0, {"reply:SetLowBatLimit!=4.40"}, nullptr,
     "SetLowBatLimit!4.4", 3},
    {"TimestampEntryLink", 0, {}, "wrong-crc@SetCommandList!*1",
     "SetCommandList!1,GetTimestamp!", 4},
    {"EntryReplyNotInRequest", 0, {"reply:SetCommandList!=GetTimestamp!"}, nullptr,
     "SetCommandList!2,1,0A,00012F,GetWaterContent!", 5},
    {"ClockReplyNotInRequest", 0, {"reply:SetTime!=20240116"}, nullptr,
     "SetTime!20240115090530", 7},
    {"StartTimeLink", 0, {}, "wrong-crc@SetStartTime!", "SetStartTime!20240115100000", 8},
    {"IntervalReplyLonger", 0, {"reply:SetMeasureInterval!=6000"}, nullptr,
     "SetMeasureInterval!600", 9},
    {"ModemOffLink", 0, {}, "wrong-crc@SetModemFlag!", "SetModemFlag!0", 10},
    {"ModemOffReplyWithoutZero", 0, {"reply:SetModemFlag!=off"}, nullptr, "SetModemFlag!0", 11},
    {"ModemOnReplyWithoutOne", 1, {"reply:SetModemFlag!=on"}, nullptr, "SetModemFlag!1", 11},
    {"ModemOnLink", 1, {}, "wrong-crc@SetModemFlag!", "SetModemFlag!1", 13},
    // An empty answer confirms only an empty text.
    {"PinEmptyReply", 1, {"modem_text_max=0"}, nullptr, "SetModemPIN!4711", 14},
    {"ApnLink", 1, {}, "wrong-crc@SetModemAPN!", "SetModemAPN!internet.example", 15},
    {"UserReplyNotInRequest", 1, {"reply:SetModemUSER!=Gast"}, nullptr, "SetModemUSER!gast", 16},
    {"PasswordLink", 1, {}, "wrong-crc@SetModemPWD!", "SetModemPWD!geheim", 17},
    {"FtpServerReply", 1, {"reply:SetModemFTPSERV!=ftp.example.com"}, nullptr,
     "SetModemFTPSERV!ftp.example.org", 18},
    {"FtpUserLink", 1, {}, "wrong-crc@SetModemFTPUN!", "SetModemFTPUN!pegel", 19},
    {"FtpPasswordReply", 1, {"reply:SetModemFTPPW!=x"}, nullptr, "SetModemFTPPW!ftp-geheim", 20},
    {"FtpPathLink", 1, {}, "wrong-crc@SetModemFTPPUTPATH!", "SetModemFTPPUTPATH!/upload/nord",
     21},
    {"StationIdReply", 1, {"reply:SetStationID!=Nord 8"}, nullptr, "SetStationID!Nord 7", 22},
    // 15 minutes go out as 900 seconds; an answer in minutes does not confirm them.
    {"ModemIntervalInMinutes", 1, {"reply:SetModemInterval!=15"}, nullptr,
     "SetModemInterval!900", 23},
};

// Names each instance after its Failure name. That name must therefore be a valid test name, made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EachStep, ProgrammingFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgrammingRun, SaveLinkFailureIsNumberSix) {
  Ready(1);
  // The save is the third "SetCommandList!" of the run.
  int calls = 0;
  logger.SetHandler("SetCommandList!", [&calls](sim::LoggerSim& s, std::string_view args)
                                           -> std::optional<std::string> {
    // The first two calls carry the time stamp entry and kRow1's entry; only the third call,
    // SetCommandList!3, gets a link fault.
    if (++calls == 3) s.AddFault(sim::Fault{sim::FaultKind::WrongCrc, "SetCommandList!", 1});
    // Each call answers with its own arguments, which confirms the two entries before the save.
    return std::string(args);
  });
  PressProgram();
  // The run stops at the save, so no clock or interval request follows it.
  EXPECT_EQ(Frames().back(), "SetCommandList!3");
  EXPECT_TRUE(Log().find("Save Command List... Error!\n") != std::string::npos) << Log();
  ASSERT_EQ(front->Popups().size(), 1u);
  // Only the numbered popup appears, because a link failure at the save brings no communication
  // popup.
  EXPECT_TRUE(front->Popups()[0].text.ends_with("Error code: 6"));
}

// What stops the run before it sends a setting: number 100, no number popup.
struct StopBeforeSending {
  const char* name;
  // The logger type selected in the window, which also picks the table layout.
  int loggerType;
  std::string loggerAnswer;  // to "GetLoggerType!"; empty: a damaged reply
  // Runs after the logger's answer is planted and before the log is reset. As a plain function
  // pointer, it can hold only lambdas without captures.
  void (*arrange)();
  std::vector<std::string> popups;  // "title|text", language 1
};

void PrintTo(const StopBeforeSending& s, std::ostream* os) { *os << s.name; }

class StopsBeforeSending : public ProgrammingRun,
                           public ::testing::WithParamInterface<StopBeforeSending> {};

TEST_P(StopsBeforeSending, EndsRedWithItsOwnPopupOnly) {
  const StopBeforeSending& s = GetParam();
  Ready(1, s.loggerType);
  // An empty answer makes the type query itself fail on the link, so no type is compared at all.
  if (s.loggerAnswer.empty()) Fault("wrong-crc@GetLoggerType!");
  else logger.Set("logger_type", s.loggerAnswer);
  if (s.arrange) s.arrange();
  ResetTextBox(textbox_panel, TEXTBOXPANEL_LOG, "earlier run\n");
  // Row 1's port cell colour before the run, since the table check is what would recolour cells.
  int row1Colour = CellAttr(3, 1, ATTR_TEXT_BGCOLOR);
  PressProgram();

  // Every case sends only the type query, so the table and length checks run after it and before
  // any setting goes out.
  EXPECT_EQ(Frames(), (std::vector<std::string>{"GetLoggerType!"}));
  EXPECT_EQ(PopupTexts(), s.popups);
  // The earlier text is gone and no step line is written: the header is followed straight by the
  // failure text.
  EXPECT_EQ(Log(), "Logger configuration started:\n\n\nError during logger configuration!\n"
                   "Logger is not ready! Please try again!");
  EXPECT_EQ(StatusColour(), VAL_RED);
  EXPECT_EQ(StatusText(), "Error!");
  // With no popup, or with the wrong-type popup, the run stopped before the table check, so the
  // cell keeps its colour.
  if (s.popups.empty() || s.popups[0].starts_with("Error|Detected wrong")) {
    EXPECT_EQ(CellAttr(3, 1, ATTR_TEXT_BGCOLOR), row1Colour) << "the table was not checked";
  }
}

const std::string kWrongType =
    "Error|Detected wrong logger type! Please check logger type settings and logger version!";

// The first cases answer with a type that does not fit the selected one: 1 for type 2, 2 for type
// 1, and no number for type 3. In the later cases the answer fits, but the table or a text does
// not.
const StopBeforeSending kStops[] = {
    {"LoggerTypeLinkFailure", 1, "", nullptr, {}},
    {"Sdi12SelectedRs485Answers", 2, "1", nullptr, {kWrongType}},
    {"Rs485SelectedSdi12Answers", 1, "2", nullptr, {kWrongType}},
    {"Rs485SelectedNoNumber", 3, "x", nullptr, {kWrongType}},
    {"TableCheckFails", 1, "1",
     [] { SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(3, 1), "5"); },
     {"Error!|Detected incorrect table values! Empty table cells and table cells with incorrect "
      "values are marked up in red!\n\nConfiguration of logger is not possible! Configuration "
      "process aborted!"}},
    // 75 characters of PIN fill a request; one more does not fit.
    {"ModemTextTooLong", 1, "1",
     [] {
       // These are set directly, so no typing limit cuts them. A PIN of 75 characters fills
       // SetModemPIN!'s 87 exactly and passes. The path of 69 is one over the 68 that
       // SetModemFTPPUTPATH! leaves, so the popup names only the path.
       SetCtrlVal(tab_gsm, TAB_GSM_ENABLE, 1);
       SetCtrlVal(tab_gsm, TAB_GSM_PIN, std::string(75, '1'));
       SetCtrlVal(tab_gsm, TAB_GSM_FTP_PATH, std::string(69, 'p'));
     },
     {"Error!|The text in the field \"FTP Path\" of the page \"GSM Modem\" is too long for the "
      "logger! It may be at most 68 characters long.\n\nConfiguration of logger aborted!"}},
    // A command from the additional-commands file may be as long as a line.
    {"TableRowTooLong", 4, "4",
     [] {
       // Row 1 (kRow1) in type 4's six-column layout: SetCommandList! (15), a one-digit list
       // number and comma (2), "1," (2), "0A," (3) and "00012F," (7) make 29. A command of 56 then
       // gives 85, which fits.
       SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(6, 1), std::string(56, 'c'));
       // Row 3 made active: 15 + 2 + "2," (2) + "FF," (3) + "000001," (7) make 29, and a command
       // of 59 gives the popup's 88, one over 87.
       SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(2, 3), "Yes");
       SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(3, 3), "2");
       SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(4, 3), "ff");
       SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(5, 3), "1");
       SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(6, 3), std::string(59, 'c'));
     },
     {"Error!|Step 3 of the table gives a command that is too long for the logger (88 "
      "characters, at most 87 are possible)! Please enter a shorter command or port.\n\n"
      "Configuration of logger aborted!"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, StopsBeforeSending, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgrammingRun, LoggerTypeAnswersThatLetTheRunGoOn) {
  struct Case {
    int selected;
    const char* answer;
  } cases[] = {{1, "1"}, {1, "3"}, {3, "4"}, {4, "1"}, {2, "2"}};
  for (const Case& c : cases) {
    Ready(1, c.selected);
    // Type 2 uses the five-column layout, so its row is set again with an empty family, address 0
    // and command M!, a row the run gets past.
    if (c.selected == 2) SetRow({1, "1", "", "0", "M!"});
    logger.Set("logger_type", c.answer);
    // The step after the table check fails at once, which shows the run got there.
    Fault("wrong-crc@SwitchOffBeep!");
    PressProgram();
    EXPECT_EQ(Frames(), (std::vector<std::string>{"GetLoggerType!", "SwitchOffBeep!"}))
        << c.selected << " " << c.answer;
    AppFixture::TearDown();
    // Removes this pass's fault before the next pass adds its own.
    logger.ClearFaults();
    MarkFrames();
  }
}

TEST_F(ProgrammingRun, ShortIntervalWarnsAndGoesOn) {
  struct Case {
    int minutes, seconds;
    bool warned;
    std::string request;
  } cases[] = {{0, 59, true, "SetMeasureInterval!59"},
               {1, 0, false, "SetMeasureInterval!60"},
               {0, 0, true, "SetMeasureInterval!0"}};
  // 59 s warns and 60 s does not. 0 s warns but is still sent as SetMeasureInterval!0, and the run
  // ends green.
  for (const Case& c : cases) {
    Ready(1);
    SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_MIN, c.minutes);
    SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_SEC, c.seconds);
    // The warning comes before anything is sent.
    std::size_t framesAtWarning = 99;
    front->SetPopupObserver([&](const platform::ui::PopupRecord&) {
      framesAtWarning = Frames().size();
    });
    PressProgram();
    auto frames = Frames();
    EXPECT_NE(std::find(frames.begin(), frames.end(), c.request), frames.end());
    EXPECT_EQ(StatusColour(), VAL_GREEN);
    if (c.warned) {
      EXPECT_EQ(PopupTexts(),
                (std::vector<std::string>{
                    "Warning!|Caution: The log interval is set to a very short value below 1 "
                    "minute!\n\nPlease make sure that it is possible to read all sensors within "
                    "the short interval!"}));
      EXPECT_EQ(framesAtWarning, 0u);
    } else {
      EXPECT_TRUE(front->Popups().empty());
    }
    // The observer refers to this pass's local framesAtWarning, so it is removed before the pass
    // ends.
    front->SetPopupObserver(nullptr);
    AppFixture::TearDown();
    MarkFrames();
  }
}

TEST_F(ProgrammingRun, SignalAnswersAreTakenForEitherRequestButOnlyInTheirOwnCase) {
  Ready(0);
  SetCtrlVal(tab_program, TAB_PROGRAM_BEEP_ON, 1);
  // "Beep off" is taken as an answer to SwitchOnBeep!. "LED On" is refused because of its case, so
  // the LED step fails.
  logger.Set("reply:SwitchOnBeep!", "Beep off");
  logger.Set("reply:SwitchOnLED!", "LED On");
  // The communication popup comes while the status is still busy.
  std::vector<int> colourAtPopup;
  // Records the status colour as each popup opens: yellow at the communication popup and red at
  // the number popup.
  front->SetPopupObserver([&](const platform::ui::PopupRecord&) {
    colourAtPopup.push_back(StatusColour());
  });
  PressProgram();
  // The run stops at the LED step, so nothing after SwitchOnLED! goes out.
  EXPECT_EQ(Frames(), (std::vector<std::string>{"GetLoggerType!", "SwitchOnBeep!",
                                                "SwitchOnLED!"}));
  EXPECT_TRUE(Log().find(Cp1252("Konfiguriere Signaltöne... ok!\n"
                                "Konfiguriere Status-LEDs... Error!\n")) != std::string::npos)
      << Log();
  ASSERT_EQ(front->Popups().size(), 2u);
  EXPECT_EQ(front->Popups()[0].title, "Error");
  EXPECT_EQ(colourAtPopup, (std::vector<int>{VAL_YELLOW, VAL_RED}));
  EXPECT_TRUE(front->Popups()[1].text.ends_with("Fehler Nummer: 99"));
}

TEST_F(ProgrammingRun, ModemTextEchoesThatConfirmTheText) {
  struct Case {
    const char* pin;
    const char* reply;  // nullptr: the logger's own echo of what it keeps
    const char* keep;   // modem_text_max
    bool confirmed;
  } cases[] = {
      {"4711", "SetModemPIN!4711", "", true},  // the whole request echoed
      {"4711", nullptr, "2", true},            // a logger that keeps a shorter text
      {"4711", "4712", "", false},
      {"", nullptr, "", true},                 // the bare request, the empty echo
  };
  for (const Case& c : cases) {
    Ready(1);
    SetModem(1);
    SetCtrlVal(tab_gsm, TAB_GSM_PIN, c.pin);
    logger.Set("modem_text_max", c.keep);
    // An empty reply value stands for the cases whose reply is nullptr, where the simulator
    // answers with what it kept.
    logger.Set("reply:SetModemPIN!", c.reply ? c.reply : "");
    // The step after the PIN fails at once, which shows the PIN passed.
    Fault("wrong-crc@SetModemAPN!");
    PressProgram();
    ASSERT_EQ(front->Popups().size(), 1u);
    // Code 15 is the APN link fault planted above, reached only after the PIN was confirmed; code
    // 14 is the PIN step itself failing.
    EXPECT_TRUE(front->Popups()[0].text.ends_with(c.confirmed ? "code: 15" : "code: 14"))
        << c.pin << " / " << (c.reply ? c.reply : "echo");
    AppFixture::TearDown();
    logger.ClearFaults();
    MarkFrames();
  }
}

TEST_F(ProgrammingRun, ClockFieldsAreReadAsOneTickWhileTheClockRewritesThem) {
  Start(1);
  // With both automatic settings on, the fields change under the callback, and the test reads both
  // the clock triple and the start triple while they do.
  SetCtrlVal(tab_program, TAB_PROGRAM_CLOCK_AUTO, 1);
  SetCtrlVal(tab_program, TAB_PROGRAM_START_IMMEDIATE, 1);
  // The clock callback ticking as fast as it can, the PC's time turning
  // 10:59:59 into 11:00:00 and back at every tick, while the fields are read.
  const platform::FakeClock early{2024, 1, 15, 10, 59, 59}, late{2024, 1, 15, 11, 0, 0};
  std::atomic<bool> stop{false};
  std::atomic<int> ticks{0};
  // Each tick switches the fake clock before calling the callback, so every field changes at every
  // tick. A read that spans two ticks shows up as a mix such as 10:0:0 or 11:59:59.
  std::thread clock([&] {
    while (!stop) {
      platform::SetFakeClock(ticks % 2 ? &late : &early);
      uhrzeit_callback(0, 0, EVENT_TIMER_TICK, nullptr, nullptr, nullptr);
      ++ticks;
    }
  });
  while (ticks < 10) std::this_thread::yield();
  std::vector<std::string> mixed;
  std::map<int, int> hoursSeen;
  // The loop needs 100 reads of each hour. The three-second deadline ends it if one hour is seldom
  // seen, and the expectations below then fail.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while ((hoursSeen[10] < 100 || hoursSeen[11] < 100) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    for (auto [hh, mm, ss] : {std::tuple{TAB_PROGRAM_CLOCK_HH, TAB_PROGRAM_CLOCK_MM,
                                         TAB_PROGRAM_CLOCK_SS},
                              std::tuple{TAB_PROGRAM_START_HH, TAB_PROGRAM_START_MM,
                                         TAB_PROGRAM_START_SS}}) {
      TimeOfDay t = time_fields_of_one_tick(hh, mm, ss);
      ++hoursSeen[t.hours];
      if (!(t == TimeOfDay{10, 59, 59}) && !(t == TimeOfDay{11, 0, 0})) {
        mixed.push_back(std::to_string(t.hours) + ":" + std::to_string(t.minutes) + ":" +
                        std::to_string(t.seconds));
      }
    }
  }
  // The ticking thread is stopped and joined before the checks.
  stop = true;
  clock.join();
  EXPECT_GE(hoursSeen[10], 100) << "both times were read often";
  EXPECT_GE(hoursSeen[11], 100);
  // The text after << is built only when the expectation fails, so mixed.front() runs only when
  // mixed has an entry.
  EXPECT_TRUE(mixed.empty()) << mixed.size() << " mixed reads, e.g. " << mixed.front();
}

TEST_F(ProgrammingRun, OutsideTheTwoLanguagesOnlyTheStatusShows) {
  for (bool fail : {false, true}) {
    Ready(0);
    ResetTextBox(textbox_panel, TEXTBOXPANEL_LOG, "earlier run\n");
    // Set after Ready, so the window is built in German and the run then works with a language
    // outside 0 and 1.
    language = 2;
    // 0 minutes and 0 seconds warn in English (see ShortIntervalWarnsAndGoesOn), so the absence of
    // any popup here shows the warning is left out too.
    SetCtrlVal(tab_program, TAB_PROGRAM_INTERVAL_MIN, 0);  // no warning either
    if (fail) Fault("wrong-crc@SetTime!");
    std::atomic<int> busy{0};
    // Reads the status while the logger handles the type query, in the middle of the run, and
    // answers 1 to match the selected type.
    logger.SetHandler("GetLoggerType!", [&](sim::LoggerSim&, std::string_view) {
      busy = StatusColour();
      return std::optional<std::string>("1");
    });
    PressProgram();
    EXPECT_EQ(busy, VAL_YELLOW);
    // Neither the log nor the popups change; only the status colour and text show the result.
    EXPECT_EQ(Log(), "earlier run\n");
    EXPECT_TRUE(front->Popups().empty());
    EXPECT_EQ(StatusColour(), fail ? VAL_RED : VAL_GREEN);
    EXPECT_EQ(StatusText(), fail ? "Error!" : "OK!");
    AppFixture::TearDown();
    logger.ClearFaults();
  }
}

TEST_F(ProgrammingRun, FailedPortCheckShowsOnlyItsPopup) {
  Ready(1);
  SetCtrlVal(main_panel, MAINPANEL_COMPORT, 9);  // not mapped to any device
  // Sets the status to OK first, so a green status afterwards shows the failed check left it
  // alone.
  status_ok();
  ResetTextBox(textbox_panel, TEXTBOXPANEL_LOG, "earlier run\n");
  PressProgram();
  ASSERT_EQ(front->Popups().size(), 1u);
  EXPECT_EQ(front->Popups()[0].title, "Error!");
  EXPECT_FALSE(LogShown());
  EXPECT_EQ(Log(), "earlier run\n");
  EXPECT_EQ(StatusColour(), VAL_GREEN);
  // The check fails before the type query, so the logger receives nothing.
  EXPECT_TRUE(Frames().empty());
}

}  // namespace
