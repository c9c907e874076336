// The simulated logger's programming requests: signals, flags, clock, start
// time, intervals, the GSM modem's settings and the command list, each with
// the logger's stored value behind it (see kProgrammingKeys for the keys).
#pragma once

namespace sim {

class LoggerSim;

// Adds the handlers and the stored values of a freshly programmed logger.
void AddProgrammingRequests(LoggerSim& logger);

// The --set keys these requests read, for the simulator's --help.
extern const char* const kProgrammingKeys;

}  // namespace sim
