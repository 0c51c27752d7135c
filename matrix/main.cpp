// praxen, the matrix multiplier: the real host around the program.
#include "matrix/driver.h"
#include "toolkit/program_main.h"

int main(int argc, char** argv) {
  // praxen leaves the console's interrupt key on outside the line editor: Ctrl-C at a plain
  // line read ends the program at once, with the terminal given back.
  return toolkit::RunOnSystemHost({"praxen", matrix::RunPraxen}, argc, argv);
}
