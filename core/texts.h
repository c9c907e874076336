// Every text the program shows a person, in German and English, in one home:
// a text is changed in one place, the two languages stand side by side, and
// no operation spells a text of its own; it names one from here and shows it
// through one of the helpers at the end of this file.
//
// Texts are written as UTF-8 literals and held as Windows-1252 bytes
// (bilingual<"Lösche", "Erase">), converted at compile time; a character the
// code page cannot hold fails the build. The views have static storage, so
// a text may be kept and passed anywhere.
//
// Sections follow the subsystems; a new text goes into its subsystem's
// section.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/state.h"
#include "platform/encoding.h"
#include "ui/Pendral_V2_6.h"

struct BilingualText {
  std::string_view german;
  std::string_view english;
};

// Two UTF-8 literals as a bilingual text of Windows-1252 bytes.
template <platform::W german, platform::W english>
inline constexpr BilingualText bilingual{german.view(), english.view()};

namespace texts {

// ---- the main window's fixed texts, written by the language switch ----------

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
  BilingualText text;
};

// The read button's label is the one flag between the button and a running
// read-out: the start label while none runs (or the running one is to stop),
// the cancel label while one is requested or runs. Either language's form
// counts.
inline constexpr BilingualText readout_start_label = bilingual<"Logger Auslesen!", "Read Data!">;
inline constexpr BilingualText readout_cancel_label = bilingual<"Abbrechen!", "Cancel!">;

