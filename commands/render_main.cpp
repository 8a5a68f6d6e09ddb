// quorvel-render: the PDF and text layout of printouts, run by quorvel render
// and quorvel run --pdf.
#include "commands/render_program.h"
#include "platform/command_ending.h"
#include "platform/output_file.h"

int main(int argc, char** argv) {
    platform::open_standard_descriptors();
    return platform::run_command("render", 1, [&] { return commands::render_program(argc, argv); });
}
