// quorvel render: a printer byte stream laid out as the dot-matrix printer
// would print it, as PDF or as UTF-8 text.
#include "commands/render_program.h"

#include <stdio_ext.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "commands/options.h"
#include "platform/output_file.h"
#include "render/pdf_pages.h"
#include "render/render_file.h"

namespace commands {
namespace {

constexpr int exit_done = 0;
constexpr int exit_output_failed = 1;
constexpr int exit_usage = 2;

// The parser and the help text both read these rows. A new row also needs a branch of its own in
// render_program, whose loop takes an option it does not test by name for --paper.
constexpr Option render_options[] = {
    {'o', "output", "OUT", "the PDF or text file; - is standard output (the text's\ndefault)"},
    {0, "text", "", "UTF-8 text, a form feed between pages, instead of PDF"},
    {0, "paper", "letter|a4", "the PDF's paper, letter unless given; on A4 the 66 lines\nand the 8-inch line are centred"},
    {0, "fit", "", "shrinks each sheet into the 1/4 inch margin that a laser\nprinter cannot print"},
    {'h', "help", "", "this text"},
};

std::string usage_text() {
    return "usage: quorvel render [--paper letter|a4] [--fit] FILE.PRN -o OUT.pdf\n"
           "       quorvel render --text FILE.PRN [-o OUT.txt]\n"
           "Lays out a printer byte stream as an Epson- or IBM-compatible dot-matrix\n"
           "printer prints it: 8.5 x 11 inch sheets of 66 lines, 10 characters per inch,\n"
           "17.1 when condensed.\n" +
           options_help(render_options) +
           "FILE.PRN - reads standard input; -- ends the options.\n"
           "Exit status: 0 done; 1 the output cannot be written; 2 usage error, an input\n"
           "that cannot be read, or an output that is the input itself or a book.\n";
}

// Puts "render" in front of each message and returns 2, so render_program can return the call
// itself. The qualified name reaches the shared function with two parameters, which this one hides
// here.
int usage_error(const std::string& message) { return commands::usage_error("render", message); }

// Names a path for a message: "-" becomes the words in `standard`, another path stays as it is.
std::string shown(const std::string& path, const char* standard) { return path == "-" ? standard : path; }

}  // namespace

int render_program(int argc, char** argv) {
    CommandLine line;
    if (std::string problem = parse_command_line(render_options, argc, argv, line); !problem.empty())
        return usage_error(problem);
    std::string output = "-";  // standard output unless -o names a file
    // Kept apart from `output`, because "-o -" leaves that at "-" and is still a choice: it allows
    // a PDF on standard output, which is refused when no -o is given.
    bool have_output = false;
    bool text = false;
    // The layout alone cannot tell "--paper letter" from no --paper, and with --text the first is
    // an error.
    bool paper_given = false;
    render::PdfLayout layout;
    for (const GivenOption& given : line.options) {
        // Options are taken in order, so the first that settles matters wins: "--help --paper b5"
        // shows the help, "--paper b5 --help" is a usage error. A word that parse_command_line
        // rejects comes before both.
        if (given.is("help")) {
            std::fputs(usage_text().c_str(), stdout);
            return exit_done;
        }
        if (given.is("output")) {
            // A second -o is refused even when it names the same file, whereas a repeated --paper
            // is allowed and the last one counts.
            if (have_output) return usage_error("more than one output given");
            output = given.value;
            have_output = true;
        } else if (given.is("text")) {
            text = true;
        } else if (given.is("fit")) {
            layout.fit = true;
        } else if (given.value == "letter") {
            layout.paper = render::Paper::letter;
            paper_given = true;
        } else if (given.value == "a4" || given.value == "A4") {
            layout.paper = render::Paper::a4;
            paper_given = true;
        } else {
            // Only --paper can come this far, since the other rows of the table are tested above;
            // that is why the message may name it.
            return usage_error("--paper is letter or a4, not '" + given.value + "'");
        }
    }
    if (line.arguments.empty()) return usage_error("no printout file given");
    if (line.arguments.size() > 1) return usage_error("unexpected argument '" + line.arguments[1] + "'");
    const std::string input = line.arguments.front();
    // Text may go to standard output unasked, but a PDF is binary data and has to be sent there
    // with "-o -".
    if (!text && !have_output) return usage_error("give -o OUT.pdf, or --text");
    if (text && (paper_given || layout.fit)) return usage_error("--paper and --fit are for the PDF, not --text");

    // The books are checked against standard output where it is opened; a
    // closed stream is refused before anything is read.
    const platform::StandardStreamUse use{.reads = input == "-" ? "the printout" : nullptr,
                                          .writes = output == "-" ? (text ? "the text" : "the PDF") : nullptr};
    // Comes after the checks of the command line and before the printout is opened, so a refusal
    // leaves input and output untouched.
    if (const auto problem = platform::standard_streams_problem({}, use)) {
        std::fprintf(stderr, "quorvel render: %s; nothing was done\n", problem->c_str());
        return exit_usage;
    }
    try {
        if (text) render::render_text_file(input, output);
        else render::render_pdf_file(input, output, layout);
    } catch (const render::RenderFailure& failure) {
        const std::string in = shown(input, "standard input");
        const std::string out = shown(output, "standard output");
        // A system error of 0 means that no system call gave a reason, and strerror would then
        // word it as success. The place of the failure supplies the words instead.
        const char* reason = failure.system_error != 0 ? std::strerror(failure.system_error)
                             : failure.error_location == render::location::read_printout
                                 ? "not a file or a pipe"
                                 : "input/output error";
        // The place also decides the status: a printout that cannot be opened or read, or that is
        // the output itself, gives 2; a font or an output that fails gives 1. The usage text
        // promises the same for input and output, so a new place needs a choice here, or it is
        // told as a failed write with status 1.
        switch (failure.error_location) {
        case render::location::open_printout:
            std::fprintf(stderr, "quorvel render: cannot open %s: %s\n", in.c_str(), reason);
            return exit_usage;
        case render::location::read_printout:
            std::fprintf(stderr, "quorvel render: cannot read %s: %s\n", in.c_str(), reason);
            return exit_usage;
        case render::location::same_file:
            std::fprintf(stderr, "quorvel render: cannot write %s: it is the printout %s itself; nothing was written\n",
                         out.c_str(), in.c_str());
            return exit_usage;
        case render::location::find_font:
            std::fprintf(stderr, "quorvel render: the font %s is not installed (Debian package fonts-dejavu-core)\n",
                         render::printout_font_family);
            return exit_output_failed;
        case render::location::read_font:
            // A font can also be found unusable without a system error; the failure then brings
            // its own reason, which says more than the general words above.
            std::fprintf(stderr, "quorvel render: cannot read the font %s: %s\n", failure.file.c_str(),
                         failure.system_error != 0 ? reason : failure.reason.c_str());
            return exit_output_failed;
        case render::location::open_output:
            std::fprintf(stderr, "quorvel render: cannot open %s: %s\n", out.c_str(), reason);
            return exit_output_failed;
        default:
            std::fprintf(stderr, "quorvel render: cannot write %s: %s\n", out.c_str(), reason);
            // Told once: what standard output still holds is dropped.
            if (output == "-") {
                // Bytes still in the buffer would be tried again when the stream is flushed at
                // exit. With them gone and the error mark cleared, a later look at the stream does
                // not report the same failure a second time.
                __fpurge(stdout);
                std::clearerr(stdout);
            }
            return exit_output_failed;
        }
    } catch (const platform::Failure& failure) {
        // The output refused (a ledger, a link to nothing) or not put in place.
        const std::string why = failure.system_error != 0 ? std::strerror(failure.system_error) : failure.reason;
        // The failure names its own operation and file, which fill the sentence "cannot OPERATION
        // FILE: REASON".
        std::fprintf(stderr, "quorvel render: cannot %s %s: %s\n", failure.operation.c_str(), failure.file.c_str(),
                     why.c_str());
        // A refused output is the user's choice to change, so it is a usage error, 2; another
        // failure to put the output in place is 1. The cast can tell them apart because the
        // failure is caught by reference, which keeps its full type.
        return dynamic_cast<const platform::OutputRefusal*>(&failure) != nullptr ? exit_usage : exit_output_failed;
    } catch (const std::bad_alloc&) {
        // A fixed text, written without building a string, since there may be no memory left to
        // build one.
        std::fputs("quorvel render: out of memory\n", stderr);
        return exit_output_failed;
    }
    return exit_done;
}

}  // namespace commands