// In the order in which the language switch writes them. The read button's
// label is also the flag that keeps a running read-out going: writing the
// idle label here stops it after its chunk.
inline constexpr ControlText control_texts[] = {
    // Main window
    {&main_panel, 0, Place::Title,
     bilingual<"Ostrell60- Konfigurationssoftware - V2.6.0",
               "Ostrell60- Configuration Software - V2.6.0">},
    {&main_panel, MAINPANEL_GENERAL_FRAME, Place::Text,
     bilingual<" Allgemein ",
               " Miscellaneous ">},
    {&main_panel, MAINPANEL_LOGGER_TYPE, Place::Label,
     bilingual<"Logger Typ:",
               "Logger Type:">},
    {&main_panel, MAINPANEL_STATUS_LABEL, Place::Text,
     bilingual<"Statusmeldung:",
               "Status Message:">},
    {&main_panel, MAINPANEL_EXIT, Place::Label,
     bilingual<"Beenden",
               "Exit">},
    {&main_panel, 0, Place::PageLabel,
     bilingual<"Loggerprogramm",
               "Logger Program">},
    {&main_panel, 1, Place::PageLabel,
     bilingual<"GSM Modem",
               "GSM Modem">},
    {&main_panel, 2, Place::PageLabel,
     bilingual<"Verschiedenes",
               "Miscellaneous">},
    {&main_panel, 3, Place::PageLabel,
     bilingual<"Logger auslesen",
               "Read Data from Logger">},
    {&main_panel, 4, Place::PageLabel,
     bilingual<"Sensor Verwaltung",
               "Sensor Management">},

    // Measurement program
    {&tab_program, TAB_PROGRAM_HINT, Place::Text,
     bilingual<"Bitte hier alle Sensoren und Messbefehle eintragen, die nach jedem Aufwachen "
     "abgearbeitet werden sollen:",
               "Please enter all Sensors and Commands, which have to be processed after each Logger "
     "wake-up:">},
    {&tab_program, TAB_PROGRAM_INTERVAL_FRAME, Place::Text,
     bilingual<" Messintervall ",
               " Logger Interval ">},
    {&tab_program, TAB_PROGRAM_TIME_LABEL_1, Place::Text,
     bilingual<"Zeit:",
               "Time:">},
    {&tab_program, TAB_PROGRAM_START_FRAME, Place::Text,
     bilingual<" Zeitpunkt der ersten Messung ",
               " Time of first Logger Wake-Up ">},
    {&tab_program, TAB_PROGRAM_SIGNALS_FRAME, Place::Text,
     bilingual<" Signale ",
               " Signals ">},
    {&tab_program, TAB_PROGRAM_SAVE_LOGGER_FRAME, Place::Text,
     bilingual<" Konfiguration im Logger speichern ",
               " Save Configuration in Logger ">},
    {&tab_program, TAB_PROGRAM_CLOCK_AUTO, Place::Label,
     bilingual<"Automatisch auf PC-Zeit stellen",
               "Automatically set to System-Time">},
    {&tab_program, TAB_PROGRAM_CLOCK_MANUAL, Place::Label,
     bilingual<"Manuell Uhrzeit vorgeben",
               "Set Logger Clock manually">},
    {&tab_program, TAB_PROGRAM_START_IMMEDIATE, Place::Label,
     bilingual<"Sofort nach Loggerstart",
               "Immediately after Configuration">},
    {&tab_program, TAB_PROGRAM_START_MANUAL, Place::Label,
     bilingual<"Manuell Uhrzeit vorgeben",
               "Set first Wake-Up-Time manually">},
    {&tab_program, TAB_PROGRAM_BEEP_ON, Place::Label,
     bilingual<"Signaltöne aktiviert",
               "Acoustic Signals enabled">},
    {&tab_program, TAB_PROGRAM_BEEP_OFF, Place::Label,
     bilingual<"Signaltöne deaktiviert",
               "Acoustic Signals disabled">},
    {&tab_program, TAB_PROGRAM_LED_ON, Place::Label,
     bilingual<"LEDs aktiviert",
               "LEDs enabled">},
    {&tab_program, TAB_PROGRAM_LED_OFF, Place::Label,
     bilingual<"LEDs deaktiviert",
               "LEDs disabled">},
    {&tab_program, TAB_PROGRAM_PROGRAM_LOGGER, Place::Label,
     bilingual<"Logger programmieren !",
               "Program Logger !">},
    {&tab_program, TAB_PROGRAM_SAVE_FILE, Place::Label,
     bilingual<"Konfiguration\nin Datei speichern",
               "Save Configuration\nto File">},
    {&tab_program, TAB_PROGRAM_LOAD_FILE, Place::Label,
     bilingual<"Konfiguration\naus Datei laden",
               "Load Configuration\nfrom File">},
    {&tab_program, TAB_PROGRAM_READ_BACK, Place::Label,
     bilingual<"Programm\naus Logger auslesen",
               "Read Program\nfrom Logger">},
    {&tab_program, TAB_PROGRAM_TIME_LABEL_2, Place::Text,
     bilingual<"Zeit:",
               "Time:">},
    {&tab_program, TAB_PROGRAM_TIME_LABEL_3, Place::Text,
     bilingual<"Zeit:",
               "Time:">},

    // GSM modem
    {&tab_gsm, TAB_GSM_INTERVAL_LABEL, Place::Text,
     bilingual<"Modem Intervall",
               "Modem Interval">},
    {&tab_gsm, TAB_GSM_SEND_EVERY_LABEL, Place::Text,
     bilingual<"Daten senden alle",
               "Send data every">},
    {&tab_gsm, TAB_GSM_MINUTES_LABEL, Place::Text,
     bilingual<"Minuten",
               "minutes">},
    {&tab_gsm, TAB_GSM_READ_BACK_FRAME, Place::Text,
     bilingual<" GSM Konfiguration aus Logger rücklesen ",
               " Read back GSM configuration from logger ">},
    {&tab_gsm, TAB_GSM_READ_BACK, Place::Label,
     bilingual<"GSM Konfiguration aus\nLogger rücklesen",
               "Read GSM configuration\nfrom logger">},

    // Logger information and memory
    {&tab_misc, TAB_MISC_BATTERY_FRAME, Place::Text,
     bilingual<" Betriebsspannung messen ",
               " Measure Supply Voltage ">},
    {&tab_misc, TAB_MISC_VOLT_LABEL, Place::Text,
     bilingual<"Volt",
               "Volts">},
    {&tab_misc, TAB_MISC_FIRMWARE_FRAME, Place::Text,
     bilingual<" Logger Firmware Version auslesen ",
               " Read Logger Firmware Version ">},
    {&tab_misc, TAB_MISC_SERIAL_FRAME, Place::Text,
     bilingual<" Seriennummer des Loggers auslesen ",
               " Read Logger Serial Number ">},
    {&tab_misc, TAB_MISC_IDN_FRAME, Place::Text,
     bilingual<" IDN des Loggers auslesen ",
               " Read Logger IDN ">},
    {&tab_misc, TAB_MISC_PROGRAM_IDN_FRAME, Place::Text,
     bilingual<" IDN des Loggers programmieren ",
               " Program Logger IDN ">},
    {&tab_misc, TAB_MISC_MEMORY_FRAME, Place::Text,
     bilingual<" Speicher im Logger ",
               " Logger Memory ">},
    {&tab_misc, TAB_MISC_FLASH_FREE_LABEL, Place::Text,
     bilingual<"Freier Speicher:",
               "Free Memory Space:">},
    {&tab_misc, TAB_MISC_FLASH_USED_LABEL, Place::Text,
     bilingual<"Belegter Speicher:",
               "Occupied Memory:">},
    {&tab_misc, TAB_MISC_FLASH_USED_PERCENT_LABEL, Place::Text,
     bilingual<"Belegter Speicherplatz:",
               "Occupied Memory Space:">},
    {&tab_misc, TAB_MISC_ERASE_STATUS_LABEL, Place::Text,
     bilingual<"Status:",
               "Status:">},
    {&tab_misc, TAB_MISC_ERASE_PROGRESS_LABEL, Place::Text,
     bilingual<"Fortschritt:",
               "Progress:">},
    {&tab_misc, TAB_MISC_NEW_IDN, Place::EntryText,
     bilingual<"max 49 Zeichen...",
               "max 49 characters...">},
    {&tab_misc, TAB_MISC_READ_BATTERY, Place::Label,
     bilingual<"Messe Batteriespannung !",
               "Measure Battery Voltage!">},
    {&tab_misc, TAB_MISC_READ_FIRMWARE, Place::Label,
     bilingual<"Lese Firmware-Version !",
               "Read Firmware Version!">},
    {&tab_misc, TAB_MISC_READ_SERIAL, Place::Label,
     bilingual<"Lese Seriennummer !",
               "Read Serial Number!">},
    {&tab_misc, TAB_MISC_READ_IDN, Place::Label,
     bilingual<"Lese IDN !",
               "Read IDN !">},
    {&tab_misc, TAB_MISC_PROGRAM_IDN, Place::Label,
     bilingual<"Programmiere IDN !",
               "Program IDN !">},
    {&tab_misc, TAB_MISC_READ_FLASH_STATUS, Place::Label,
     bilingual<"Lese Speicherbelegung !",
               "Read Storage Occupancy !">},
    {&tab_misc, TAB_MISC_ERASE_FLASH, Place::Label,
     bilingual<"Lösche Speicher im Logger !",
               "Erase Logger Memory !">},

    // Read-out. The read button's label is also the flag that keeps a running
    // read-out going: writing the idle label here stops it after its chunk.
    {&tab_readout, TAB_READOUT_READ_FRAME, Place::Text,
     bilingual<" Speicher Auslesen ",
               " Read Logger Memory ">},
    {&tab_readout, TAB_READOUT_SAVE_FRAME, Place::Text,
     bilingual<" Speichern in Datei ",
               " Save to File ">},
    {&tab_readout, TAB_READOUT_DATE_FORMAT_LABEL, Place::Text,
     bilingual<"Formatierung:",
               "Data Format:">},
    {&tab_readout, TAB_READOUT_DECIMAL_LABEL, Place::Text,
     bilingual<"Dezimaltrennzeichen:",
               "Decimal Separator:">},
    {&tab_readout, TAB_READOUT_SEPARATOR_LABEL, Place::Text,
     bilingual<"Trennzeichen:",
               "Data Separator:">},
    {&tab_readout, TAB_READOUT_DATA_LABEL, Place::Text,
     bilingual<"Aus dem Speicher ausgelesene Loggerdaten:",
               "Data read from Logger Memory:">},
    {&tab_readout, TAB_READOUT_EXCEL_FRAME, Place::Text,
     bilingual<" Excel Export ",
               " Excel Export ">},
    {&tab_readout, TAB_READOUT_PREVIEW_LABEL, Place::Text,
     bilingual<"Vorschau anzeigen",
               "show preview">},
    {&tab_readout, TAB_READOUT_PROGRESS_LABEL, Place::Text,
     bilingual<"Fortschritt:",
               "Progress:">},
    {&tab_readout, TAB_READOUT_READ, Place::Label, readout_start_label},
    {&tab_readout, TAB_READOUT_SAVE_FILE, Place::Label,
     bilingual<"In Datei speichern!",
               "Save to File!">},
    {&tab_readout, TAB_READOUT_EXCEL, Place::Label,
     bilingual<"Export in Excel!",
               "Export to Excel!">},

    // Sensor
    {&tab_sensor, TAB_SENSOR_READ_FRAME, Place::Text,
     bilingual<" Sensor Parameter auslesen ",
               " Read Sensor Parameters ">},
    {&tab_sensor, TAB_SENSOR_ADDRESS_LABEL, Place::Text,
     bilingual<"Adresse",
               "Address">},
    {&tab_sensor, TAB_SENSOR_FAMILY_LABEL, Place::Text,
     bilingual<"Family-ID",
               "Family ID">},
    {&tab_sensor, TAB_SENSOR_IDN_LABEL, Place::Text,
     bilingual<"IDN",
               "IDN">},
    {&tab_sensor, TAB_SENSOR_SERIAL_LABEL, Place::Text,
     bilingual<"Seriennummer",
               "Serial Number">},
    {&tab_sensor, TAB_SENSOR_FIRMWARE_LABEL, Place::Text,
     bilingual<"Firmware-Version",
               "Firmware Version">},
    {&tab_sensor, TAB_SENSOR_VALUES_FRAME, Place::Text,
     bilingual<" Aktuelle Messwerte eines QMR470 auslesen ",
               " Read measurement values from one QMR470 ">},
    {&tab_sensor, TAB_SENSOR_COUNTS_LABEL, Place::Text,
     bilingual<"Counts",
               "Counts">},
    {&tab_sensor, TAB_SENSOR_PERMITTIVITY_LABEL, Place::Text,
     bilingual<"Permittivität",
               "Permittivity">},
    {&tab_sensor, TAB_SENSOR_WATER_LABEL, Place::Text,
     bilingual<"Vol. Wassergehalt",
               "Vol. water content">},
    {&tab_sensor, TAB_SENSOR_TEMPERATURE_LABEL, Place::Text,
     bilingual<"Temperatur",
               "Temperature">},
    {&tab_sensor, TAB_SENSOR_NOTICE_FRAME, Place::Text,
     bilingual<" Wichtiger Hinweis: ",
               " Important notice: ">},
    {&tab_sensor, TAB_SENSOR_NOTICE, Place::Text,
     bilingual<"Für alle Auslese- und Programmiervorgänge\nauf dieser Tab-Seite wird die Sensor-\n"
            "Broadcast-Adresse 0 verwendet !\n\nEs ist daher wichtig, dass immer nur\n"
            "1 Sensor angeschlossen ist am Logger !",
               "For all read and program commands\non this tab panel the sensor broadcast\naddress 0 is "
     "used!\n\nTherefore it is required, that  only 1 sensor\nis connected to the logger at a "
     "time !">},
    {&tab_sensor, TAB_SENSOR_PROGRAM_FRAME, Place::Text,
     bilingual<" Sensor Parameter programmieren ",
               " Program Sensor Parameters ">},
    {&tab_sensor, TAB_SENSOR_NEW_ADDRESS_LABEL, Place::Text,
     bilingual<"Adresse",
               "Address">},
    {&tab_sensor, TAB_SENSOR_NEW_FAMILY_LABEL, Place::Text,
     bilingual<"Family-ID",
               "Family ID">},
    {&tab_sensor, TAB_SENSOR_NEW_IDN_LABEL, Place::Text,
     bilingual<"IDN",
               "IDN">},
    {&tab_sensor, TAB_SENSOR_READ_ADDRESS, Place::Label,
     bilingual<"Lese Sensor-Adresse!",
               "Read sensor address!">},
    {&tab_sensor, TAB_SENSOR_READ_FAMILY, Place::Label,
     bilingual<"Lese Family-ID!",
               "Read family ID!">},
    {&tab_sensor, TAB_SENSOR_READ_IDN, Place::Label,
     bilingual<"Lese Sensor-IDN!",
               "Read sensor IDN!">},
    {&tab_sensor, TAB_SENSOR_READ_SERIAL, Place::Label,
     bilingual<"Lese Seriennummer!",
               "Read serial number!">},
    {&tab_sensor, TAB_SENSOR_READ_FIRMWARE, Place::Label,
     bilingual<"Lese Firmware-Version!",
               "Read firmware version!">},
    {&tab_sensor, TAB_SENSOR_PROGRAM_ADDRESS, Place::Label,
     bilingual<"Programmiere Sensor-Adresse!",
               "Program sensor address!">},
    {&tab_sensor, TAB_SENSOR_PROGRAM_FAMILY, Place::Label,
     bilingual<"Programmiere Family-ID!",
               "Program family ID!">},
    {&tab_sensor, TAB_SENSOR_PROGRAM_IDN, Place::Label,
     bilingual<"Programmiere Sensor-IDN!",
               "Program sensor IDN!">},
    {&tab_sensor, TAB_SENSOR_READ_VALUES, Place::Label,
     bilingual<"Sensor Messwerte auslesen!",
               "Read sensor measurement values!">},
};

