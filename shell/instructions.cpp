#include "shell/instructions.h"

#include <string>

#include "platform/directory.h"
#include "platform/installed_files.h"  // readable_file

namespace shell {

namespace {

// Error locations of the instruction printing.
constexpr int location_open_instructions = 710;
constexpr int location_read_instructions = 711;
constexpr int location_open_catalog = 720;
constexpr int location_read_catalog = 721;

enum class CopyEnd { finished, stopped };

// The copy of a document to print: the current directory's when it can be read,
// else the installed one; when neither can, the bare name, whose opening fails.
std::string document_path(const Program& program, const std::string& name, int location) {
    if (const auto local = platform::find_file(name); local && platform::readable_file(*local)) return *local;
    if (program.installed_documents) {
        const std::string installed = *program.installed_documents + "/" + name;
        if (platform::readable_file(installed)) return installed;
    }
    return platform::resolve_name(name, location);
}

// Copies the document to the printer, looking for S before every line and once
// more before the end of the document is noticed. Other keys are swallowed.
CopyEnd copy_document(Program& program, std::string_view name, int open_location, int read_location) {
    const std::string file_name(name);
    program.document.open(document_path(program, file_name, open_location), open_location);
    for (;;) {
        const std::string key = program.console.poll_key();
        if (key == "S" || key == "s") return CopyEnd::stopped;
        if (program.document.at_end(read_location)) return CopyEnd::finished;
        program.printer.print_line(program.document.read_line(read_location));
    }
}

}  // namespace

Step print_instructions(Program& program) {
    screen::Console& console = program.console;
    unsigned char key = 0;
    for (;;) {
        console.set_colours(7, 0);
        console.clear_screen();
        console.move_cursor(5, 21);
        console.write_text("Press P to print instructions (Q to quit).");
        key = console.read_key();
        console.write_text(std::string(1, static_cast<char>(key)));  // the echo
        if (key == 'Q' || key == 'q') return Step::restart_program;
        if (key == 'P' || key == 'p') break;
        console.beep();
    }
    console.move_cursor(20, 28);
    console.write_text("Press S to stop printout.");
    arm_trap(program, instruction_trap());
    const CopyEnd first =
        copy_document(program, instruction_document, location_open_instructions, location_read_instructions);
    close_all_files(program);
    if (first == CopyEnd::finished)
        copy_document(program, catalog_document, location_open_catalog, location_read_catalog);
    close_all_files(program);
    return Step::restart_program;
}

Step printer_trouble_screen(Program& program) {
    screen::Console& console = program.console;
    arm_trap(program, general_trap());
    console.clear_screen();
    console.beep();
    for (const char* line : {"Something is preventing printout.  Either your printer is not",
                             "ready, or you have an incomplete or damaged copy of the program.",
                             "Please call our technical support line for help.", "", "Press ENTER to continue."}) {
        console.write_text(line);
        console.end_line();
    }
    console.read_key();  // any key continues, not only ENTER
    return Step::restart_program;
}

}  // namespace shell
