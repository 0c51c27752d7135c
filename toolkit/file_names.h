// File names and devices: the name checks, device names and the printer readiness test.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

// CheckFileName judges a name as typed (code page 437); the other routines take a host name:
// the host's bytes, as a typed name becomes through HostNameOfTyped.
bool CheckFileName(Session& session, const CountedString& name);  // writes its refusal
// The refusal CheckFileName writes for the name; none for an acceptable name.
std::optional<std::string> FileNameRefusal(const CountedString& name);
bool FileExists(const CountedString& name);
bool IsDeviceName(const CountedString& name);
bool IsConsole(const CountedString& name);
// Whether the name is PRN, in any letter case: the printer as the programs' choices and messages
// name it. (An output to any printer device goes out as a print job: IsPrinterDevice.)
bool IsPrinterName(const CountedString& name);
bool PrinterNotReady(Session& session);
// The full path of a name that is not a device name (drive dropped, "\" as "/", "." and ".."
// resolved, case kept). When that path would not fit in 255 bytes, the name as given, which
// still names the same file from the current directory.
CountedString FullPath(const CountedString& name);

// A host name given as bytes (a command-line argument); none when it is longer than a text
// holds, for it must not be cut into the name of another file.
std::optional<CountedString> HostName(std::string_view bytes);
// A name typed at the line editor as the host spells it (UTF-8).
std::optional<CountedString> HostNameOfTyped(const CountedString& typed);
// A host name as the screen shows it: what code page 437 lacks becomes "?".
CountedString DisplayName(const CountedString& name);

// For the overwrite questions: a device that can be opened, or any directory entry of that name.
bool OutputExists(const CountedString& name);
// Whether an output name is the input itself: device names by their spelling, files as
// platform::SameFile judges them.
bool SameFile(const CountedString& input, const CountedString& output);

}  // namespace toolkit