// Column headers of the measurement table, by layout.
inline constexpr BilingualText rs485_headers[] = {
    bilingual<"Schritt", "Step">,        bilingual<"Aktiv", "Active">,
    bilingual<"Port (0..4)", "Port (0..4)">, bilingual<"Family ID", "Family ID">,
    bilingual<"Adresse", "Address">,     bilingual<"Befehl", "Command">,
};
inline constexpr BilingualText sdi12_headers[] = {
    bilingual<"Schritt", "Step">,   bilingual<"Aktiv", "Active">,
    bilingual<"Port (0..4)", "Port (0..4)">, bilingual<"Adresse", "Address">,
    bilingual<"Befehl", "Command">,
};

// The Active cell's words. A row is active when its cell reads either
// language's word for yes, whatever language is shown.
inline constexpr BilingualText active_word = bilingual<"Ja", "Yes">;
inline constexpr BilingualText inactive_word = bilingual<"Nein", "No">;

// Ring items keep their values across languages: the export reads the values.
struct RingItemText {
  int control;
  int index;
  int value;
  BilingualText text;
};
inline constexpr RingItemText ring_items[] = {
    {TAB_READOUT_DECIMAL, 0, 1, bilingual<"Punkt", "Point">},
    {TAB_READOUT_DECIMAL, 1, 2, bilingual<"Komma", "Comma">},
    {TAB_READOUT_SEPARATOR, 0, 1, bilingual<"Tab", "Tab">},
    {TAB_READOUT_SEPARATOR, 1, 2, bilingual<"Leerzeichen", "Space">},
    {TAB_READOUT_SEPARATOR, 2, 3, bilingual<"Semikolon", "Semicolon">},
    {TAB_READOUT_SEPARATOR, 3, 4, bilingual<"Komma", "Comma">},
};

