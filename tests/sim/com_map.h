// A working directory of its own whose COM port mapping file points COM
// numbers at devices (a simulator's pseudo-terminal); the previous working
// directory comes back when it goes.
#pragma once

#include "tests/support/work_dir.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rs232.h"

namespace sim {

// A working directory of its own with the COM port mapping file.
using ComMapDir = testsupport::WorkDir;

}  // namespace sim
