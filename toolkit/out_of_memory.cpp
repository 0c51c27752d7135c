#include "toolkit/out_of_memory.h"

namespace toolkit {

int ReportOutOfMemory(platform::Console& console) {
  if (console.Column() != 1) console.WriteLineEnd();
  console.Bell();
  console.Write("OUT OF MEMORY");
  console.WriteLineEnd();
  return platform::ExitCode(platform::ExitStatus::kNotDone);
}

}  // namespace toolkit
