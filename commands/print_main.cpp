// quorvel-print: one printout to one queue of the print service, for quorvel.
#include "commands/print_program.h"

int main(int argc, char** argv) { return commands::print_program(argc, argv); }
