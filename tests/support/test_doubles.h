// Test doubles of the host services that unit tests share: a clock that stands still and a
// printer that cannot be opened.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/printer.h"

namespace testing_support {

// Reads `time` at every call: by default Saturday, 24 March 1990, 09:05:07.00.
class FixedClock final : public platform::Clock {
 public:
  platform::LocalTime Now() const override { return time; }
  platform::LocalTime time{1990, 3, 24, 6, 9, 5, 7, 0};
};

// Ready at once, but opening it fails (EIO).
class NoPrinter final : public platform::Printer {
 public:
  int StatusByte() override { return 0x90; }
  std::unique_ptr<platform::TextOutput> Open(platform::IoError& error) override {
    error.number = 5;
    return nullptr;
  }
  void Wait(int) override {}
};

}  // namespace testing_support
