#include "toolkit/program_main.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "platform/clock.h"
#include "platform/console_factory.h"
#include "platform/exit_status.h"
#include "platform/out_of_memory.h"
#include "platform/printer.h"
#include "toolkit/out_of_memory.h"
#include "toolkit/session.h"

namespace toolkit {

int RunOnSystemHost(const ProgramStart& program, int argc, char** argv) {
  // Taken before anything else: an allocation that fails later gives it back, so that the end
  // below has memory to run in.
  const platform::MemoryReserve reserve;
  if (!reserve.Held()) {
    platform::WriteLineWithoutMemory("OUT OF MEMORY");
    return ExitCode(platform::ExitStatus::kNotDone);
  }
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::unique_ptr<platform::Console> console = platform::OpenConsole();
    try {
      platform::SystemClock clock;
      std::unique_ptr<platform::Printer> printer = platform::MakeSystemPrinter();
      platform::Host host{*console, clock, *printer, platform::LargestFreeBlock};
      // A normal end returns: throwing costs the unwinder's code and tables, tens of
      // microseconds of page faults in a fresh process.
      return ExitCode(program.run(host, args));
    } catch (const std::bad_alloc&) {
      // The run's storage is gone with the unwinding; the console is still there.
      return ReportOutOfMemory(*console);
    }
  } catch (const ProgramExit& exit) {
    // The console is gone by now: the terminal has been given back.
    return exit.exitCode;
  } catch (const platform::ConsoleOutputLost&) {
    // The reason is on standard error already.
    return ExitCode(platform::ExitStatus::kIoError);
  } catch (const std::bad_alloc&) {
    // Before the console was set up: the screen is as the program found it.
    platform::WriteLineWithoutMemory("OUT OF MEMORY");
    return ExitCode(platform::ExitStatus::kNotDone);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program.name, error.what());
    return ExitCode(platform::ExitStatus::kInternalError);
  }
}

}  // namespace toolkit
