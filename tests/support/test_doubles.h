// Test doubles of the host services that unit tests share: a clock that stands still, a
// printer that cannot be opened, and an output kept in memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/printer.h"
#include "platform/text_file.h"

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
  platform::OpenedOutput Open() override { return {nullptr, {5}}; }
  void Wait(int) override {}
};

// Keeps what was written, rows ended by '\n'; its writes or its close fail (error 28) when told.
class StringOutput final : public platform::TextOutput {
 public:
  void Write(std::string_view cp437) override { text.append(cp437); }
  void WriteLineEnd() override { text += '\n'; }
  bool Failed() override {
    ++questions;
    return failWrites;
  }
  platform::IoError LastError() const override {
    platform::IoError error;
    error.number = failWrites || failClose ? 28 : 0;
    return error;
  }
  bool Close() override { return !failClose; }

  std::string text;
  bool failWrites = false;
  bool failClose = false;
  int questions = 0;  // how often Failed was asked
};

}  // namespace testing_support
