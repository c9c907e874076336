// The logger itself: its type, supply voltage, firmware, serial number and
// identification string, and the power switch of its sensor bus.
#include "tests/sim/sim_area.h"

namespace {

// Sets sensor_power, which the sensor area's condition reads, so the sensor answers only between
// SwitchOnPower! and SwitchOffPower!; arguments such as the "0" after SwitchOnPower! are ignored.
sim::Handler BusPower(const char* state, const char* reply) {
  return [state, reply](sim::LoggerSim& s, std::string_view) -> std::optional<std::string> {
    s.Set("sensor_power", state);
    return std::string(reply);
  };
}

}  // namespace

// The Get requests answer through Stored from the keys listed here, so setting a key changes the
// reply.
SIM_AREA(area_logger) {
  areas.Add({"logger",
             {
                 {"logger_type", "1", "the logger's type, as GetLoggerType! answers it"},
                 {"battery", "3.62", "the supply voltage GetBatVoltage! answers"},
                 {"firmware", "V2.6.0", "the logger's firmware version"},
                 {"serial", "O60-004711", "the logger's serial number"},
                 {"idn", "Ostrell60 Datenlogger", "the logger's identification string"},
                 {"idn_max", "", "bytes of a new IDN that the logger keeps; empty: all"},
                 {"sensor_power", "0", "1 while the sensor bus is powered"},
             },
             {
                 {"GetLoggerType!", sim::Stored("logger_type")},
                 {"GetBatVoltage!", sim::Stored("battery")},
                 {"GetFirmwareVersion!", sim::Stored("firmware")},
                 {"GetSerialNumber!", sim::Stored("serial")},
                 {"GetIDN!", sim::Stored("idn")},
                 {"SetIDN!",
                  [](sim::LoggerSim& s, std::string_view args) -> std::optional<std::string> {
                    std::string idn(args);
                    std::string max = s.Get("idn_max");
                    // With idn_max set, only that many leading bytes are kept, e.g. 8 turns "Feld
                    // 7 Nord" into "Feld 7 N".
                    if (!max.empty()) idn = idn.substr(0, std::stoul(max));
                    s.Set("idn", idn);
                    // The reply is the IDN as kept, so a shortened echo differs from what was
                    // sent.
                    return idn;
                  }},
                 {"SwitchOnPower!", BusPower("1", "Power on")},
                 {"SwitchOffPower!", BusPower("0", "Power off")},
             }});
}
