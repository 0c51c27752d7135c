// zolta: solves simultaneous linear equations.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/out_of_memory.h"
#include "platform/printer.h"
#include "platform/console_factory.h"
#include "solver/driver.h"
#include "toolkit/out_of_memory.h"
#include "toolkit/session.h"

int main(int argc, char** argv) {
  // Taken before anything else: an allocation that fails later gives it back, so that the end
  // below has memory to run in.
  const platform::MemoryReserve reserve;
  if (!reserve.Held()) {
    platform::WriteLineWithoutMemory("OUT OF MEMORY");
    return toolkit::kOutOfMemoryExitCode;
  }
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // zolta keeps the interrupt key off for the whole run: Ctrl-C reaches the line editor.
    std::unique_ptr<platform::Console> console = platform::OpenConsole(false);
    try {
      platform::SystemClock clock;
      std::unique_ptr<platform::Printer> printer = platform::MakeSystemPrinter();
      platform::Host host{*console, clock, *printer, platform::LargestFreeBlock};
      return solver::RunZolta(host, args);
    } catch (const std::bad_alloc&) {
      // The run's storage is gone with the unwinding; the console is still there.
      return toolkit::ReportOutOfMemory(*console);
    }
  } catch (const toolkit::ProgramExit& exit) {
    return exit.exitCode;
  } catch (const platform::ConsoleOutputLost&) {
    // The reason is on standard error already.
    return platform::kOutputLostExitCode;
  } catch (const std::bad_alloc&) {
    // Before the console was set up: the screen is as the program found it.
    platform::WriteLineWithoutMemory("OUT OF MEMORY");
    return toolkit::kOutOfMemoryExitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zolta: %s\n", error.what());
    return 3;
  }
}
