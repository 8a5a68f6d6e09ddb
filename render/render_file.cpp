#include "render/render_file.h"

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
    std::vector<char> chunk(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            const int number = platform::error_from_errno(errno);
            ::close(fd);
            platform::fail(number, location::read_printout);
        }
        if (got == 0) break;
        printer.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    }
    ::close(fd);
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
    std::error_code ignored;
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
}


}  // namespace

void render_pdf_file(const std::string& prn_path, const std::string& pdf_path) {
    check_readable(prn_path);
    PdfPages pdf(pdf_path, std::filesystem::path(prn_path).filename().string());
    try {
        PrinterModel printer([&pdf](const Page& page) { pdf.add_page(page); });
        print_file(prn_path, printer);
        pdf.finish();
    } catch (const platform::Failure&) {
        remove_unfinished(pdf_path);
        throw;
    }
}

int render_text(const std::string& prn_path, std::FILE* out) {
    bool failed = false;
    PrinterModel printer([&](const Page& page) {
        std::string text = page.number > 1 ? "\f" : "";
        text += page_text(page);
        if (!failed && std::fwrite(text.data(), 1, text.size(), out) != text.size()) failed = true;
    });
    print_file(prn_path, printer);
    if (failed || std::fflush(out) != 0) platform::fail(platform::error_from_errno(errno), location::write_output);
    return printer.pages_handed_on();
}

void render_text_file(const std::string& prn_path, const std::string& txt_path) {
    check_readable(prn_path);
    std::FILE* out = std::fopen(txt_path.c_str(), "wb");
    if (out == nullptr) platform::fail(platform::error_from_errno(errno), location::write_output);
    try {
        render_text(prn_path, out);
    } catch (const platform::Failure&) {
        std::fclose(out);
        remove_unfinished(txt_path);
        throw;
    }
    if (std::fclose(out) != 0) {
        const int number = platform::error_from_errno(errno);
        remove_unfinished(txt_path);
        platform::fail(number, location::write_output);
    }
}

}  // namespace render
