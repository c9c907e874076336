// ostrell-scenario: runs the program headless against a logger on a device
// and checks what a user would see, step by step from a scenario file
// (--help lists the steps).
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/main.h"
#include "platform/headless.h"
#include "platform/resource_path.h"
#include "platform/ui_model.h"
#include "platform/userint.h"
#include "tests/scenario/runner.h"
#include "tests/scenario/script.h"
#include "tests/sim/com_map.h"

namespace {

// One usage text serves both --help and every argument error.
constexpr const char* kUsage =
    "usage: ostrell-scenario SCENARIO DEVICE [--transcript FILE] [--com N]\n"
    "       ostrell-scenario --help\n";

void PrintHelp() {
  std::cout << kUsage << R"(
Runs the program headless in a fresh working directory, its COM N (default 7)
mapped to DEVICE and chosen before the first step, and checks what a user
would see, step by step. With --transcript (the simulator's transcript file)
it also checks the request frames on the line. tests/scenario/run-scenario.sh
starts the simulator with the scenario's options and runs it.

Exit status: 0 when every step held; 1 at the first step that did not (its
line and why on stderr); 2 when the scenario could not run.

A scenario file holds one step a line, in UTF-8; a line that starts with a
blank continues the step above. Words are separated by blanks; "double
quotes" keep blanks, with the escapes \n \t \" \\ and \xHH (a byte of the
program's Windows-1252, e.g. \x0D for a carriage return). Lines starting with
# are comments; "simulator" lines hold the simulator's options and are no
steps. At the end, a popup or frame left unchecked and an answer left unused
fail the scenario. Cells and rows count from 1.
)";
  scenario::Runner::PrintSteps(std::cout);
}

}  // namespace

int main(int argc, char* argv[]) {
  // Only a lone "--help" or "-h" asks for help; with other arguments it would be taken as the
  // scenario file.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintHelp();
    return 0;
  }
  // The program name, the scenario and the device come first, then option–value pairs, so argc
  // must be odd and at least 3: "S D --com 5" gives 5, and an option without its value gives an
  // even count.
  if (argc < 3 || argc % 2 == 0) {
    std::cerr << kUsage;
    return 2;
  }
  namespace fs = std::filesystem;
  std::string scenarioFile = argv[1];
  scenario::Setup setup;
  setup.device = argv[2];
  setup.com_port = 7;
  // Odd argc guarantees that each option has a value; an option given twice keeps its last value.
  for (int i = 3; i + 1 < argc; i += 2) {
    std::string opt = argv[i];
    if (opt == "--transcript") {
      // Made absolute now, against the directory the command was given in, so that a relative path
      // keeps naming the same file.
      setup.transcript = fs::absolute(argv[i + 1]).string();
    } else if (opt == "--com") {
      // atoi gives 0 for a word that is no number, which the range check then rejects.
      setup.com_port = std::atoi(argv[i + 1]);
      if (setup.com_port < 1 || setup.com_port > 256) {
        std::cerr << "ostrell-scenario: --com takes 1 to 256\n";
        return 2;
      }
    } else {
      std::cerr << "ostrell-scenario: unknown option " << opt << "\n" << kUsage;
      return 2;
    }
  }
  std::vector<scenario::Step> steps;
  std::string error;
  // The scenario is read before anything else is set up, so a syntax error exits with 2 before the
  // program starts.
  if (!scenario::ReadScenario(scenarioFile, &steps, &error)) {
    std::cerr << "ostrell-scenario: " << error << "\n";
    return 2;
  }
  // Fixtures are looked up next to the scenario file.
  setup.fixtures = fs::absolute(scenarioFile).parent_path();

  // A working directory of its own: the mapping file, and no panel state of a
  // previous run.
  sim::ComMapDir dir;
  dir.Map(setup.com_port, setup.device);
  setup.work = &dir;
  scenario::ConsoleCapture console;
  // Capture has to be running before app_main, so that the program's console output is caught.
  if (!console.Start()) {
    std::cerr << "ostrell-scenario: cannot capture the console\n";
    return 2;
  }
  setup.console = &console;

  // The headless front end and the resource directory are installed before app_main, so the
  // program builds its windows on them.
  setup.front = std::make_shared<platform::ui::HeadlessFrontEnd>();
  platform::ui::InstallFrontEnd(setup.front);
  platform::ui::AddResourceSearchDirectory(OSTRELL_UI_DIR);

  scenario::Outcome outcome;
  // The script runs on its own thread while app_main runs the event loop on this one; the runner
  // hands its window work to that loop.
  std::thread script([&] {
    scenario::Runner runner(setup);
    outcome = runner.Run(steps);
    // Quit is posted whether the run passed or failed, so app_main returns and join can finish.
    setup.front->Post([] { QuitUserInterface(0); });
  });
  char* args[] = {argv[0], nullptr};
  // The program gets only its own name, never the scenario arguments.
  int started = app_main(1, args);
  if (started != 0) {
    std::cerr << "ostrell-scenario: the program did not start\n";
    // std::_Exit skips all destructors, including the thread's, which would terminate because the
    // thread is still joinable.
    std::_Exit(2);  // the script waits on an event loop that never ran
  }
  script.join();
  // outcome is read only after join, so the script thread has finished writing it.
  if (!outcome.passed) {
    std::cerr << "FAILED at " << outcome.message << "\n";
    return 1;
  }
  std::cerr << "passed: " << scenarioFile << "\n";
  return 0;
}
