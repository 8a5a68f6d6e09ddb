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

// Opens without waiting for a writer, so a FIFO nobody writes to reads as
// empty instead of blocking in open. A directory is refused here, before the
// output is touched.
int open_input(const std::string& path) {
    const int fd = is_standard_stream(path) ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw RenderFailure(errno, location::open_printout);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int reason = S_ISDIR(info.st_mode) ? EISDIR : errno;
        if (fd != STDIN_FILENO) ::close(fd);
        throw RenderFailure(reason, location::read_printout);
    }
    if (fd != STDIN_FILENO) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The open files of one rendering. The output is opened without emptying it,
// compared with the input, and only then emptied, so a printout is never
// written over itself, whatever name or link reaches it. A FIFO that nobody
// reads is refused at once instead of blocking in open.
class Files {
public:
    Files(const std::string& input_path, const std::string& output_path)
        : input_path_(input_path), output_path_(output_path), input_(open_input(input_path)) {
        if (is_standard_stream(output_path)) {
            output_ = STDOUT_FILENO;
        } else {
            output_ = ::open(output_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
            if (output_ < 0) {
                const int reason = errno;
                close_input();
                throw RenderFailure(reason, location::open_output);
            }
        }
        struct stat in {}, out {};
        if (::fstat(input_, &in) == 0 && ::fstat(output_, &out) == 0 && in.st_dev == out.st_dev &&
            in.st_ino == out.st_ino && !S_ISCHR(out.st_mode)) {
            close_all();
            throw RenderFailure(0, location::same_file);
        }
        if (output_ != STDOUT_FILENO) {
            ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) & ~O_NONBLOCK);
            if (S_ISREG(out.st_mode) && ::ftruncate(output_, 0) != 0) {
                const int reason = errno;
                close_all();
                throw RenderFailure(reason, location::open_output);
            }
            file_ = ::fdopen(output_, "wb");
        } else {
            file_ = stdout;
        }
        if (file_ == nullptr) {
            const int reason = errno;
            close_all();
            throw RenderFailure(reason, location::open_output);
        }
    }
    ~Files() { close_all(); }
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    int input() const { return input_; }
    std::FILE* output() const { return file_; }

    // Closes the output, reporting what the close found; the input stays open.
    void close_output() {
        std::FILE* file = file_;
        file_ = nullptr;
        output_ = -1;
        const bool ok = file == stdout ? std::fflush(file) == 0 : std::fclose(file) == 0;
        if (!ok) throw RenderFailure(errno, location::write_output);
    }

    // After a failure: only a regular file is removed, as the output may be a
    // device or a pipe.
    void remove_unfinished() {
        close_all();
        if (is_standard_stream(output_path_)) return;
        std::error_code ignored;
        if (std::filesystem::is_regular_file(output_path_, ignored)) std::filesystem::remove(output_path_, ignored);
    }

private:
    void close_input() {
        if (input_ > STDERR_FILENO) ::close(input_);
        input_ = -1;
    }
    void close_all() {
        close_input();
        if (file_ != nullptr && file_ != stdout) std::fclose(file_);
        else if (file_ == nullptr && output_ > STDERR_FILENO) ::close(output_);
        if (file_ == stdout) std::fflush(stdout);
        file_ = nullptr;
        output_ = -1;
    }

    std::string input_path_;
    std::string output_path_;
    int input_ = -1;
    int output_ = -1;
    std::FILE* file_ = nullptr;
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

void render_pdf_file(const std::string& prn_path, const std::string& pdf_path, const PdfLayout& layout) {
    Files files(prn_path, pdf_path);
    try {
        PdfPages pdf(files.output(), title_of(prn_path), layout);
        PrinterModel printer([&pdf](const Page& page) { pdf.add_page(page); });
        print_input(files.input(), printer);
        pdf.finish();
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
