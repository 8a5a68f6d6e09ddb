#include "render/render_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "render/page_text.h"
#include "render/printer_model.h"

namespace render {

RenderFailure::RenderFailure(int errno_value, int location)
    : platform::Failure(errno_value != 0 ? platform::error_from_errno(errno_value) : platform::error::device_io_error,
                        location),
      system_error(errno_value) {}

namespace {

bool is_standard_stream(const std::string& path) { return path == "-"; }

// Not an errno value: the input is neither a file nor a pipe.
constexpr int not_a_printout = -1;

// Opens without waiting for a writer, so a FIFO nobody writes to reads as
// empty instead of blocking in open. A named input is a file or a pipe: a
// directory or a device (which may never end) is refused here, before the
// output is touched. Standard input may also be a terminal.
int open_input(const std::string& path) {
    const bool standard = is_standard_stream(path);
    const int fd = standard ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw RenderFailure(errno, location::open_printout);
    struct stat info {};
    int refused = ::fstat(fd, &info) != 0 ? errno : 0;
    if (refused == 0 && S_ISDIR(info.st_mode)) refused = EISDIR;
    else if (refused == 0 && !standard && !S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) refused = not_a_printout;
    if (refused != 0) {
        if (!standard) ::close(fd);
        throw RenderFailure(refused == not_a_printout ? 0 : refused, location::read_printout);
    }
    if (!standard) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The open files of one rendering. The output is opened without emptying it,
// compared with the input, and only then emptied, so a printout is never
// written over itself, whatever name or link reaches it. A FIFO that nobody
// reads is refused at once instead of blocking in open.
class Files {
public:
    Files(const std::string& input_path, const std::string& output_path)
        : output_path_(output_path), input_(open_input(input_path)) {
        try {
            open_output();
        } catch (const RenderFailure&) {
            close_input();
            throw;
        }
    }
    ~Files() {
        close_input();
        if (output_ != nullptr && output_ != stdout) std::fclose(output_);
    }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    int input() const { return input_; }
    std::FILE* output() const { return output_; }

    // Closes (or, for standard output, flushes) the output, reporting what that found.
    void close_output() {
        std::FILE* file = output_;
        output_ = nullptr;
        if ((file == stdout ? std::fflush(file) : std::fclose(file)) != 0)
            throw RenderFailure(errno, location::write_output);
    }

    // After a failure: only a regular file is removed, as the output may be a
    // device or a pipe.
    void remove_unfinished() {
        if (output_ != nullptr && output_ != stdout) std::fclose(output_);
        output_ = nullptr;
        if (is_standard_stream(output_path_)) return;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(output_path_, ignored)) std::filesystem::remove(output_path_, ignored);
    }

private:
    void open_output() {
        const bool standard = is_standard_stream(output_path_);
        const int fd =
            standard ? STDOUT_FILENO : ::open(output_path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0) throw RenderFailure(errno, location::open_output);
        const auto fail = [&](int reason, int location) {
            if (!standard) ::close(fd);
            throw RenderFailure(reason, location);
        };
        struct stat in {}, out {};
        if (::fstat(input_, &in) != 0 || ::fstat(fd, &out) != 0) fail(errno, location::open_output);
        // The same terminal may be both; anything else that is both is the input itself.
        if (in.st_dev == out.st_dev && in.st_ino == out.st_ino && !S_ISCHR(out.st_mode)) fail(0, location::same_file);
        if (standard) {
            output_ = stdout;
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (S_ISREG(out.st_mode) && ::ftruncate(fd, 0) != 0) fail(errno, location::open_output);
        output_ = ::fdopen(fd, "wb");
        if (output_ == nullptr) fail(errno, location::open_output);
    }
    void close_input() {
        if (input_ != STDIN_FILENO && input_ >= 0) ::close(input_);
        input_ = -1;
    }

    std::string output_path_;
    int input_ = -1;
    std::FILE* output_ = nullptr;
};

// Feeds the whole input to the printer in chunks; the printer hands on each
// page as it completes.
void print_input(int fd, PrinterModel& printer) {
    std::vector<char> chunk(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            throw RenderFailure(errno, location::read_printout);
        }
        if (got == 0) break;
        printer.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    }
    printer.finish();
}

std::string title_of(const std::string& prn_path) {
    return is_standard_stream(prn_path) ? "standard input" : std::filesystem::path(prn_path).filename().string();
}

}  // namespace

void render_pdf_stream(int input_fd, std::FILE* out, const std::string& title, const PdfLayout& layout) {
    PdfPages pdf(out, title, layout);
    PrinterModel printer([&pdf](const Page& page) { pdf.add_page(page); });
    print_input(input_fd, printer);
    pdf.finish();
}

void render_pdf_file(const std::string& prn_path, const std::string& pdf_path, const PdfLayout& layout) {
    Files files(prn_path, pdf_path);
    try {
        render_pdf_stream(files.input(), files.output(), title_of(prn_path), layout);
        files.close_output();
    } catch (const platform::Failure&) {
        files.remove_unfinished();
        throw;
    }
}

int render_text_file(const std::string& prn_path, const std::string& txt_path) {
    Files files(prn_path, txt_path);
    try {
        std::FILE* out = files.output();
        int write_errno = 0;
        PrinterModel printer([&](const Page& page) {
            std::string text = page.number > 1 ? "\f" : "";
            text += page_text(page);
            if (write_errno == 0 && std::fwrite(text.data(), 1, text.size(), out) != text.size())
                write_errno = errno != 0 ? errno : EIO;
        });
        print_input(files.input(), printer);
        if (write_errno != 0) throw RenderFailure(write_errno, location::write_output);
        files.close_output();
        return printer.pages_handed_on();
    } catch (const platform::Failure&) {
        files.remove_unfinished();
        throw;
    }
}

}  // namespace render
