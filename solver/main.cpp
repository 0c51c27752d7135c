// zolta: solves simultaneous linear equations.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/printer.h"
#include "platform/console_factory.h"
#include "solver/driver.h"
#include "toolkit/session.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // zolta keeps the interrupt key off for the whole run: Ctrl-C reaches the line editor.
    std::unique_ptr<platform::Console> console = platform::OpenConsole(false);
    platform::SystemClock clock;
    std::unique_ptr<platform::Printer> printer = platform::MakeSystemPrinter();
    platform::Host host{*console, clock, *printer, platform::LargestFreeBlock};
    return solver::RunZolta(host, args);
  } catch (const toolkit::ProgramExit& exit) {
    return exit.exitCode;
  } catch (const platform::ConsoleOutputLost&) {
    // The reason is on standard error already.
    return platform::kOutputLostExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zolta: %s\n", error.what());
    return 3;
  }
}
