// The language switch: every fixed text of the main window in German or
// English. The texts are data, written in table order, so a text is changed
// in one place and the order of the writes stays the same in both languages.
#include <iterator>
#include <string>
#include <string_view>

#include "app/callbacks.h"
#include "app/state.h"
#include "platform/encoding.h"
#include "platform/userint.h"
#include "ui/Pendral_V2_6.h"

namespace {

// A UTF-8 literal held as Windows-1252 for the life of the program, so the
// tables below can keep views of their texts.
template <platform::W text>
inline constexpr std::string_view cp1252 = text.view();

enum class Place {
  Title,      // the panel's title
  PageLabel,  // the label of page `control` of MAINPANEL_TAB
  Label,      // a button's, radio button's or ring's label
  Text,       // the value of a text control (captions, frame captions)
  EntryText,  // the content of a text entry, replacing what the user typed
};

struct ControlText {
  const int* panel;  // the handle variable, read when the texts are written
  int control;       // control id; the page index for Place::PageLabel
  Place place;
  std::string_view german;
  std::string_view english;
};

constexpr ControlText kTexts[] = {
    // Main window
    {&main_panel, 0, Place::Title, "Ostrell60- Konfigurationssoftware - V2.6.0",
     "Ostrell60- Configuration Software - V2.6.0"},
    {&main_panel, MAINPANEL_GENERAL_FRAME, Place::Text, " Allgemein ", " Miscellaneous "},
    {&main_panel, MAINPANEL_LOGGER_TYPE, Place::Label, "Logger Typ:", "Logger Type:"},
    {&main_panel, MAINPANEL_STATUS_LABEL, Place::Text, "Statusmeldung:", "Status Message:"},
    {&main_panel, MAINPANEL_EXIT, Place::Label, "Beenden", "Exit"},
    {&main_panel, 0, Place::PageLabel, "Loggerprogramm", "Logger Program"},
    {&main_panel, 1, Place::PageLabel, "GSM Modem", "GSM Modem"},
    {&main_panel, 2, Place::PageLabel, "Verschiedenes", "Miscellaneous"},
    {&main_panel, 3, Place::PageLabel, "Logger auslesen", "Read Data from Logger"},
    {&main_panel, 4, Place::PageLabel, "Sensor Verwaltung", "Sensor Management"},

    // Measurement program
    {&tab_program, TAB_PROGRAM_HINT, Place::Text,
     "Bitte hier alle Sensoren und Messbefehle eintragen, die nach jedem Aufwachen "
     "abgearbeitet werden sollen:",
     "Please enter all Sensors and Commands, which have to be processed after each Logger "
     "wake-up:"},
    {&tab_program, TAB_PROGRAM_INTERVAL_FRAME, Place::Text, " Messintervall ", " Logger Interval "},
    {&tab_program, TAB_PROGRAM_TIME_LABEL_1, Place::Text, "Zeit:", "Time:"},
    {&tab_program, TAB_PROGRAM_START_FRAME, Place::Text, " Zeitpunkt der ersten Messung ",
     " Time of first Logger Wake-Up "},
    {&tab_program, TAB_PROGRAM_SIGNALS_FRAME, Place::Text, " Signale ", " Signals "},
    {&tab_program, TAB_PROGRAM_SAVE_LOGGER_FRAME, Place::Text,
     " Konfiguration im Logger speichern ", " Save Configuration in Logger "},
    {&tab_program, TAB_PROGRAM_CLOCK_AUTO, Place::Label, "Automatisch auf PC-Zeit stellen",
     "Automatically set to System-Time"},
    {&tab_program, TAB_PROGRAM_CLOCK_MANUAL, Place::Label, "Manuell Uhrzeit vorgeben",
     "Set Logger Clock manually"},
    {&tab_program, TAB_PROGRAM_START_IMMEDIATE, Place::Label, "Sofort nach Loggerstart",
     "Immediately after Configuration"},
    {&tab_program, TAB_PROGRAM_START_MANUAL, Place::Label, "Manuell Uhrzeit vorgeben",
     "Set first Wake-Up-Time manually"},
    {&tab_program, TAB_PROGRAM_BEEP_ON, Place::Label, cp1252<"Signaltöne aktiviert">,
     "Acoustic Signals enabled"},
    {&tab_program, TAB_PROGRAM_BEEP_OFF, Place::Label, cp1252<"Signaltöne deaktiviert">,
     "Acoustic Signals disabled"},
    {&tab_program, TAB_PROGRAM_LED_ON, Place::Label, "LEDs aktiviert", "LEDs enabled"},
    {&tab_program, TAB_PROGRAM_LED_OFF, Place::Label, "LEDs deaktiviert", "LEDs disabled"},
    {&tab_program, TAB_PROGRAM_PROGRAM_LOGGER, Place::Label, "Logger programmieren !",
     "Program Logger !"},
    {&tab_program, TAB_PROGRAM_SAVE_FILE, Place::Label, "Konfiguration\nin Datei speichern",
     "Save Configuration\nto File"},
    {&tab_program, TAB_PROGRAM_LOAD_FILE, Place::Label, "Konfiguration\naus Datei laden",
     "Load Configuration\nfrom File"},
    {&tab_program, TAB_PROGRAM_READ_BACK, Place::Label, "Programm\naus Logger auslesen",
     "Read Program\nfrom Logger"},
    {&tab_program, TAB_PROGRAM_TIME_LABEL_2, Place::Text, "Zeit:", "Time:"},
    {&tab_program, TAB_PROGRAM_TIME_LABEL_3, Place::Text, "Zeit:", "Time:"},

    // GSM modem
    {&tab_gsm, TAB_GSM_INTERVAL_LABEL, Place::Text, "Modem Intervall", "Modem Interval"},
    {&tab_gsm, TAB_GSM_SEND_EVERY_LABEL, Place::Text, "Daten senden alle", "Send data every"},
    {&tab_gsm, TAB_GSM_MINUTES_LABEL, Place::Text, "Minuten", "minutes"},
    {&tab_gsm, TAB_GSM_READ_BACK_FRAME, Place::Text,
     cp1252<" GSM Konfiguration aus Logger rücklesen ">,
     " Read back GSM configuration from logger "},
    {&tab_gsm, TAB_GSM_READ_BACK, Place::Label, cp1252<"GSM Konfiguration aus\nLogger rücklesen">,
     "Read GSM configuration\nfrom logger"},

    // Logger information and memory
    {&tab_misc, TAB_MISC_BATTERY_FRAME, Place::Text, " Betriebsspannung messen ",
     " Measure Supply Voltage "},
    {&tab_misc, TAB_MISC_VOLT_LABEL, Place::Text, "Volt", "Volts"},
    {&tab_misc, TAB_MISC_FIRMWARE_FRAME, Place::Text, " Logger Firmware Version auslesen ",
     " Read Logger Firmware Version "},
    {&tab_misc, TAB_MISC_SERIAL_FRAME, Place::Text, " Seriennummer des Loggers auslesen ",
     " Read Logger Serial Number "},
    {&tab_misc, TAB_MISC_IDN_FRAME, Place::Text, " IDN des Loggers auslesen ", " Read Logger IDN "},
    {&tab_misc, TAB_MISC_PROGRAM_IDN_FRAME, Place::Text, " IDN des Loggers programmieren ",
     " Program Logger IDN "},
    {&tab_misc, TAB_MISC_MEMORY_FRAME, Place::Text, " Speicher im Logger ", " Logger Memory "},
    {&tab_misc, TAB_MISC_FLASH_FREE_LABEL, Place::Text, "Freier Speicher:", "Free Memory Space:"},
    {&tab_misc, TAB_MISC_FLASH_USED_LABEL, Place::Text, "Belegter Speicher:", "Occupied Memory:"},
    {&tab_misc, TAB_MISC_FLASH_USED_PERCENT_LABEL, Place::Text,
     "Belegter Speicherplatz:", "Occupied Memory Space:"},
    {&tab_misc, TAB_MISC_ERASE_STATUS_LABEL, Place::Text, "Status:", "Status:"},
    {&tab_misc, TAB_MISC_ERASE_PROGRESS_LABEL, Place::Text, "Fortschritt:", "Progress:"},
    {&tab_misc, TAB_MISC_NEW_IDN, Place::EntryText, "max 49 Zeichen...", "max 49 characters..."},
    {&tab_misc, TAB_MISC_READ_BATTERY, Place::Label, "Messe Batteriespannung !",
     "Measure Battery Voltage!"},
    {&tab_misc, TAB_MISC_READ_FIRMWARE, Place::Label, "Lese Firmware-Version !",
     "Read Firmware Version!"},
    {&tab_misc, TAB_MISC_READ_SERIAL, Place::Label, "Lese Seriennummer !", "Read Serial Number!"},
    {&tab_misc, TAB_MISC_READ_IDN, Place::Label, "Lese IDN !", "Read IDN !"},
    {&tab_misc, TAB_MISC_PROGRAM_IDN, Place::Label, "Programmiere IDN !", "Program IDN !"},
    {&tab_misc, TAB_MISC_READ_FLASH_STATUS, Place::Label, "Lese Speicherbelegung !",
     "Read Storage Occupancy !"},
    {&tab_misc, TAB_MISC_ERASE_FLASH, Place::Label, cp1252<"Lösche Speicher im Logger !">,
     "Erase Logger Memory !"},

    // Read-out. The read button's label is also the flag that keeps a running
    // read-out going: writing the idle label here stops it after its chunk.
    {&tab_readout, TAB_READOUT_READ_FRAME, Place::Text, " Speicher Auslesen ",
     " Read Logger Memory "},
    {&tab_readout, TAB_READOUT_SAVE_FRAME, Place::Text, " Speichern in Datei ", " Save to File "},
    {&tab_readout, TAB_READOUT_DATE_FORMAT_LABEL, Place::Text, "Formatierung:", "Data Format:"},
    {&tab_readout, TAB_READOUT_DECIMAL_LABEL, Place::Text,
     "Dezimaltrennzeichen:", "Decimal Separator:"},
    {&tab_readout, TAB_READOUT_SEPARATOR_LABEL, Place::Text, "Trennzeichen:", "Data Separator:"},
    {&tab_readout, TAB_READOUT_DATA_LABEL, Place::Text,
     "Aus dem Speicher ausgelesene Loggerdaten:", "Data read from Logger Memory:"},
    {&tab_readout, TAB_READOUT_EXCEL_FRAME, Place::Text, " Excel Export ", " Excel Export "},
    {&tab_readout, TAB_READOUT_PREVIEW_LABEL, Place::Text, "Vorschau anzeigen", "show preview"},
    {&tab_readout, TAB_READOUT_PROGRESS_LABEL, Place::Text, "Fortschritt:", "Progress:"},
    {&tab_readout, TAB_READOUT_READ, Place::Label, "Logger Auslesen!", "Read Data!"},
    {&tab_readout, TAB_READOUT_SAVE_FILE, Place::Label, "In Datei speichern!", "Save to File!"},
    {&tab_readout, TAB_READOUT_EXCEL, Place::Label, "Export in Excel!", "Export to Excel!"},

    // Sensor
    {&tab_sensor, TAB_SENSOR_READ_FRAME, Place::Text, " Sensor Parameter auslesen ",
     " Read Sensor Parameters "},
    {&tab_sensor, TAB_SENSOR_ADDRESS_LABEL, Place::Text, "Adresse", "Address"},
    {&tab_sensor, TAB_SENSOR_FAMILY_LABEL, Place::Text, "Family-ID", "Family ID"},
    {&tab_sensor, TAB_SENSOR_IDN_LABEL, Place::Text, "IDN", "IDN"},
    {&tab_sensor, TAB_SENSOR_SERIAL_LABEL, Place::Text, "Seriennummer", "Serial Number"},
    {&tab_sensor, TAB_SENSOR_FIRMWARE_LABEL, Place::Text, "Firmware-Version", "Firmware Version"},
    {&tab_sensor, TAB_SENSOR_VALUES_FRAME, Place::Text,
     " Aktuelle Messwerte eines QMR470 auslesen ", " Read measurement values from one QMR470 "},
    {&tab_sensor, TAB_SENSOR_COUNTS_LABEL, Place::Text, "Counts", "Counts"},
    {&tab_sensor, TAB_SENSOR_PERMITTIVITY_LABEL, Place::Text, cp1252<"Permittivität">,
     "Permittivity"},
    {&tab_sensor, TAB_SENSOR_WATER_LABEL, Place::Text, "Vol. Wassergehalt", "Vol. water content"},
    {&tab_sensor, TAB_SENSOR_TEMPERATURE_LABEL, Place::Text, "Temperatur", "Temperature"},
    {&tab_sensor, TAB_SENSOR_NOTICE_FRAME, Place::Text,
     " Wichtiger Hinweis: ", " Important notice: "},
    {&tab_sensor, TAB_SENSOR_NOTICE, Place::Text,
     cp1252<"Für alle Auslese- und Programmiervorgänge\nauf dieser Tab-Seite wird die Sensor-\n"
            "Broadcast-Adresse 0 verwendet !\n\nEs ist daher wichtig, dass immer nur\n"
            "1 Sensor angeschlossen ist am Logger !">,
     "For all read and program commands\non this tab panel the sensor broadcast\naddress 0 is "
     "used!\n\nTherefore it is required, that  only 1 sensor\nis connected to the logger at a "
     "time !"},
    {&tab_sensor, TAB_SENSOR_PROGRAM_FRAME, Place::Text, " Sensor Parameter programmieren ",
     " Program Sensor Parameters "},
    {&tab_sensor, TAB_SENSOR_NEW_ADDRESS_LABEL, Place::Text, "Adresse", "Address"},
    {&tab_sensor, TAB_SENSOR_NEW_FAMILY_LABEL, Place::Text, "Family-ID", "Family ID"},
    {&tab_sensor, TAB_SENSOR_NEW_IDN_LABEL, Place::Text, "IDN", "IDN"},
    {&tab_sensor, TAB_SENSOR_READ_ADDRESS, Place::Label, "Lese Sensor-Adresse!",
     "Read sensor address!"},
    {&tab_sensor, TAB_SENSOR_READ_FAMILY, Place::Label, "Lese Family-ID!", "Read family ID!"},
    {&tab_sensor, TAB_SENSOR_READ_IDN, Place::Label, "Lese Sensor-IDN!", "Read sensor IDN!"},
    {&tab_sensor, TAB_SENSOR_READ_SERIAL, Place::Label, "Lese Seriennummer!",
     "Read serial number!"},
    {&tab_sensor, TAB_SENSOR_READ_FIRMWARE, Place::Label, "Lese Firmware-Version!",
     "Read firmware version!"},
    {&tab_sensor, TAB_SENSOR_PROGRAM_ADDRESS, Place::Label, "Programmiere Sensor-Adresse!",
     "Program sensor address!"},
    {&tab_sensor, TAB_SENSOR_PROGRAM_FAMILY, Place::Label, "Programmiere Family-ID!",
     "Program family ID!"},
    {&tab_sensor, TAB_SENSOR_PROGRAM_IDN, Place::Label, "Programmiere Sensor-IDN!",
     "Program sensor IDN!"},
    {&tab_sensor, TAB_SENSOR_READ_VALUES, Place::Label, "Sensor Messwerte auslesen!",
     "Read sensor measurement values!"},
};

struct Bilingual {
  std::string_view german;
  std::string_view english;
};

// Column headers of the measurement table, by layout.
constexpr Bilingual kRs485Headers[] = {
    {"Schritt", "Step"},        {"Aktiv", "Active"},    {"Port (0..4)", "Port (0..4)"},
    {"Family ID", "Family ID"}, {"Adresse", "Address"}, {"Befehl", "Command"},
};
constexpr Bilingual kSdi12Headers[] = {
    {"Schritt", "Step"},    {"Aktiv", "Active"},   {"Port (0..4)", "Port (0..4)"},
    {"Adresse", "Address"}, {"Befehl", "Command"},
};

constexpr int kActiveColumn = 2;
constexpr Bilingual kActiveWord = {"Ja", "Yes"};
constexpr Bilingual kInactiveWord = {"Nein", "No"};

// Ring items keep their values across languages: the export reads the values.
struct RingItemText {
  int control;
  int index;
  int value;
  Bilingual text;
};
constexpr RingItemText kRingItems[] = {
    {TAB_READOUT_DECIMAL, 0, 1, {"Punkt", "Point"}},
    {TAB_READOUT_DECIMAL, 1, 2, {"Komma", "Comma"}},
    {TAB_READOUT_SEPARATOR, 0, 1, {"Tab", "Tab"}},
    {TAB_READOUT_SEPARATOR, 1, 2, {"Leerzeichen", "Space"}},
    {TAB_READOUT_SEPARATOR, 2, 3, {"Semikolon", "Semicolon"}},
    {TAB_READOUT_SEPARATOR, 3, 4, {"Komma", "Comma"}},
};

std::string_view Pick(bool english, std::string_view german, std::string_view englishText) {
  return english ? englishText : german;
}

void WriteControlText(const ControlText& t, bool english) {
  std::string_view text = Pick(english, t.german, t.english);
  switch (t.place) {
    case Place::Title:
      SetPanelAttribute(*t.panel, ATTR_TITLE, text);
      break;
    case Place::PageLabel:
      SetTabPageAttribute(*t.panel, MAINPANEL_TAB, t.control, ATTR_LABEL_TEXT, text);
      break;
    case Place::Label:
      SetCtrlAttribute(*t.panel, t.control, ATTR_LABEL_TEXT, text);
      break;
    case Place::Text:
    case Place::EntryText:
      SetCtrlVal(*t.panel, t.control, text);
      break;
  }
}

void WriteColumnHeaders(bool english, int type) {
  const Bilingual* headers = nullptr;
  int count = 0;
  if (type == 1 || type == 3 || type == 4) {
    headers = kRs485Headers;
    count = static_cast<int>(std::size(kRs485Headers));
  } else if (type == 2) {
    headers = kSdi12Headers;
    count = static_cast<int>(std::size(kSdi12Headers));
  }
  for (int i = 0; i < count; ++i) {
    SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, i + 1, ATTR_USE_LABEL_TEXT, 1);
    SetTableColumnAttribute(tab_program, TAB_PROGRAM_TABLE, i + 1, ATTR_LABEL_TEXT,
                            Pick(english, headers[i].german, headers[i].english));
  }
}

