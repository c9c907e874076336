#include "app/callbacks.h"

const std::vector<NamedCallback>& ProgrammingCallbacks() {
  static const std::vector<NamedCallback> table = {
  };
  return table;
}
