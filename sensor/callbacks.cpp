/*
 * Registers the sensor tab's callbacks under their names, each with its function and a null third
 * member. The vector is built on the first call, and every later call returns that same table.
 */
#include "core/callbacks.h"

const std::vector<NamedCallback>& SensorCallbacks() {
  // A function-local static is initialized only once, and C++ makes that first initialization
  // thread-safe.
  static const std::vector<NamedCallback> table = {
      {"read_serial_number_from_sensor", read_serial_number_from_sensor, nullptr},
      {"read_address_from_sensor", read_address_from_sensor, nullptr},
      {"read_family_ID_from_sensor", read_family_ID_from_sensor, nullptr},
      {"read_firmware_version_from_sensor", read_firmware_version_from_sensor, nullptr},
      {"read_IDN_from_sensor", read_IDN_from_sensor, nullptr},
      {"read_sensor_measurement_values", read_sensor_measurement_values, nullptr},
      {"program_sensor_address", program_sensor_address, nullptr},
      {"program_sensor_family_ID", program_sensor_family_ID, nullptr},
      {"program_sensor_IDN", program_sensor_IDN, nullptr},
      {"check_entered_sensor_address", check_entered_sensor_address, nullptr},
      {"check_entered_family_ID", check_entered_family_ID, nullptr},
  };
  return table;
}
