// quorvel render: a printer byte stream laid out as the dot-matrix printer
// would print it, as PDF or as UTF-8 text.
#include "commands/render.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "render/pdf_pages.h"
#include "render/render_file.h"

namespace commands {
namespace {

void print_usage(std::FILE* out) {
    std::fputs(
        "usage: quorvel render FILE.PRN -o OUT.pdf\n"
        "       quorvel render FILE.PRN --text [-o OUT.txt]   (text to standard output without -o)\n"
        "Lays out a printer byte stream as an Epson- or IBM-compatible dot-matrix printer prints it:\n"
        "8.5 x 11 inch pages of 66 lines, 10 characters per inch, 17.1 when condensed.\n",
        out);
}

}  // namespace

int render_command(int argc, char** argv) {
    std::string input;
    std::string output;
    bool text = false;
    bool usage_error = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            print_usage(stdout);
            return 0;
        }
        if (arg == "--text") {
            text = true;
        } else if (arg == "-o" && i + 1 < argc && output.empty()) {
            output = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
            input = arg;
        } else {
            std::fprintf(stderr, "quorvel render: unexpected argument '%s'\n", argv[i]);
            usage_error = true;
            break;
        }
    }
    if (!usage_error && input.empty()) {
        std::fputs("quorvel render: no printout file given\n", stderr);
        usage_error = true;
    } else if (!usage_error && !text && output.empty()) {
        std::fputs("quorvel render: give -o OUT.pdf, or --text\n", stderr);
        usage_error = true;
    }
    if (usage_error) {
        print_usage(stderr);
        return 2;
    }

    try {
        if (!text) {
            render::render_pdf_file(input, output);
        } else if (output.empty()) {
            render::render_text(input, stdout);
        } else {
            render::render_text_file(input, output);
        }
    } catch (const platform::Failure& failure) {
        const char* reason = platform::error_name(failure.error_number);
        switch (failure.error_location) {
        case render::location::read_printout:
            std::fprintf(stderr, "quorvel render: cannot read %s: %s\n", input.c_str(), reason);
            return 2;
        case render::location::find_font:
            std::fprintf(stderr, "quorvel render: the font %s is not installed (Debian package fonts-dejavu-core)\n",
                         render::printout_font_family);
            return 1;
        default:
            std::fprintf(stderr, "quorvel render: cannot write %s: %s\n",
                         output.empty() ? "standard output" : output.c_str(), reason);
            return 1;
        }
    }
    return 0;
}

}  // namespace commands