// ---- texts every operation shares -----------------------------------------

// The status display's busy text of the short logger and sensor operations.
inline constexpr BilingualText busy_communication =
    bilingual<"Kommunikation\nläuft!\n\nBitte warten!", "Communication\nin progress!\n\nPlease wait!">;

// ---- app: start-up, Exit ------------------------------------------------------

// Exit could not keep the window's settings (language, COM port, ...) for the
// next start; the program ends all the same. %s: the panel-state file.
inline constexpr BilingualText panel_state_not_saved_title = bilingual<"Achtung", "Attention">;
inline constexpr BilingualText panel_state_not_saved =
    bilingual<"Die Einstellungen des Fensters konnten nicht in \"%s\" gespeichert werden.\n\n"
              "Beim nächsten Start gelten die bisher gespeicherten Einstellungen.",
              "The window settings could not be saved to \"%s\".\n\n"
              "The next start uses the settings saved before.">;

// ---- link: the port check, the line's lease -----------------------------------

inline constexpr BilingualText port_check_title = bilingual<"Achtung", "Error!">;
inline constexpr BilingualText port_check_failed =
    bilingual<"Zugriff auf ComPort nicht möglich!\n\nBitte prüfen, ob die Portnummer korrekt ist!\n"
              "Bitte prüfen, ob eine andere Anwendung den ComPort blockiert!",
              "No access to specified comport!\n\nPlease check if specified comport is correct!\n"
              "Please check if comport is blocked by other programs!">;
// An operation pressed while another thread holds the line, by who holds it.
inline constexpr BilingualText line_busy_title = bilingual<"Hinweis", "Note">;
inline constexpr BilingualText line_held_by_readout =
    bilingual<"Der Logger wird gerade ausgelesen! Bitte warten oder den Vorgang abbrechen.",
              "The logger is being read out! Please wait or cancel the read-out.">;
inline constexpr BilingualText line_held_by_operation =
    bilingual<"Eine andere Logger-Operation läuft gerade! Bitte warten, bis sie beendet ist.",
              "Another logger operation is running! Please wait until it has finished.">;

// ---- programming: measurement table, programming run, read-backs, GSM --------

// The programming run: its log, one line per step ...
inline constexpr BilingualText programming_started =
    bilingual<"Logger wird konfiguriert:\n\n", "Logger configuration started:\n\n">;
inline constexpr BilingualText busy_programming =
    bilingual<"Logger wird\nprogrammiert!\n\nBitte warten!", "Programming\nin progress!\n\nPlease wait!">;
