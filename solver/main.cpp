// zolta: solves simultaneous linear equations.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/printer.h"
#include "platform/stream_console.h"
#include "solver/driver.h"
#include "toolkit/session.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    platform::StreamConsole console(0, 1);
    platform::SystemClock clock;
    std::unique_ptr<platform::Printer> printer = platform::MakeSystemPrinter();
    platform::Host host{console, clock, *printer, platform::LargestFreeBlock};
    return solver::RunZolta(host, args);
  } catch (const toolkit::ProgramExit& exit) {
    return exit.exitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zolta: %s\n", error.what());
    return 3;
  }
}
