// A console that passes every call on to another console. A test derives from it and overrides
// only the calls it watches or changes, then calls ForwardingConsole::<method> to pass them on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace testing_support {

class ForwardingConsole : public platform::Console {
 public:
  // The target is only bound here, not used, so it may be a member of the derived class that
  // is constructed after this base.
  explicit ForwardingConsole(platform::Console& target) : target_(target) {}

  void Write(std::string_view cp437) override { target_.Write(cp437); }
  void WriteLineEnd() override { target_.WriteLineEnd(); }
  void Bell() override { target_.Bell(); }
  void MoveToColumn(int column) override { target_.MoveToColumn(column); }
  int Column() const override { return target_.Column(); }
  int Row() const override { return target_.Row(); }
  void ClearScreen() override { target_.ClearScreen(); }
  void SetWindow(int top, int bottom) override { target_.SetWindow(top, bottom); }
  void SetTextColor(int color) override { target_.SetTextColor(color); }
  void SetTextBackground(int color) override { target_.SetTextBackground(color); }
  platform::CursorShape GetCursorShape() const override { return target_.GetCursorShape(); }
  void SetCursorShape(platform::CursorShape shape) override { target_.SetCursorShape(shape); }
  bool EnterScreenMode() override { return target_.EnterScreenMode(); }
  bool WaitsAtPauses() const override { return target_.WaitsAtPauses(); }
  int ReadKey() override { return target_.ReadKey(); }
  bool KeyWaiting() override { return target_.KeyWaiting(); }
  void FlushKeyboard() override { target_.FlushKeyboard(); }
  std::optional<std::string> ReadPlainLine(int maxChars) override {
    return target_.ReadPlainLine(maxChars);
  }
  void SetInterruptKey(bool enabled) override { target_.SetInterruptKey(enabled); }

 private:
  platform::Console& target_;
};

}  // namespace testing_support
