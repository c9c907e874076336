// The one sensor on the logger's bus: it answers, through the logger, while
// the bus is powered.
#include "tests/sim/sim_area.h"

namespace {

// A write: stores the value and answers with the configured echo.
sim::Handler Write(const char* key, bool hex) {
  // The value is stored as sent whatever the echo. "hex" echoes it as sent; "decimal" on the
  // address or family echoes it read as hex, "0A" as "10" and "FF" as "255", with an empty value
  // read as 0; any other setting, "decimal" on the IDN included, is echoed as that text itself.
  return [key, hex](sim::LoggerSim& s, std::string_view args) -> std::optional<std::string> {
    s.Set(key, std::string(args));
    std::string echo = s.Get("sensor_echo");
    if (echo == "hex") return std::string(args);
    if (echo == "decimal" && hex) {
      return std::to_string(std::stoul(std::string(args.empty() ? "0" : args), nullptr, 16));
    }
    return echo;
  };
}

}  // namespace

// The closing condition lets the sensor answer only while sensor_power is "1", which the logger's
// power requests set.
SIM_AREA(area_sensor) {
  areas.Add({"sensor",
             {
                 {"sensor_serial", "QS-000815", "the sensor's serial number"},
                 {"sensor_address", "00012F", "the sensor's bus address"},
                 {"sensor_family", "0A", "the sensor's family ID"},
                 {"sensor_firmware", "1.03", "the sensor's firmware version"},
                 {"sensor_idn", "Sensor 1", "the sensor's identification string"},
                 {"sensor_values", "1234,12.5,23.75,21.5,3.3",
                  "the reply to GetAllMeasurements!"},
                 {"sensor_echo", "hex",
                  "the echo of a write: hex (the value as sent), decimal (a family ID's "
                  "decimal value), or that text"},
             },
             {
                 {"GetSerialNumber!", sim::Stored("sensor_serial")},
                 {"GetAddress!", sim::Stored("sensor_address")},
                 {"GetFamily!", sim::Stored("sensor_family")},
                 {"GetFirmwareVersion!", sim::Stored("sensor_firmware")},
                 {"GetIDN!", sim::Stored("sensor_idn")},
                 {"GetAllMeasurements!", sim::Stored("sensor_values")},
                 {"SetAddress!", Write("sensor_address", true)},
                 {"SetFamily!", Write("sensor_family", true)},
                 {"SetIDN!", Write("sensor_idn", false)},
             },
             [](const sim::LoggerSim& s) { return s.Get("sensor_power") == "1"; }});
}
