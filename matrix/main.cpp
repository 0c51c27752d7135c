// praxen, the matrix multiplier: the real host around the program.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "matrix/driver.h"
#include "platform/clock.h"
#include "platform/console_factory.h"
#include "platform/host.h"
#include "platform/printer.h"
#include "toolkit/session.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // praxen leaves the interrupt key on outside the line editor: Ctrl-C at a plain line read
    // ends the program at once, with the terminal given back.
    std::unique_ptr<platform::Console> console = platform::OpenConsole(true);
    platform::SystemClock clock;
    std::unique_ptr<platform::Printer> printer = platform::MakeSystemPrinter();
    platform::Host host{*console, clock, *printer, platform::LargestFreeBlock};
    return matrix::RunPraxen(host, args);
  } catch (const toolkit::ProgramExit& exit) {
    // The console is gone by now: the terminal has been given back.
    return exit.exitCode;
  } catch (const platform::ConsoleOutputLost&) {
    // The reason is on standard error already.
    return platform::kOutputLostExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "praxen: %s\n", error.what());
    return 3;
  }
}
