// Handing a report over to the printer: the wait for the spooler with its notice and the Esc
// that gives up, the line of a queued job, and the stop when the report cannot be printed.
#pragma once

#include <string>

#include "platform/printer.h"
#include "platform/text_file.h"
#include "toolkit/counted_string.h"
#include "toolkit/session.h"

namespace toolkit {

// Whether the output name is one of the printer devices (PRN, LPT1 to LPT3, any case).
bool IsPrinterDevice(const CountedString& name);

// The job's label: the program's name and the input's name (as kept: the host's bytes).
platform::PrintJobLabel PrintJobLabelOf(std::string_view program, const CountedString& input);

// The reason a job was not printed, as one line: lp's own message, or what went wrong.
std::string HandOverReasonText(const platform::HandOverResult& result);

// Hands an open printer output over and closes it. On success the job's id is shown in one
// line; otherwise StopOnPrintFailure ends the program.
void FinishPrintJob(Session& session, const CountedString& outputName, platform::TextOutput& job);

// A write to an open printer output failed: the report is not printed (it is not whole), what
// was written of it is kept in a file, and the program ends as StopOnPrintFailure ends it.
[[noreturn]] void StopOnFailedPrintWrite(Session& session, const CountedString& outputName,
                                         platform::TextOutput& job);

// On a fresh row, a beep and the refusal of an output that cannot be written: "PRINTER NOT
// ACCESSIBLE" for PRN, the access message with its name for any other.
void WriteOutputRefusal(Session& session, const CountedString& outputName);

// The printer could not take the report: a beep, "PRINTER NOT ACCESSIBLE" for PRN (for another
// printer device the access message with its name), the reason, where the report is kept and
// whether the job may still print; then the program ends, the job not done (ended by signal n
// when that signal ended the wait).
[[noreturn]] void StopOnPrintFailure(Session& session, const CountedString& outputName,
                                     const platform::HandOverResult& result);

}  // namespace toolkit
