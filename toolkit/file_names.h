// File names and devices: the name checks, device names and the printer readiness test.
#pragma once

#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

bool CheckFileName(Session& session, const CountedString& name);  // writes its refusal
bool FileExists(const CountedString& name);
bool IsDeviceName(const CountedString& name);
bool IsConsole(const CountedString& name);
bool PrinterNotReady(Session& session);
// The full path of a name that is not a device name (drive dropped, "\" as "/", "." and ".."
// resolved, case kept as typed). When that path would not fit in 255 characters, the name as
// typed, which still names the same file from the current directory.
CountedString FullPath(const CountedString& name);

}  // namespace toolkit
