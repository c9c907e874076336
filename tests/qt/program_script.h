// The whole program run through the real Qt front end while a script works
// its window, as a person would.
#pragma once

#include <gtest/gtest.h>

#include "app/main.h"
#include "platform/userint.h"
#include "tests/qt/qt_test_support.h"

namespace qttest {

// Runs the program until it ends; a step that never comes ends it with
// status 1 and fails the test.
inline void RunTheProgramWith(Script& script) {
  script.Start([] { QuitUserInterface(1); });
  char name[] = "ostrell-config";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(app_main(1, argv), 0);
  EXPECT_TRUE(script.finished());
}

}  // namespace qttest
