// The batch mode: one report run from the command line, with the same engine
// as the interactive program and no menus. The trace goes to stdout as a
// stream, the printer bytes to a file, and the ending becomes the exit status.
#include "commands/run.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "engine/report_commands.h"
#include "engine/report_run.h"
#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/printer_device.h"
#include "commands/render.h"
#include "screen/console.h"
#include "screen/headless_device.h"
#include "screen/cp437.h"

namespace commands {
namespace {

constexpr int location_printer_file = 800;
constexpr int location_printout_copy = 801;

constexpr int exit_finished = 0;
constexpr int exit_usage = 2;
constexpr int exit_command_error = 3;
constexpr int exit_failure = 4;

constexpr const char* usage_text =
    "usage: quorvel run --ledger MM-YY --report NAME [--mode M|Y] [--printer PATH|-] [--pdf OUT.pdf]\n"
    "\n"
    "Runs one report in the current directory, without menus.\n"
    "  -l, --ledger MM-YY    the month's books: MM-YY.ACC and MM-YY.TRN\n"
    "  -r, --report NAME     the report command file; .REP is added unless the name ends in it\n"
    "  -m, --mode M|Y        balances for the month (M, the default) or the year to date (Y)\n"
    "  -p, --printer PATH    the printer bytes go to PATH, created or emptied first;\n"
    "                        - sends them to standard output, and the trace to standard error\n"
    "                        (default: $QUORVEL_PRINTER or LPT1.PRN, appended to)\n"
    "      --pdf OUT.pdf     afterwards, lays out what the run printed as a PDF\n"
    "  -h, --help            this text\n"
    "\n"
    "The books and the report file are looked for in the current directory, without\n"
    "regard to capitals. The report's screen trace goes to standard output. Exit\n"
    "status: 0 the report reached its end, 2 usage error or missing file, 3 command\n"
    "error in the report file, 4 run-time failure; the last two are named on\n"
    "standard error with the file, its line and the reason.\n";

constexpr const char* standard_output_name = "-";

struct BatchOptions {
    std::string ledger;
    std::string report;
    engine::ReportMode mode = engine::ReportMode::month;
    std::optional<std::string> printer;
    std::optional<std::string> pdf;
    bool help = false;
    bool printer_to_stdout() const { return printer == standard_output_name; }
};

// The trace as a stream: every text in UTF-8, a newline for every line end.
class TraceStream : public screen::TextSink {
public:
    explicit TraceStream(std::FILE* out) : out_(out) {}
    void text(std::string_view cp437) override {
        const std::string utf8 = screen::cp437_to_utf8(cp437);
        std::fwrite(utf8.data(), 1, utf8.size(), out_);
    }
    void line_end() override { std::fputc('\n', out_); }

private:
    std::FILE* out_;
};

// The printer port on standard output, for --printer -.
class StandardOutputPrinter : public platform::PrinterDevice {
public:
    void send(std::string_view bytes, int location) override {
        while (!bytes.empty()) {
            const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                const int saved = written < 0 ? errno : 0;
                platform::fail_on_file(saved != 0 ? platform::printer_error_from_errno(saved)
                                                  : platform::error::device_timeout,
                                       location, saved, "write", "standard output");
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
};

int usage_error(const std::string& message) {
    std::fprintf(stderr, "quorvel run: %s\n", message.c_str());
    std::fputs("Try 'quorvel run --help'.\n", stderr);
    return exit_usage;
}

// Parses the arguments after "run"; a message for the first one that is wrong.
std::optional<std::string> parse_options(int argc, char** argv, BatchOptions& options) {
    enum { pdf_option = 1000 };
    static const option long_options[] = {
        {"ledger", required_argument, nullptr, 'l'}, {"report", required_argument, nullptr, 'r'},
        {"mode", required_argument, nullptr, 'm'},   {"printer", required_argument, nullptr, 'p'},
        {"pdf", required_argument, nullptr, pdf_option}, {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    opterr = 0;  // the messages below name the option as it was typed
    optind = 0;  // start afresh, whatever parsed arguments before
    for (;;) {
        const int previous = optind == 0 ? 1 : optind;
        const int c = getopt_long(argc, argv, "+:l:r:m:p:h", long_options, nullptr);
        if (c == -1) break;
        const std::string typed = previous < argc ? argv[previous] : "";
        // A long option as typed (without its =value), a short one by its letter.
        const std::string name =
            typed.starts_with("--") ? typed.substr(0, typed.find('=')) : std::string("-") + char(optopt);
        if (c == '?') return "unknown argument '" + name + "'";
        if (c == ':') return name + " needs a value";
        if (c == 'h') {
            options.help = true;
            continue;
        }
        const std::string value = optarg;
        if (value.empty()) return (typed.starts_with("--") ? name : typed) + " needs a value";
        switch (c) {
        case 'l': options.ledger = value; break;
        case 'r': options.report = value; break;
        case 'p': options.printer = value; break;
        case pdf_option: options.pdf = value; break;
        default:
            if (value == "M" || value == "m") options.mode = engine::ReportMode::month;
            else if (value == "Y" || value == "y") options.mode = engine::ReportMode::year_to_date;
            else return "--mode is M (month) or Y (year to date), not '" + value + "'";
        }
    }
    if (options.help) return std::nullopt;
    if (optind < argc) return "unexpected argument '" + std::string(argv[optind]) + "'";
    if (options.ledger.empty()) return "--ledger MM-YY is required";
    if (options.report.empty()) return "--report NAME is required";
    if (options.printer_to_stdout() && options.pdf) return "--pdf needs a printer file, not -";
    return std::nullopt;
}

// The report file name as the dialog completes it: folded to upper case, and
// .REP added unless the name already ends in exactly ".REP".
std::string complete_report_name(std::string name) {
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".REP") != 0) name += ".REP";
    return name;
}

std::int64_t file_size(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

// Creates the printer file empty, or empties it.
void empty_printer_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        const int saved = errno;
        platform::fail_on_file(platform::error_from_errno(saved), location_printer_file, saved, "open", path);
    }
    ::close(fd);
}

// What a failure that names no file of its own was about, from where it
// happened: the books while the balances are computed, the report file and the
// line of its command while the commands run (a total beyond 1000, a format too
// wide, the file ending inside a command).
std::string failure_subject(const platform::Failure& failure, const engine::ReportState* state) {
    if (state == nullptr) return "";
    const int location = failure.error_location;
    if (location >= 100 && location < 300) return "the books " + state->ledger_name;
    if (location >= 400 && location < 600 && state->command_line > 0)
        return state->report_file_name + " line " + std::to_string(state->command_line);
    return "";
}

// Turns the one failure of a step into the exit status; the single catch of the
// batch mode. Files left open by a failed run are closed here, as the
// interactive program's main menu closes them.
// A failure of the step that names no file takes `subject` (the PDF of --pdf).
template <typename Step>
int exit_status_of(Step step, engine::ReportState* state, const std::string& subject = "") {
    try {
        return step();
    } catch (const platform::Failure& failure) {
        if (state != nullptr) engine::close_all_files(*state);
        std::fflush(stdout);
        const std::string message =
            platform::failure_message(failure, state != nullptr ? failure_subject(failure, state) : subject);
        std::fprintf(stderr, "quorvel run: %s\n", message.c_str());
        return exit_failure;
    }
}

// A warning on stderr for each character of a UTF-8 report file that prints
// as "?"; after the first 20, one line says that more are not named.
engine::UnmappedHandler unmapped_character_warnings(const std::string& report_name) {
    constexpr int most_named = 20;
    return [report_name, named = 0](const engine::UnmappedCharacter& u) mutable {
        if (named > most_named) return;
        if (named++ == most_named) {
            std::fprintf(stderr, "quorvel run: warning: %s: further characters with no code page 437 form not named\n",
                         report_name.c_str());
            return;
        }
        std::string glyph;
        screen::append_utf8(glyph, u.character);
        std::fprintf(stderr, "quorvel run: warning: %s line %d: \"%s\" (U+%04X) has no code page 437 form; printed as \"?\"\n",
                     report_name.c_str(), u.line, glyph.c_str(), static_cast<unsigned>(u.character));
    };
}

int run_one_report(const BatchOptions& options, engine::ReportState& state, const std::string& printer_path) {
    screen::HeadlessDevice device;
    screen::Console console{device};
    platform::FilePrinter file_printer{printer_path, platform::FilePrinter::Mode::append};
    StandardOutputPrinter stdout_printer;
    const bool to_stdout = options.printer_to_stdout();
    engine::PrinterChannel printer{to_stdout ? static_cast<platform::PrinterDevice&>(stdout_printer) : file_printer};
    printer.set_line_width(engine::unlimited_line_width);
    TraceStream trace{to_stdout ? stderr : stdout};
    engine::ReportEnvironment environment{console, printer, platform::current_date_time, &trace};
    state.ledger_name = options.ledger;
    state.report_file_name = complete_report_name(options.report);
    state.mode = options.mode;
    environment.unmapped_character = unmapped_character_warnings(state.report_file_name);
    const engine::ReportOutcome outcome = engine::run_report(state, environment);
    std::fflush(stdout);
    if (outcome == engine::ReportOutcome::end_of_file) return exit_finished;
    std::fprintf(stderr, "quorvel run: %s line %d: %s\n", state.report_file_name.c_str(), state.command_error.line,
                 screen::cp437_to_utf8(engine::command_error_text(state.command_error)).c_str());
    return exit_command_error;
}

// The bytes of the printer file from `offset` on, as a file of their own, for
// a printout that was appended to earlier ones.
std::string copy_of_printout(const std::string& path, std::int64_t offset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.eof() && in.fail()) platform::fail(platform::error::device_io_error, location_printout_copy);
    char name[] = "/tmp/quorvel-printout-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) platform::fail(platform::error_from_errno(errno), location_printout_copy);
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    if (!written) {
        ::unlink(name);
        platform::fail(platform::error::disk_full, location_printout_copy);
    }
    return name;
}

// Lays out what this run printed: the whole printer file, or only the part
// after what it held before the run.
int render_printout(const std::string& printer_path, std::int64_t offset, const std::string& pdf_path) {
    if (file_size(printer_path) < 0) return exit_finished;
    if (offset <= 0) {
        render_pdf_file(printer_path, pdf_path);
        return exit_finished;
    }
    const std::string copy = copy_of_printout(printer_path, offset);
    struct Removal {
        const std::string& name;
        ~Removal() { ::unlink(name.c_str()); }
    } removal{copy};
    render_pdf_file(copy, pdf_path);
    return exit_finished;
}

}  // namespace

int run_batch(int argc, char** argv) {
    BatchOptions options;
    if (const auto problem = parse_options(argc, argv, options)) return usage_error(*problem);
    if (options.help) {
        std::fputs(usage_text, stdout);
        return exit_finished;
    }
    const std::string account_file = options.ledger + ".ACC";
    if (!platform::find_file(account_file))
        return usage_error("no account file " + account_file + " in the current directory");
    const std::string report_file = complete_report_name(options.report);
    if (!platform::find_file(report_file))
        return usage_error("no report file " + report_file + " in the current directory");

    const std::string printer_path = options.printer.value_or(platform::printer_destination());
    std::int64_t printout_start = 0;
    engine::ReportState state;
    int status = exit_status_of(
        [&] {
            if (options.printer && !options.printer_to_stdout()) empty_printer_file(printer_path);
            printout_start = std::max<std::int64_t>(file_size(printer_path), 0);
            return run_one_report(options, state, printer_path);
        },
        &state);
    if (options.pdf) {
        const int rendered =
            exit_status_of([&] { return render_printout(printer_path, printout_start, *options.pdf); }, nullptr,
                           "cannot lay out " + printer_path + " as " + *options.pdf);
        if (status == exit_finished) status = rendered;
    }
    return status;
}

}  // namespace commands
