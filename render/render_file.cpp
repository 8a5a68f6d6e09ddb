#include "render/render_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/output_file.h"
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

std::string title_of(const std::string& prn_path) {
    return is_standard_stream(prn_path) ? "standard input" : std::filesystem::path(prn_path).filename().string();
}

// The open files of one rendering. The output is compared with the input
// before anything is written, so a printout is never written over itself,
// whatever name or link reaches it; nor is any ledger file of the current
// directory. A named regular output is written to a new file and renamed over
// the old one only when the rendering is whole, so a failed rendering leaves
// what was there; a device or a FIFO is written in place, and a FIFO that
// nobody reads is refused at once instead of blocking in open.
class Files {
public:
    Files(const std::string& input_path, const std::string& output_path)
        : input_path_(input_path), output_path_(output_path), input_(open_input(input_path)) {
        try {
            open_output();
        } catch (...) {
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

    // Closes (or, for standard output, flushes) the output, reporting what
    // that found, and puts a new file in place.
    void close_output() {
        std::FILE* file = output_;
        output_ = nullptr;
        if ((file == stdout ? std::fflush(file) : std::fclose(file)) != 0)
            throw RenderFailure(errno, location::write_output);
        if (named_) named_->commit();
    }

    // After a failure: the new file is taken away; the old one, a device or a
    // pipe stays as it was.
    void remove_unfinished() {
        if (output_ != nullptr && output_ != stdout) std::fclose(output_);
        output_ = nullptr;
        named_.reset();
    }

private:
    void open_output() {
        struct stat in {}, out {};
        if (::fstat(input_, &in) != 0) throw RenderFailure(errno, location::open_output);
        const bool standard = is_standard_stream(output_path_);
        const bool exists = standard ? ::fstat(STDOUT_FILENO, &out) == 0 : ::stat(output_path_.c_str(), &out) == 0;
        // The same terminal may be both; anything else that is both is the input itself.
        if (exists && in.st_dev == out.st_dev && in.st_ino == out.st_ino && !S_ISCHR(out.st_mode))
            throw RenderFailure(0, location::same_file);
        std::vector<platform::ProtectedFile> read;
        platform::protect_ledgers(read);
        if (standard) {
            if (const auto problem = platform::standard_streams_problem(read))
                throw platform::OutputRefusal(platform::error::permission_denied, location::open_output,
                                              "standard output", *problem);
            output_ = stdout;
            return;
        }
        if (S_ISREG(in.st_mode))
            read.push_back({input_path_,
                            {static_cast<std::uint64_t>(in.st_dev), static_cast<std::uint64_t>(in.st_ino)}});
        named_.emplace(output_path_, read, location::open_output, platform::OutputFile::Kind::file_or_device);
        const int fd = ::dup(named_->descriptor());
        if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        output_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        if (output_ == nullptr) {
            const int saved = errno;
            if (fd >= 0) ::close(fd);
            throw RenderFailure(saved, location::open_output);
        }
    }
    void close_input() {
        if (input_ != STDIN_FILENO && input_ >= 0) ::close(input_);
        input_ = -1;
    }

    std::string input_path_;
    std::string output_path_;
    int input_ = -1;
    std::optional<platform::OutputFile> named_;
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
