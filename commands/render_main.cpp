// quorvel-render: the PDF and text layout of printouts, run by quorvel render
// and quorvel run --pdf.
#include "commands/render_program.h"

int main(int argc, char** argv) { return commands::render_program(argc, argv); }
