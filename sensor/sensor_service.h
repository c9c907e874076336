// The sensor on the logger's bus, reached through the logger at the
// broadcast address: every request travels inside a power bracket that
// switches the sensor's supply on before and off after it.
#pragma once

#include <functional>
#include <string_view>

enum class PowerForm {
  // "SwitchOnPower!0" sent without reading its reply, 0.2 s, then the request.
  A,
  // "SwitchOnPower!0" as a whole exchange whose outcome is ignored, then the request.
  B,
};

// Sends the request inside the bracket: `show` gets the request's link result
// (receive_buffer holds the reply when it is >= 0) and shows the outcome
// before "SwitchOffPower!" goes out, so a popup it opens is closed first.
void sensor_power_bracket(PowerForm form, std::string_view request,
                          const std::function<void(int result)>& show);

// The value of a hexadecimal entry, or -1 when it is above max. Leading zeros
// count for nothing, so "00FFFFFF" is 0xFFFFFF; the caller has checked that
// every character is a hexadecimal digit.
long hex_entry_value(std::string_view text, long max);
// True when every character is 0-9, a-f or A-F (an empty text is).
bool all_hex_digits(std::string_view text);
