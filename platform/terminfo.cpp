#include "platform/terminfo.h"

#include <term.h>

#include <cstdlib>

namespace platform {

bool TerminalHasColors() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0') return true;
  int error = 0;
  // No file descriptor: only the database is read, the terminal is neither asked nor changed.
  if (setupterm(term, -1, &error) != 0) return true;
  char name[] = "colors";
  const int colors = tigetnum(name);
  del_curterm(cur_term);
  return colors >= 8;
}

}  // namespace platform
