// zolta: solves simultaneous linear equations.
#include "solver/driver.h"
#include "toolkit/program_main.h"

int main(int argc, char** argv) {
  // zolta keeps the interrupt key off for the whole run: Ctrl-C reaches the line editor.
  return toolkit::RunOnSystemHost({"zolta", false, solver::RunZolta}, argc, argv);
}
