// What the terminfo database (read with ncurses' library) says about a terminal type.
#pragma once

namespace platform {

// Whether the terminal named by TERM shows colours: its terminfo entry gives at least the eight
// colours that the console's colour sequences name. A terminal type without an entry (or no
// database at all) is taken to have them, as the ECMA-48 terminals the console is made for do.
bool TerminalHasColors();

}  // namespace platform
