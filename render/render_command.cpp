/*
 * Turns the arguments of the render command into one rendering and an exit status. The printout is
 * read in chunks into a PrinterModel, whose callback passes each completed page to PdfPages or to
 * the text writer. The input is opened once as a test before the output is created, then again for
 * the reading itself. Failures travel as platform::Failure to render_command, where the location
 * picks the message and the status: 2 for bad arguments or an unreadable printout, 1 for a missing
 * font or a failed output.
 */
#include "render/render_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "render/page_text.h"
#include "render/pdf_pages.h"
#include "render/printer_model.h"

namespace render {
namespace {

// Feeds the whole file to the printer in chunks; the printer hands on each
// page as it completes.
void print_file(const std::string& prn_path, PrinterModel& printer) {
    const int fd = ::open(prn_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) platform::fail(platform::error_from_errno(errno), location::read_printout);
    // Chunks of 65536 bytes may split a line anywhere: the printer keeps its line, carriage
    // position and pitch from one feed to the next.
    std::vector<char> chunk(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0) {
            // A signal arrived before any byte was read, so trying again loses nothing.
            if (errno == EINTR) continue;
            // Taken before close, which may overwrite errno.
            const int number = platform::error_from_errno(errno);
            ::close(fd);
            platform::fail(number, location::read_printout);
        }
        if (got == 0) break;
        printer.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    }
    ::close(fd);
    // Hands on a last page that no form feed ended; an empty file still gives one blank page.
    printer.finish();
}

// Opening the input before the output, so a missing input leaves any
// existing output file untouched.
void check_readable(const std::string& prn_path) {
    const int fd = ::open(prn_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) platform::fail(platform::error_from_errno(errno), location::read_printout);
    ::close(fd);
}

// Only a regular file is removed: the output may be a device or a pipe.
void remove_unfinished(const std::string& path) {
    // With an error code these calls report instead of throwing, so a failed removal cannot
    // replace the failure being rethrown.
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
}

void print_usage(std::FILE* out) {
    std::fputs(
        "usage: quorvel render FILE.PRN -o OUT.pdf\n"
        "       quorvel render FILE.PRN --text [-o OUT.txt]   (text to standard output without -o)\n"
        "Lays out a printer byte stream as an Epson- or IBM-compatible dot-matrix printer prints it:\n"
        "8.5 x 11 inch pages of 66 lines, 10 characters per inch, 17.1 when condensed.\n",
        out);
}

}  // namespace

void render_pdf_file(const std::string& prn_path, const std::string& pdf_path) {
    check_readable(prn_path);
    PdfPages pdf(pdf_path, std::filesystem::path(prn_path).filename().string());
    try {
        PrinterModel printer([&pdf](const Page& page) { pdf.add_page(page); });
        print_file(prn_path, printer);
        // Must follow print_file, which hands on the last page: the font written here holds only
        // the characters printed on the pages added so far.
        pdf.finish();
    } catch (const platform::Failure&) {
        remove_unfinished(pdf_path);
        throw;
    }
}

// Returns the number of pages. A form feed goes before each page but the first, so three pages
// have two between them and none at the end. The stream is flushed but left open for the caller.
int render_text(const std::string& prn_path, std::FILE* out) {
    bool failed = false;
    PrinterModel printer([&](const Page& page) {
        std::string text = page.number > 1 ? "\f" : "";
        text += page_text(page);
        // After a short write the remaining pages are still laid out but no longer written; the
        // failure is raised once the input is used up.
        if (!failed && std::fwrite(text.data(), 1, text.size(), out) != text.size()) failed = true;
    });
    print_file(prn_path, printer);
    // Buffered text may reach the file only at this flush, so a full disk can first show here.
    if (failed || std::fflush(out) != 0) platform::fail(platform::error_from_errno(errno), location::write_output);
    return printer.pages_handed_on();
}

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
            // A second -o, or one with nothing after it, falls through to the unexpected argument
            // branch, as does a second input name.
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
            render_pdf_file(input, output);
        } else if (output.empty()) {
            render_text(input, stdout);
        } else {
            // Must come before fopen, whose "wb" mode empties an existing file.
            check_readable(input);
            std::FILE* out = std::fopen(output.c_str(), "wb");
            if (out == nullptr) platform::fail(platform::error_from_errno(errno), location::write_output);
            try {
                render_text(input, out);
            } catch (const platform::Failure&) {
                std::fclose(out);
                remove_unfinished(output);
                throw;
            }
            // Closing can still report a write error. The stream is gone even then, so it must not
            // be closed again.
            if (std::fclose(out) != 0) {
                const int number = platform::error_from_errno(errno);
                remove_unfinished(output);
                platform::fail(number, location::write_output);
            }
        }
    } catch (const platform::Failure& failure) {
        const char* reason = platform::error_name(failure.error_number);
        switch (failure.error_location) {
        case location::read_printout:
            std::fprintf(stderr, "quorvel render: cannot read %s: %s\n", input.c_str(), reason);
            return 2;
        case location::find_font:
            std::fprintf(stderr, "quorvel render: the font %s is not installed (Debian package fonts-dejavu-core)\n",
                         printout_font_family);
            return 1;
        // Any location not named above is reported as an output failure, so a new kind of failure
        // needs its own case.
        default:
            std::fprintf(stderr, "quorvel render: cannot write %s: %s\n",
                         output.empty() ? "standard output" : output.c_str(), reason);
            return 1;
        }
    }
    return 0;
}

}  // namespace render