// ... each step's line ends in one of these two, the same in both languages.
inline constexpr BilingualText step_ok = bilingual<"ok!\n", "ok!\n">;
inline constexpr BilingualText step_error = bilingual<"Error!\n", "Error!\n">;
inline constexpr BilingualText step_beep =
    bilingual<"Konfiguriere Signaltöne... ", "Configuration of acustic signals... ">;
inline constexpr BilingualText step_led =
    bilingual<"Konfiguriere Status-LEDs... ", "Configuration of status LEDs... ">;
inline constexpr BilingualText step_flash =
    bilingual<"Konfiguriere FLASH Speicher... ", "Configuration of FLASH memory... ">;
inline constexpr BilingualText step_measure_flag =
    bilingual<"Konfiguriere Messroutine... ", "Configuration of measurement routine... ">;
inline constexpr BilingualText step_low_battery =
    bilingual<"Konfiguriere Betriebsspannungsgrenze... ",
              "Configuration of supply voltage threshold... ">;
inline constexpr BilingualText step_timestamp =
    bilingual<"Konfiguriere Zeitstempel... ", "Configuration of time stamp... ">;
inline constexpr BilingualText step_command_entry =
    bilingual<"Übertrage Messbefehl %d... ", "Program measurement command %d... ">;
inline constexpr BilingualText step_command_save =
    bilingual<"Speichere Befehlsliste... ", "Save Command List... ">;
inline constexpr BilingualText step_clock =
    bilingual<"Stelle Logger-Uhrzeit... ", "Set logger clock... ">;
inline constexpr BilingualText step_start_time =
    bilingual<"Stelle Logger-Startzeit... ", "Set first measurement time... ">;
inline constexpr BilingualText step_interval =
    bilingual<"Stelle Messinterval... ", "Set measurement interval... ">;
inline constexpr BilingualText step_modem_off =
    bilingual<"GSM Modem deaktivieren... ", "Disable GSM modem... ">;
inline constexpr BilingualText step_modem_on_heading =
    bilingual<"GSM Modem wird konfiguriert:\n", "GSM Modem configuration:\n">;
inline constexpr BilingualText step_modem_on =
    bilingual<"GSM Modem aktivieren... ", "Enable GSM modem... ">;
inline constexpr BilingualText line_feed = bilingual<"\n", "\n">;
inline constexpr BilingualText step_modem_pin = bilingual<"Speichere PIN... ", "Set PIN... ">;
inline constexpr BilingualText step_modem_apn = bilingual<"Speichere APN... ", "Set APN... ">;
inline constexpr BilingualText step_modem_user = bilingual<"Speichere USER... ", "Set USER... ">;
inline constexpr BilingualText step_modem_password =
    bilingual<"Speichere PWD... ", "Set PWD... ">;
inline constexpr BilingualText step_modem_ftp_server =
    bilingual<"Speichere FTPSERV... ", "Set FTPSERV... ">;
inline constexpr BilingualText step_modem_ftp_user =
    bilingual<"Speichere FTPUN... ", "Set FTPUN... ">;
inline constexpr BilingualText step_modem_ftp_password =
    bilingual<"Speichere FTPPW... ", "Set FTPPW... ">;
inline constexpr BilingualText step_modem_ftp_path =
    bilingual<"Speichere FTPPUTPATH... ", "Set FTPPUTPATH... ">;
inline constexpr BilingualText step_station_id =
    bilingual<"Speichere Station ID... ", "Set Station ID... ">;
inline constexpr BilingualText step_modem_interval =
    bilingual<"Speichere Modem Intervall... ", "Set Modem Interval... ">;
inline constexpr BilingualText programming_succeeded =
    bilingual<"\nLogger erfolgreich konfiguriert!\n\nBitte Konfigurationskabel entfernen!!!\n"
              "Sonst startet der Logger nicht!",
              "\nLogger successfully configured!\n\nPlease disconnect configuration cable from "
              "logger!!!\n\nLogger will not start logging\nuntil the configuration cable is "
              "removed!">;
inline constexpr BilingualText programming_failed =
    bilingual<"\nFehler bei der Loggerkonfiguration!\nLogger ist nicht betriebsbereit!",
              "\nError during logger configuration!\nLogger is not ready! Please try again!">;

// ... and its popups.
inline constexpr BilingualText short_interval_title = bilingual<"Achtung!", "Warning!">;
inline constexpr BilingualText short_interval =
    bilingual<"Hinweis: Sie haben ein sehr kurzes Log-Intervall von weniger als 1 Minute "
              "angegeben!\n\nBitte stellen Sie sicher, dass alle Sensoren in diesem kurzen "
              "Zeitraum auch abgefragt werden können!",
              "Caution: The log interval is set to a very short value below 1 minute!\n\n"
              "Please make sure that it is possible to read all sensors within the short "
              "interval!">;
inline constexpr BilingualText wrong_logger_type_title = bilingual<"Error", "Error">;
inline constexpr BilingualText wrong_logger_type =
    bilingual<"Falscher Logger-Typ angeschlossen!",
              "Detected wrong logger type! Please check logger type settings and logger "
              "version!">;
inline constexpr BilingualText communication_failed_title = bilingual<"Error", "Error">;
inline constexpr BilingualText communication_failed =
    bilingual<"Kommunikation mit Logger fehlerhaft! Konfiguration abgebrochen! Logger ist nicht "
              "betriebsbereit!",
              "Communication with logger failed! Configuration process canceled! Logger is not "
              "fully configured!!">;
