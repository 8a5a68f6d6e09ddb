// quorvel render: a printer byte stream laid out as the dot-matrix printer
// would print it, as PDF or as UTF-8 text.
#include "commands/render_program.h"

#include <getopt.h>

#include <stdio_ext.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/output_file.h"
#include "render/pdf_pages.h"
#include "render/render_file.h"

namespace commands {
namespace {

constexpr int exit_done = 0;
constexpr int exit_output_failed = 1;
constexpr int exit_usage = 2;

void print_usage(std::FILE* out) {
    std::fputs(
        "usage: quorvel render [--paper letter|a4] [--fit] FILE.PRN -o OUT.pdf\n"
        "       quorvel render --text FILE.PRN [-o OUT.txt]\n"
        "Lays out a printer byte stream as an Epson- or IBM-compatible dot-matrix\n"
        "printer prints it: 8.5 x 11 inch sheets of 66 lines, 10 characters per inch,\n"
        "17.1 when condensed.\n"
        "  -o, --output OUT   the PDF or text file; - is standard output (the text's\n"
        "                     default)\n"
        "  --text             UTF-8 text, a form feed between pages, instead of PDF\n"
        "  --paper letter|a4  the PDF's paper, letter unless given; on A4 the 66 lines\n"
        "                     and the 8-inch line are centred\n"
        "  --fit              shrinks each sheet into the 1/4 inch margin that a laser\n"
        "                     printer cannot print\n"
        "  -h, --help         this text\n"
        "FILE.PRN - reads standard input; -- ends the options.\n"
        "Exit status: 0 done; 1 the output cannot be written; 2 usage error, an input\n"
        "that cannot be read, or an output that is the input itself or a book.\n",
        out);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "quorvel render: %s\n", message.c_str());
    print_usage(stderr);
    return exit_usage;
}

std::string shown(const std::string& path, const char* standard) { return path == "-" ? standard : path; }

}  // namespace

int render_program(int argc, char** argv) {
    enum : int { option_text = 256, option_paper, option_fit };
    const option long_options[] = {
        {"output", required_argument, nullptr, 'o'},  {"text", no_argument, nullptr, option_text},
        {"paper", required_argument, nullptr, option_paper}, {"fit", no_argument, nullptr, option_fit},
        {"help", no_argument, nullptr, 'h'},           {nullptr, 0, nullptr, 0},
    };
    std::string output = "-";  // standard output unless -o names a file
    bool have_output = false;
    bool text = false;
    bool paper_given = false;
    render::PdfLayout layout;
    opterr = 0;
    optind = 0;  // a fresh scan, also when called more than once in one process
    for (int option; (option = getopt_long(argc, argv, ":o:h", long_options, nullptr)) != -1;) {
        switch (option) {
        case 'h': print_usage(stdout); return exit_done;
        case 'o':
            if (have_output) return usage_error("more than one output given");
            output = optarg;
            have_output = true;
            break;
        case option_text: text = true; break;
        case option_fit: layout.fit = true; break;
        case option_paper:
            if (std::strcmp(optarg, "letter") == 0) layout.paper = render::Paper::letter;
            else if (std::strcmp(optarg, "a4") == 0 || std::strcmp(optarg, "A4") == 0) layout.paper = render::Paper::a4;
            else return usage_error(std::string("--paper is letter or a4, not '") + optarg + "'");
            paper_given = true;
            break;
        case ':': return usage_error("option '" + std::string(argv[optind - 1]) + "' needs a value");
        default:
            return usage_error("unknown option '" +
                               (optopt != 0 ? std::string{'-', static_cast<char>(optopt)} : std::string(argv[optind - 1])) +
                               "'");
        }
    }
    if (optind == argc) return usage_error("no printout file given");
    if (argc - optind > 1) return usage_error(std::string("unexpected argument '") + argv[optind + 1] + "'");
    const std::string input = argv[optind];
    if (!text && !have_output) return usage_error("give -o OUT.pdf, or --text");
    if (text && (paper_given || layout.fit)) return usage_error("--paper and --fit are for the PDF, not --text");
    if (output.empty() && have_output) return usage_error("-o needs a file name");

    try {
        if (text) render::render_text_file(input, output);
        else render::render_pdf_file(input, output, layout);
    } catch (const render::RenderFailure& failure) {
        const std::string in = shown(input, "standard input");
        const std::string out = shown(output, "standard output");
        const char* reason = failure.system_error != 0 ? std::strerror(failure.system_error)
                             : failure.error_location == render::location::read_printout
                                 ? "not a file or a pipe"
                                 : "input/output error";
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
                __fpurge(stdout);
                std::clearerr(stdout);
            }
            return exit_output_failed;
        }
    } catch (const platform::Failure& failure) {
        // The output refused (a ledger, a link to nothing) or not put in place.
        const std::string why = failure.system_error != 0 ? std::strerror(failure.system_error) : failure.reason;
        std::fprintf(stderr, "quorvel render: cannot %s %s: %s\n", failure.operation.c_str(), failure.file.c_str(),
                     why.c_str());
        return dynamic_cast<const platform::OutputRefusal*>(&failure) != nullptr ? exit_usage : exit_output_failed;
    } catch (const std::bad_alloc&) {
        std::fputs("quorvel render: out of memory\n", stderr);
        return exit_output_failed;
    }
    return exit_done;
}

}  // namespace commands
