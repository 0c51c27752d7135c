/*
 * Opens the printer's output file at hostPath_, for OpenJob as well.
 */
#include "tests/support/file_printer.h"

namespace platform {

std::unique_ptr<TextOutput> FilePrinter::Open(IoError& error) {
  return CreateTextFile(hostPath_, error);
}

}  // namespace platform
