#include "toolkit/storage_reservation.h"

#include <string>

#include "toolkit/line_editor.h"
#include "toolkit/text.h"

namespace toolkit {
std::int64_t LargestFreeBlock(const platform::Host& host) {
  return host.largestFreeBlock ? host.largestFreeBlock() : 0;
}

bool HeapHolds(std::int64_t available, std::int64_t required) {
  // Equality is enough: 1000 required bytes hold from 9096 available, while the 0 of a host that
  // cannot tell gives -8096 and counts as short.
  return available - kHeapReserve >= required;
}

void CheckFreeBlock(Session& session, std::int64_t available, std::int64_t required,
                    HeapLine line) {
  const bool holds = HeapHolds(available, required);
  if (line == HeapLine::kAlways || !holds) {
    session.console.WriteLine("HEAP AVAILABLE: " + IntText(available).str() +
                              ", REQUIRED: " + IntText(required).str());
  }
  if (holds) return;
  Beep(session);
  session.console.WriteLine("OUT OF MEMORY");
  EndProgram(platform::ExitStatus::kNotDone);
}

}  // namespace toolkit
