#include "app/callbacks.h"

const std::vector<NamedCallback>& MemoryCallbacks() {
  static const std::vector<NamedCallback> table = {
  };
  return table;
}
