#include "app/callbacks.h"

const std::vector<NamedCallback>& SensorCallbacks() {
  static const std::vector<NamedCallback> table = {
  };
  return table;
}
