// The I/O error report: a failed open, create or write for which the program has no message of
// its own ends the run with one line naming the operation, the file and the system's error.
#pragma once

#include <string_view>

#include "platform/text_file.h"
#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

// Beeps, writes the report on the screen and ends the program as an I/O error.
[[noreturn]] void StopOnIoError(Session& session, std::string_view operation,
                                const CountedString& name, const platform::IoError& error);

}  // namespace toolkit
