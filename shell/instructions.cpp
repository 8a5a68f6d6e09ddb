#include "shell/instructions.h"

#include <cstddef>
#include <string>

#include "engine/text_source.h"
#include "platform/directory.h"
#include "platform/installed_files.h"  // readable_file

namespace shell {

namespace {

// Error locations of the instruction printing.
constexpr int location_open_instructions = 710;
constexpr int location_read_instructions = 711;
constexpr int location_open_catalog = 720;
constexpr int location_read_catalog = 721;

// A line of a document goes to the printer in pieces of at most this many
// bytes, so no line is ever held whole, however long.
constexpr std::size_t line_piece_bytes = 1 << 16;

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

// Sends the next line of the document and its line end (CR LF, LF or a lone
// CR, consumed); the same bytes as print_line of the whole line.
void print_document_line(engine::PrinterChannel& printer, engine::TextSource& text) {
    std::string piece;
    for (int c; (c = text.next()) >= 0;) {
        if (c == '\n') break;
        if (c == '\r') {
            if (text.peek() == '\n') text.next();
            break;
        }
        piece.push_back(static_cast<char>(c));
        if (piece.size() == line_piece_bytes) {
            printer.print_text(piece);
            piece.clear();
        }
    }
    printer.print_line(piece);
}

// Copies the document to the printer, looking for S before every line and once
// more before the end of the document is noticed. Other keys are swallowed.
// A document in UTF-8 is converted to code page 437 as it is read.
CopyEnd copy_document(Program& program, std::string_view name, int open_location, int read_location) {
    const std::string file_name(name);
    program.document.open(document_path(program, file_name, open_location), open_location);
    engine::TextSource text{program.document, false, {}, read_location};
    for (;;) {
        const std::string key = program.console.poll_key();
        if (key == "S" || key == "s") return CopyEnd::stopped;
        if (text.peek() < 0) return CopyEnd::finished;
        print_document_line(program.printer, text);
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
    // Both documents are one printout: a spooler reading the printer gets them as one job.
    program.printer.begin_printout();
    const CopyEnd first =
        copy_document(program, instruction_document, location_open_instructions, location_read_instructions);
    close_all_files(program);
    if (first == CopyEnd::finished)
        copy_document(program, catalog_document, location_open_catalog, location_read_catalog);
    close_all_files(program);
    program.printer.end_printout();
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