inline constexpr BilingualText programming_error_title = bilingual<"Fehler", "Error!">;
inline constexpr BilingualText programming_error =
    bilingual<"Es ist ein Fehler aufgetreten während der Konfiguration! Fehler Nummer: %d",
              "An error occurred during logger configuration! Error code: %d">;
inline constexpr BilingualText table_check_title = bilingual<"Achtung!", "Error!">;
inline constexpr BilingualText table_check_failed =
    bilingual<"Die Tabelle wurde nicht korrekt ausgefüllt! Leere Felder und Felder mit "
              "unerlaubten Werten wurden rot markiert!\n\nKonfiguration des Loggers damit nicht "
              "möglich und abgebrochen!",
              "Detected incorrect table values! Empty table cells and table cells with incorrect "
              "values are marked up in red!\n\nConfiguration of logger is not possible! "
              "Configuration process aborted!">;
// A request the logger's frame cannot carry: the run names what to shorten
// before it sends anything.
inline constexpr BilingualText request_too_long_title = bilingual<"Achtung!", "Error!">;
inline constexpr BilingualText modem_text_too_long =
    bilingual<"Der Text im Feld \"%s\" der Seite \"GSM Modem\" ist zu lang für den Logger! Er "
              "darf höchstens %d Zeichen lang sein.\n\nKonfiguration des Loggers abgebrochen!",
              "The text in the field \"%s\" of the page \"GSM Modem\" is too long for the logger! "
              "It may be at most %d characters long.\n\nConfiguration of logger aborted!">;
inline constexpr BilingualText table_row_too_long =
    bilingual<"Schritt %d der Tabelle ergibt einen Befehl, der zu lang für den Logger ist "
              "(%d Zeichen, höchstens %d sind möglich)! Bitte einen kürzeren Befehl oder Port "
              "eintragen.\n\nKonfiguration des Loggers abgebrochen!",
              "Step %d of the table gives a command that is too long for the logger (%d "
              "characters, at most %d are possible)! Please enter a shorter command or port."
              "\n\nConfiguration of logger aborted!">;

// Reading the program back.
inline constexpr BilingualText readback_started =
    bilingual<"Loggerkonfiguration wird ausgelesen:\n\n", "Read back logger configuration:\n\n">;
inline constexpr BilingualText busy_readback =
    bilingual<"Logger wird\nausgelesen!\n\nBitte warten!", "Communication\nin progress!\n\nPlease wait!">;
inline constexpr BilingualText readback_command =
    bilingual<"Lese Loggerbefehl %d: ", "Read logger command %d: ">;
inline constexpr BilingualText readback_interval =
    bilingual<"Lese Messintervall: ", "Get Measure Interval: ">;
inline constexpr BilingualText readback_succeeded =
    bilingual<"\nProgramm erfolgreich ausgelesen!", "\nSuccessfully read logger program!">;


// The additional-commands file is read only up to a limit. %s: the file,
// %d: the limit in kilobytes.
inline constexpr BilingualText additional_commands_too_large_title =
    bilingual<"Achtung", "Attention">;
inline constexpr BilingualText additional_commands_too_large =
    bilingual<"Die Datei \"%s\" ist größer als %d KB.\n\n"
              "Nur die Befehle bis zu dieser Grenze werden übernommen.",
              "The file \"%s\" is larger than %d KB.\n\n"
              "Only the commands up to this limit are used.">;

// ---- programming: configuration file -------------------------------------------

// The file dialogs' titles are German in both languages.
inline constexpr std::string_view configuration_save_dialog_title =
    platform::kW<"Bitte Datei zum Speichern der Tabelle angeben...">;
inline constexpr std::string_view configuration_load_dialog_title =
    platform::kW<"Bitte Datei wählen...">;
inline constexpr std::string_view configuration_file_pattern = "*.log";

inline constexpr BilingualText configuration_file_title = bilingual<"Error!", "Error!">;
inline constexpr BilingualText configuration_file_not_opened =
    bilingual<"Datei kann nicht geöffnet werden! Bitte Zugriffsrechte prüfen! Vorgang abgebrochen!",
              "Cannot open specified file! Please check path! Please check if file is protected!">;
// A file that cannot be a configuration is refused before anything is set.
// %d: the bound in MiB.
inline constexpr BilingualText configuration_file_too_large =
    bilingual<"Die Datei ist zu groß für eine Konfiguration (höchstens %d MiB)! Es wurde nichts "
              "geladen.",
              "The file is too large for a configuration (at most %d MiB)! Nothing has been "
              "loaded.">;
// %d: the line's number, then the most characters a field or cell takes.
inline constexpr BilingualText configuration_file_line_too_long =
    bilingual<"Zeile %d der Datei ist zu lang für eine Konfiguration: kein Eingabefeld und keine "
              "Tabellenzelle fasst mehr als %d Zeichen! Es wurde nichts geladen.",
              "Line %d of the file is too long for a configuration: no field or table cell holds "
              "more than %d characters! Nothing has been loaded.">;
inline constexpr BilingualText configuration_file_not_saved =
    bilingual<"Die Konfiguration konnte nicht vollständig gespeichert werden! Bitte freien "
              "Speicherplatz und Zugriffsrechte prüfen! Eine bereits vorhandene Datei ist "
              "unverändert geblieben.",
              "Cannot save the configuration completely! Please check free disk space and "
              "access rights! An existing file has been left as it was.">;
inline constexpr BilingualText configuration_file_not_saved_in_place =
    bilingual<"Die Konfiguration konnte nicht vollständig gespeichert werden! Bitte freien "
              "Speicherplatz und Zugriffsrechte prüfen! Die Datei ist möglicherweise "
              "unvollständig.",
              "Cannot save the configuration completely! Please check free disk space and "
              "access rights! The file may be incomplete.">;

