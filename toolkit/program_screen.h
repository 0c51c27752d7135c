// The screen of a run: set up with the colours, the banner and the window below it, and the
// date and elapsed-time line that ends the run.
#pragma once

#include "platform/exit_status.h"
#include "toolkit/session.h"

namespace toolkit {

// The name, version and release date that the banner shows.
struct ProgramIdentity {
  const char* title;
  const char* version;
  const char* releaseDate;
};

// The normal colours, the screen cleared, the banner, and the window of rows 4 to 24.
void SetUpScreen(Session& session, const ProgramIdentity& identity);

// " DATE: ... ELAPSED: ..." behind whatever the last line holds, without a line end.
void WriteEndOfRun(Session& session);

// The end of a run the program takes itself: WriteEndOfRun, and the run's status, which the
// program's run returns (the storage goes with the driver on the way out).
[[nodiscard]] platform::ExitStatus EndOfRun(Session& session, platform::ExitStatus status);

}  // namespace toolkit
