// quorvel-print: the queue is asked first, so that a queue that cannot print
// is reported while the printout is still being made; the bytes are held in
// an unlinked temporary file, so nothing is left behind however the program
// ends, and the job is made only once the whole printout is there.
#include "commands/print_program.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "commands/print_service.h"
#include "commands/queue_form.h"
#include "render/render_file.h"

namespace commands {
namespace {

namespace answer = platform::queue_answer;

constexpr int exit_sent = 0;
constexpr int exit_not_sent = 1;
constexpr int exit_usage = 2;
constexpr int exit_no_go_ahead = 3;
// The number is part of the agreement with the program that starts this one: the descriptor is
// inherited, not opened here, and the usage text names it too.
constexpr int go_ahead_fd = 3;

// The defaults stand for options not given: an empty queue is the default queue, and an empty
// paper leaves the choice to choose_paper.
struct Options {
    std::string queue;
    std::string title = "quorvel";
    platform::QueueForm form = platform::QueueForm::automatic;
    std::string paper;
    bool fit = false;
};

// The one line of answer. A message is kept to one line.
void say(const std::string& line) {
    std::string text = line;
    // Messages can carry the print service's own words, line breaks included, and a reader that
    // takes one line would lose the rest: "a\nb" goes out as "a b". The newline that ends the
    // answer is added after this loop, so it is the only one.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    text += '\n';
    (void)!::write(STDOUT_FILENO, text.data(), text.size());
}

// Returns the status that belongs to a "fail" answer, so a caller can answer and leave in one
// statement.
int failed(std::string_view kind, const std::string& message) {
    say("fail " + std::string(kind) + " " + message);
    return exit_not_sent;
}

// A temporary file that has no name, so it goes with the last descriptor.
int unlinked_temporary_file() {
    const char* folder = std::getenv("TMPDIR");
    // TMPDIR counts only as an absolute path; unset, empty or relative, it gives way to /tmp.
    std::string dir = folder != nullptr && *folder == '/' ? folder : "/tmp";
    // Not every file system supports O_TMPFILE, so a failure here is not final: a file with a name
    // is tried next, and its name removed at once.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = dir + "/quorvel-print-XXXXXX";
    // mkostemp writes the real name over the six X in the string's own buffer, so afterwards
    // `name` is the path to unlink.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

// No space, a used-up quota and the file size limit all count as full; another error, such as EIO,
// is broken. It throws, so callers go on without a check of their own.
[[noreturn]] void spool_failed(int errno_value) {
    const bool full = errno_value == ENOSPC || errno_value == EDQUOT || errno_value == EFBIG;
    throw ServiceFailure(full ? answer::full : answer::broken,
                         std::string("cannot hold the printout for the job: ") + std::strerror(errno_value));
}

// Copies standard input to its end into a temporary file, which is returned
// at its start.
int spool_standard_input() {
    const int fd = unlinked_temporary_file();
    if (fd < 0) spool_failed(errno);
    std::vector<char> chunk(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) spool_failed(errno);
        if (got == 0) break;
        // A write may take less than it was offered: of 65536 bytes read it may take 40000, and
        // the next turn then offers the other 25536.
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(fd, chunk.data() + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno == EINTR) continue;
            // A write of 0 bytes sets no errno, so EIO stands in for it; going round again could
            // loop for ever.
            if (written <= 0) spool_failed(written < 0 ? errno : EIO);
            done += written;
        }
    }
    // Writing left the file offset at the end. Without the rewind the reader of this descriptor
    // would find no bytes at all.
    if (::lseek(fd, 0, SEEK_SET) != 0) spool_failed(errno);
    return fd;
}

// True when the program that started this one says the printout is whole.
bool go_ahead() {
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(go_ahead_fd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        // Only the character '1' is a yes. The end of the descriptor without a byte, another byte
        // or a read error all mean no, so a starter that ends early does not get half a printout
        // sent.
        return got == 1 && byte == '1';
    }
}

// The printout laid out as quorvel render lays it out, in a temporary file.
int pdf_of(int printout_fd, const Options& options, const std::string& paper) {
    const int fd = unlinked_temporary_file();
    if (fd < 0) spool_failed(errno);
    // The stream gets a duplicate, because fclose closes the descriptor it was given and `fd` must
    // stay open for the caller. The two share one file offset.
    std::FILE* out = ::fdopen(::dup(fd), "wb");
    if (out == nullptr) spool_failed(errno);
    render::PdfLayout layout;
    layout.paper = paper == "a4" ? render::Paper::a4 : render::Paper::letter;
    layout.fit = options.fit;
    try {
        render::render_pdf_stream(printout_fd, out, options.title, layout);
    } catch (...) {
        // Closes the stream on the way out and passes the failure on to print_program, which turns
        // it into the answer.
        std::fclose(out);
        throw;
    }
    // The last buffered bytes are written only here, so a full disk may show first in this result.
    if (std::fclose(out) != 0) spool_failed(errno);
    // Must follow fclose, whose last write still moves the shared offset.
    if (::lseek(fd, 0, SEEK_SET) != 0) spool_failed(errno);
    return fd;
}

constexpr const char* usage_text =
    "usage: quorvel-print --queue NAME --title TITLE [--form auto|raw|pdf] [--paper letter|a4] [--fit]\n"
    "Sends one printout to a queue of the print service (CUPS) for quorvel, whose\n"
    "printer cups:QUEUE starts it; NAME empty is the default queue. The printer bytes\n"
    "come on standard input; they are sent, as they are or laid out as PDF, once\n"
    "descriptor 3 gives the byte 1. The answer is one line on standard output:\n"
    "\"job ID\" or \"fail KIND MESSAGE\".\n"
    "Exit status: 0 sent; 1 not sent (the answer says why); 2 usage; 3 no go-ahead.\n";

enum class Parsed { run, help, wrong };

Parsed parse(int argc, char** argv, Options& options) {
    // Values from 256 up lie above every character, so a long option cannot be mistaken for the
    // letter 'h'.
    enum : int { option_queue = 256, option_title, option_form, option_paper, option_fit };
    const option long_options[] = {
        {"queue", required_argument, nullptr, option_queue}, {"title", required_argument, nullptr, option_title},
        {"form", required_argument, nullptr, option_form},   {"paper", required_argument, nullptr, option_paper},
        {"fit", no_argument, nullptr, option_fit},           {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    // Silences getopt's own messages; a wrong command line is answered with the usage text
    // instead.
    opterr = 0;
    // In glibc, 0 makes getopt start a fresh scan, whatever an earlier one left behind.
    optind = 0;
    for (int option; (option = getopt_long(argc, argv, "h", long_options, nullptr)) != -1;) {
        // optarg is null for --fit and --help, and a std::string must not be made from a null
        // pointer.
        const std::string value = optarg != nullptr ? optarg : "";
        switch (option) {
        case 'h': return Parsed::help;
        case option_queue: options.queue = value; break;
        case option_title: options.title = value; break;
        case option_fit: options.fit = true; break;
        case option_form:
            if (value == "auto") options.form = platform::QueueForm::automatic;
            else if (value == "raw") options.form = platform::QueueForm::raw;
            else if (value == "pdf") options.form = platform::QueueForm::pdf;
            else return Parsed::wrong;
            break;
        case option_paper:
            // Checked here because pdf_of takes any name but "a4" as letter, so a misspelt paper
            // would pass unnoticed.
            if (value != "letter" && value != "a4") return Parsed::wrong;
            options.paper = value;
            break;
        default: return Parsed::wrong;
        }
    }
    // getopt_long moves words that are not options to the end, so one stray word leaves optind
    // below argc and the command line is wrong.
    return optind == argc ? Parsed::run : Parsed::wrong;
}

int print(const Options& options) {
    const QueueFacts facts = ask_queue(options.queue);
    if (const auto refusal = queue_refusal(facts)) return failed(refusal->kind, refusal->message);
    const platform::QueueForm form = choose_form(facts, options.form);
    // Standard input is read to its end before descriptor 3 is looked at. The other way round, a
    // starter that writes the printout first and decides afterwards would block on a full pipe
    // while this program waited for its byte.
    const int printout = spool_standard_input();
    // No line of answer is written in this case; the exit status alone tells it.
    if (!go_ahead()) return exit_no_go_ahead;
    std::string id;
    if (form == platform::QueueForm::raw) {
        // Uses the name that ask_queue found, not the option. send_job looks the queue up again on
        // a new connection, and an empty name could by then mean another default queue than the
        // one whose facts chose the form.
        id = send_job(facts.name, options.title, "application/vnd.cups-raw", printout);
    } else {
        const int pdf = pdf_of(printout, options, choose_paper(facts, options.paper));
        id = send_job(facts.name, options.title, "application/pdf", pdf);
    }
    say("job " + id);
    return exit_sent;
}

}  // namespace

int print_program(int argc, char** argv) {
    // A connection that closes makes a write fail, not the program end.
    std::signal(SIGPIPE, SIG_IGN);
    Options options;
    switch (parse(argc, argv, options)) {
    case Parsed::help: std::fputs(usage_text, stdout); return exit_sent;
    case Parsed::wrong: std::fputs(usage_text, stderr); return exit_usage;
    case Parsed::run: break;
    }
    try {
        return print(options);
    } catch (const ServiceFailure& failure) {
        return failed(failure.kind, failure.what());
    } catch (const render::RenderFailure& failure) {
        // The font is tested first, by place, because its message does not depend on a system
        // error. Elsewhere ENOSPC gives full and the rest broken, and a failure without a system
        // error is worded as EIO.
        return failed(failure.error_location == render::location::find_font ? answer::broken
                      : failure.system_error == ENOSPC                      ? answer::full
                                                                            : answer::broken,
                      std::string("cannot lay out the printout as PDF: ") +
                          (failure.error_location == render::location::find_font
                               ? std::string("the font ") + render::printout_font_family + " is not installed"
                               : std::strerror(failure.system_error != 0 ? failure.system_error : EIO)));
    } catch (const std::bad_alloc&) {
        return failed(answer::broken, "out of memory");
    }
}

}  // namespace commands