// ---- memory: logger information -------------------------------------------------

inline constexpr BilingualText overwrite_idn_title =
    bilingual<"Logger IDN überschreiben", "Overwrite Logger IDN">;
inline constexpr BilingualText overwrite_idn_question =
    bilingual<"Wollen Sie wirklich die Logger IDN überschreiben?",
              "Do you really want to overwrite the Logger IDN?">;
inline constexpr BilingualText idn_too_long_title = bilingual<"Achtung", "Error!">;
inline constexpr BilingualText idn_too_long =
    bilingual<"Die neue IDN ist zu lang!\n\nSie darf höchstens 80 Zeichen lang sein.",
              "The new IDN is too long!\n\nIt may be at most 80 characters long.">;

// ---- memory: flash status, erase, read-out ---------------------------------------

inline constexpr BilingualText erase_question_title = bilingual<"Achtung", "Warning">;
inline constexpr BilingualText erase_question =
    bilingual<"Die Daten im Loggerspeicher werden vollständig und unwiderruflich gelöscht!\n\n"
              "Wollen Sie wirklich löschen?",
              "All data in logger memory will be erased!\n\n"
              "Do you really want to erase the logger memory?">;
inline constexpr BilingualText busy_erasing =
    bilingual<"Löschvorgang\nläuft!\n\nBitte warten!", "Erase processn\nis active!\n\nPlease wait!">;
inline constexpr BilingualText erase_running =
    bilingual<"Speicher wird gelöscht...", "Erasing logger memory...">;
inline constexpr BilingualText erase_done =
    bilingual<"Speicher wird gelöscht... Fertig!", "Erasing logger memory... Done!">;
inline constexpr BilingualText erase_failed =
    bilingual<"Speicher wird gelöscht... Error!", "Erasing logger memory... Error!">;

inline constexpr BilingualText busy_readout =
    bilingual<"Logger wird\nausgelesen!\n\nBitte Warten!", "Communication\nin progress!\n\nPlease wait!">;
inline constexpr BilingualText readout_error_title = bilingual<"Error!", "Error!">;
inline constexpr BilingualText readout_no_communication =
    bilingual<"Keine Kommunikation mit Logger möglich! Bitte Anschlusskabel und "
              "Spannungsversorgung prüfen!",
              "Communication with logger failed! Please check cable connections to sensor and "
              "power supply!">;
inline constexpr BilingualText readout_memory_empty =
    bilingual<"Loggerspeicher ist leer! Keine Daten vorhanden!",
              "Logger memory is empty! No data available!">;

// ---- memory: preview, text export, spreadsheet export ----------------------------

// Ends the preview, whatever the language.
inline constexpr std::string_view preview_more = "\nusw...";
// The text file's dialog speaks German in both languages.
inline constexpr std::string_view text_export_dialog_title =
    platform::kW<"Bitte Datei wählen zum Speichern der ausgelesenen Daten...">;
inline constexpr std::string_view text_export_pattern = "*.txt";
inline constexpr BilingualText export_error_title = bilingual<"Error!", "Error!">;
inline constexpr BilingualText text_export_open_failed =
    bilingual<"Gewählte Datei kann nicht geöffnet werden! Bitte Zugriffsrechte prüfen!\n\n"
              "Speichervorgang abgebrochen!",
              "Cannot open specified file! Please check file path and check if file is "
              "protected!">;
inline constexpr BilingualText text_export_write_failed =
    bilingual<"Fehler beim Speichern in Datei!\n\nSpeichervorgang abgebrochen!",
              "Cannot write to specified file! Please check file path and check if file is "
              "protected!">;
inline constexpr BilingualText text_export_write_failed_in_place =
    bilingual<"Fehler beim Speichern in Datei!\n\nSpeichervorgang abgebrochen! Die Datei ist "
              "möglicherweise unvollständig.",
              "Cannot write to specified file! Please check file path and check if file is "
              "protected! The file may be incomplete.">;

inline constexpr BilingualText excel_no_data_title = bilingual<"Info", "Error!">;
inline constexpr BilingualText excel_no_data =
    bilingual<"Keine Messdaten vorhanden! Bitte zuerst Logger auslesen!",
              "No data available! Please read data from logger first!">;
inline constexpr BilingualText excel_start_title = bilingual<"Error!", "Error">;
inline constexpr BilingualText excel_start_failed =
    bilingual<"Fehler beim Start von Excel!\n\nBitte sicherstellen, dass Microsoft Excel "
              "installiert ist! Excel Version 2000 oder neuer wird unterstützt!",
              "Error during Excel-Launch!\n\nPlease make sure that Microsoft Excel is "
              "installed! Excel version 2000 or newer is supported!">;
inline constexpr BilingualText excel_notice_title = bilingual<"Info", "Info">;
inline constexpr BilingualText excel_column_z =
    bilingual<"Die Daten konnten nur bis Spalte Z importiert werden. Ihre Excel-Version "
              "unterstützt nicht mehr!",
              "Data was imported up to column Z. Your Excel version does not support a higher "
              "column index for the import function!">;
// A sheet holds 1,048,576 rows; the lines past them are counted, never dropped unsaid.
inline constexpr BilingualText excel_rows_left_out =
    bilingual<"Ein Tabellenblatt fasst nur %d Zeilen: %d Datenzeilen konnten nicht "
              "exportiert werden!",
              "A worksheet holds only %d rows: %d data lines could not be exported!">;