// A row counts as active only by its exact Active word in either language;
// anything else (other case, blanks, a loaded text) is rewritten as inactive.
void RewriteActiveCells(bool english) {
  int rows = 0;
  GetNumTableRows(tab_program, TAB_PROGRAM_TABLE, &rows);
  // Hidden while up to 200 cells change, so the table redraws once.
  SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 0);
  for (int row = 1; row <= rows; ++row) {
    std::string cell;
    GetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(kActiveColumn, row), &cell);
    bool active = cell == kActiveWord.german || cell == kActiveWord.english;
    const Bilingual& word = active ? kActiveWord : kInactiveWord;
    SetTableCellVal(tab_program, TAB_PROGRAM_TABLE, MakePoint(kActiveColumn, row),
                    Pick(english, word.german, word.english));
  }
  SetCtrlAttribute(tab_program, TAB_PROGRAM_TABLE, ATTR_VISIBLE, 1);
}

void WriteAllTexts(bool english, int type) {
  for (const ControlText& t : kTexts) WriteControlText(t, english);
  WriteColumnHeaders(english, type);
  RewriteActiveCells(english);
  for (const RingItemText& item : kRingItems) {
    ReplaceListItem(tab_readout, item.control, item.index,
                    Pick(english, item.text.german, item.text.english), item.value);
  }
}

}  // namespace

CTRL_CALLBACK(select_language) {
  (void)panel;
  (void)control;
  (void)callbackData;
  (void)eventData1;
  (void)eventData2;
  if (event != EVENT_COMMIT) return 0;

  int lang = 0;
  GetCtrlVal(main_panel, MAINPANEL_LANGUAGE, &lang);
  language = lang;
  int type = 0;
  GetCtrlVal(main_panel, MAINPANEL_LOGGER_TYPE, &type);
  logger_type = type;

  SetCtrlVal(tab_misc, TAB_MISC_ERASE_STATUS, "");

  // Any other value is no language: every text stays as it was.
  if (lang == 0 || lang == 1) {
    platform::ui::SetPopupLanguage(lang);
    WriteAllTexts(lang == 1, type);
  }
  return 0;
}
