#include "toolkit/program_screen.h"

#include "toolkit/banner.h"
#include "toolkit/clock.h"
#include "toolkit/questions.h"

namespace toolkit {

namespace {

// The rows below the banner that scroll.
constexpr int kWindowTop = 4;
constexpr int kWindowBottom = 24;

}  // namespace

void SetUpScreen(Session& session, const ProgramIdentity& identity) {
  platform::Console& console = session.console;
  console.SetTextColor(kNormalColor);
  console.SetTextBackground(kBackground);
  console.ClearScreen();
  ShowBanner(session, identity.title, identity.version, identity.releaseDate);
  console.SetWindow(kWindowTop, kWindowBottom);
}

void WriteEndOfRun(Session& session) {
  session.console.Write(" ");
  WriteDateLine(session);
  session.console.Write("   ");
  WriteElapsed(session, session.startTime);
}

platform::ExitStatus EndOfRun(Session& session, platform::ExitStatus status) {
  WriteEndOfRun(session);
  return status;
}

}  // namespace toolkit
