// zolta: solves simultaneous linear equations.
#include "solver/driver.h"
#include "toolkit/program_main.h"

int main(int argc, char** argv) {
  return toolkit::RunOnSystemHost({"zolta", solver::RunZolta}, argc, argv);
}