inline constexpr BilingualText excel_write_failed =
    bilingual<"Die Excel-Datei konnte nicht geschrieben werden! Bitte freien Speicherplatz "
              "und Zugriffsrechte im Ordner prüfen:\n%s",
              "Cannot write the Excel file! Please check free disk space and access rights "
              "of the folder:\n%s">;

// ---- sensor ----------------------------------------------------------------------

inline constexpr BilingualText sensor_hint_title = bilingual<"Hinweis", "Error!">;
inline constexpr BilingualText sensor_attention_title = bilingual<"Achtung", "Error!">;
inline constexpr BilingualText sensor_error_title = bilingual<"Error!", "Error!">;
inline constexpr BilingualText sensor_no_communication =
    bilingual<"Keine Kommunikation mit Sensor möglich! Bitte Anschlusskabel und "
              "Spannungsversorgung prüfen!",
              "Communication with sensor failed! Please check cable connections to sensor and "
              "power supply!">;
inline constexpr BilingualText sensor_hex_digits_only =
    bilingual<"Es sind nur die Ziffern 0...9 und A...F oder a...f erlaubt!",
              "Allowed address characters: 0...9 and A...F or a...f!">;
inline constexpr BilingualText sensor_address_missing =
    bilingual<"Bitte zuerst eine Adresse eingeben!", "Please enter a valid address first!">;
inline constexpr BilingualText sensor_address_out_of_range =
    bilingual<"Ungültige Fenbus Adresse! Bitte gültige Adresse im Bereich 0x000000 bis 0xFFFFFF "
              "angeben!",
              "Invalid Fenbus Address! Please enter a valid Fenbus address between 0x000000 and "
              "0xFFFFFF !">;
inline constexpr BilingualText sensor_family_missing =
    bilingual<"Bitte zuerst eine Family-ID eingeben!", "Please enter a valid family ID first!">;
inline constexpr BilingualText sensor_family_out_of_range =
    bilingual<"Ungültige Family-ID! Bitte gültige Family-ID im Bereich 0x00 bis 0xFF angeben!",
              "Invalid family ID! Family ID must be a value between 0x00 and 0xFF !">;
inline constexpr BilingualText sensor_idn_missing =
    bilingual<"Bitte zuerst eine IDN eingeben!", "Please enter a valid IDN first!">;
inline constexpr BilingualText sensor_idn_too_long =
    bilingual<"IDN ist zu lang! Max. 49 Zeichen sind erlaubt!",
              "Maximum 49 characters are allowed in IDN field!">;

}  // namespace texts

// ---- showing texts: one helper per kind ------------------------------------------
// Each shows the form of the current language (`language` 0 German, 1
// English); for any other value a site shows no text, as if it had none.

// The text in the current language, or nothing.
std::optional<std::string_view> bilingual_text(const BilingualText& text);

// The same with the text's own printf conversions filled in ("%d" ...).
template <typename... Args>
std::optional<std::string> bilingual_format(const BilingualText& text, Args... args) {
  std::optional<std::string_view> form = bilingual_text(text);
  if (!form) return std::nullopt;
  // Without arguments a text is taken as it stands, "%" and all.
  if constexpr (sizeof...(Args) == 0) {
    return std::string(*form);
  } else {
    std::string format(*form);  // a NUL-terminated copy for snprintf
    int size = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (size < 0) return std::nullopt;
    std::string result(static_cast<std::size_t>(size), '\0');
    std::snprintf(result.data(), result.size() + 1, format.c_str(), args...);
    return result;
  }
}

// A message popup (one OK button); returns when the user has closed it.
// With arguments, the text's printf conversions are filled in.
template <typename... Args>
void error_popup(const BilingualText& title, const BilingualText& text, Args... args);
// A yes/no question; true only for yes. No question is asked, and the answer
// is no, when the language is neither German nor English.
bool confirm_popup(const BilingualText& title, const BilingualText& question);

// The status display, yellow with the operation's busy text (the text stays
// as it was when the language has none).
void status_busy(const BilingualText& busy_text);

// The programming log (TEXTBOXPANEL_LOG): replace its content, or append. A
// text of no language writes nothing; texts that read the same in both
// languages ("ok!\n", "Error!\n") are appended as they are.
void log_reset(const BilingualText& text);
template <typename... Args>
void log_append(const BilingualText& text, Args... args);
void log_append(std::string_view same_in_both_languages);

// A text control's value (a field, a caption) in the current language.
void set_text(int panel, int control, const BilingualText& text);
// A button's label in the current language.
void set_label(int panel, int control, const BilingualText& text);

// The file dialog of an operation on a file the user names: one file pattern,
// which is also the default name, and a title that is the same in both
// languages. The path (Windows-1252) when the user chose an existing file or
// named a new one, nothing when the dialog was cancelled. The dialog's result
// goes to link_status.
std::optional<std::string> file_dialog(std::string_view pattern, std::string_view title);

// ---- template definitions ---------------------------------------------------------
void show_message_popup(std::string_view title, std::string_view text);
void append_to_log(std::string_view text);

template <typename... Args>
void error_popup(const BilingualText& title, const BilingualText& text, Args... args) {
  std::optional<std::string_view> t = bilingual_text(title);
  std::optional<std::string> m = bilingual_format(text, args...);
  if (t && m) show_message_popup(*t, *m);
}

template <typename... Args>
void log_append(const BilingualText& text, Args... args) {
  if (std::optional<std::string> t = bilingual_format(text, args...)) append_to_log(*t);
}
