// Areas of the simulated logger: each area of the logger (its information,
// the sensor on its bus, its program, its flash memory, ...) brings the
// values it keeps and the requests it answers, in a file of its own.
//
// Adding an area: create tests/sim/area_<name>.cpp with
//
//     #include "tests/sim/sim_area.h"
//     SIM_AREA(area_<name>) {
//       areas.Add({"<name>",
//                  {{"key", "initial value", "what the value means"}},
//                  {{"Request!", [](sim::LoggerSim& s, std::string_view args)
//                                    -> std::optional<std::string> { ... }}}});
//     }
//
// The build finds it by its file name (the function must be named after the
// file) and every simulator answers its requests; no other file changes.
// The function runs once for each simulator: state its handlers share (a
// memory, a counter) is made there, in a shared_ptr the handlers capture. Every key is listed by `ostrell-logger-sim --help` and may be
// set with `--set key=value`.
//
// Who answers a request: a handler a test set with LoggerSim::SetHandler,
// else an area whose `active` condition holds (the sensor while its power
// is on), else an area without a condition. Two areas without a condition
// must not answer the same request.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/sim/logger_sim.h"

namespace sim {

struct AreaValue {
  std::string key;
  std::string initial;  // Windows-1252 bytes, as the logger keeps its texts
  std::string meaning;  // one line for --help
  // The key is a prefix: every key that starts with it is one of the area's
  // ("reply:" for "reply:SetTime!").
  bool prefix = false;
};

struct Area {
  std::string name;
  std::vector<AreaValue> values;
  std::vector<std::pair<std::string, Handler>> handlers;  // request name with its "!"
  // When set, the area answers only while it holds.
  std::function<bool(const LoggerSim&)> active = nullptr;
};

class Areas {
 public:
  void Add(Area area) { areas_.push_back(std::move(area)); }
  const std::vector<Area>& all() const { return areas_; }

 private:
  std::vector<Area> areas_;
};

// Every area of the build, made afresh (the build lists the area files):
// each simulator makes its own, so the state an area's handlers keep (the
// flash memory) belongs to that simulator.
Areas MakeAreas();

// A handler that answers with a stored value.
inline Handler Stored(std::string key) {
  return [key = std::move(key)](LoggerSim& s, std::string_view) -> std::optional<std::string> {
    return s.Get(key);
  };
}

}  // namespace sim

#define SIM_AREA(name) void name([[maybe_unused]] ::sim::Areas& areas)
