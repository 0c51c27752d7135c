// The printer: its status byte and an output channel to it.
#pragma once

#include <memory>

#include "platform/text_file.h"

namespace platform {

class Printer {
 public:
  virtual ~Printer() = default;
  // The status byte of the first parallel printer (bit 7 not busy, bit 4 selected, bit 3 I/O
  // error, ...). The caller makes the one-second wait.
  virtual int StatusByte() = 0;
  // Opens the printer for a report; nullptr on failure, with the error.
  virtual std::unique_ptr<TextOutput> Open(IoError& error) = 0;
  // Waits the given milliseconds (the readiness test's wait; instant in test doubles).
  virtual void Wait(int milliseconds) = 0;
};

// /dev/lp0 when it exists, otherwise the system's print spooler (lp).
std::unique_ptr<Printer> MakeSystemPrinter();

// The BIOS printer status byte of a parallel port's status register as the port reports it
// (LPGETSTATUS): the active-low error and acknowledge lines inverted, the unused bits cleared.
int BiosStatusFromPort(int portStatus);

}  // namespace platform
