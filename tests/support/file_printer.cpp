#include "tests/support/file_printer.h"

namespace platform {

OpenedOutput FilePrinter::Open() { return CreateTextFile(hostPath_); }

}  // namespace platform
