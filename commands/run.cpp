// The batch mode: one report run from the command line, with the same engine
// as the interactive program and no menus. The trace goes to stdout as a
// stream, the printer bytes to a file, and the ending becomes the exit status.
#include "commands/run.h"
#include "commands/command_line.h"
#include "commands/options.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "engine/report_commands.h"
#include "engine/report_run.h"
#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/print_queue.h"
#include "platform/output_file.h"
#include "platform/printer_device.h"
#include "commands/render.h"
#include "screen/console.h"
#include "screen/headless_device.h"
#include "shell/report_screen.h"
#include "values/cp437.h"

namespace commands {
namespace {

constexpr int location_trace = 802;
constexpr int location_out_of_memory = 803;
constexpr int location_input_test = 804;

constexpr int exit_finished = 0;
constexpr int exit_usage = 2;
constexpr int exit_command_error = 3;
constexpr int exit_failure = 4;

constexpr Option run_options[] = {
    {'l', "ledger", "MM-YY", "the month's books: MM-YY.ACC and MM-YY.TRN"},
    {'r', "report", "NAME", "the report command file; .REP is added unless the name ends in it"},
    {'m', "mode", "M|Y", "balances for the month (M, the default) or the year to date (Y)"},
    {'p', "printer", "PATH",
     "the printer bytes go to PATH, created or emptied first;\n"
     "- sends them to standard output, and the trace to standard error;\n"
     "cups:QUEUE (cups: the default queue) sends them to a print queue\n"
     "as one job, whose id goes to standard error\n"
     "(default: $QUORVEL_PRINTER or LPT1.PRN, appended to)"},
    {0, "pdf", "OUT.pdf", "afterwards, lays out what the run printed as a PDF"},
    {'h', "help", "", "this text"},
};

std::string usage_text() {
    return "usage: quorvel run --ledger MM-YY --report NAME [--mode M|Y] [--printer PATH|-|cups:QUEUE] [--pdf OUT.pdf]\n"
           "\n"
           "Runs one report in the current directory, without menus.\n" +
           options_help(run_options) +
           "\n"
           "The books and the report file are looked for in the current directory, without\n"
           "regard to capitals. The report's screen trace goes to standard output. Exit\n"
           "status: 0 the report reached its end, 2 usage error, missing file, or an output\n"
           "that would write a file the run reads (refused before anything is written),\n"
           "3 command error in the report file, 4 run-time failure; the last two are named\n"
           "on standard error with the file, its line and the reason.\n";
}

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

// The errno of the first failed trace write, 0 while every write succeeded.
int trace_errno = 0;

[[noreturn]] void trace_failed(int errno_value) {
    if (trace_errno == 0) trace_errno = errno_value != 0 ? errno_value : EIO;
    platform::fail(platform::error_from_errno(trace_errno), location_trace);
}

// Flushes the trace; a failure when what it holds cannot be written.
void flush_trace(std::FILE* out) {
    if (std::fflush(out) != 0 || std::ferror(out)) trace_failed(errno);
}

// What the run says while the report runs (the trace, the warnings on
// standard error) never runs ahead of the printer: while the printer channel
// holds bytes that have not reached the printer, what is said is held with
// the mark of the bytes put so far, and goes out once the printer has them.
// When the printer refuses them, it goes out only as far as the operation
// that failed, so the trace ends at the failing command, as if each command's
// bytes had been sent on their own. A long run of commands that print little
// sends the printer what it has once this much is held, so the trace neither
// waits long nor piles up.
class PrinterPacedOutput {
    static constexpr std::size_t most_held = 1 << 16;

public:
    explicit PrinterPacedOutput(engine::PrinterChannel& printer) : printer_(printer) {
        printer_.watch_settled([this](std::uint64_t through, bool refused) { settled(through, refused); });
    }
    ~PrinterPacedOutput() { printer_.watch_settled(nullptr); }
    PrinterPacedOutput(const PrinterPacedOutput&) = delete;
    PrinterPacedOutput& operator=(const PrinterPacedOutput&) = delete;

    // The trace: a stream that cannot be written fails the run.
    void trace(std::FILE* out, std::string_view text) { write(out, text, true); }
    // A warning: its stream is not checked.
    void warn(std::string_view text) { write(stderr, text, false); }

private:
    struct Held {
        std::uint64_t mark;
        std::FILE* out;
        bool checked;
        std::string text;
    };

    void write(std::FILE* out, std::string_view text, bool checked) {
        if (!printer_.pending()) {
            emit(out, text, checked);
            return;
        }
        const std::uint64_t mark = printer_.bytes_put();
        if (held_.empty() || held_.back().mark != mark || held_.back().out != out || held_.back().checked != checked)
            held_.push_back({mark, out, checked, {}});
        held_.back().text.append(text);
        held_bytes_ += text.size();
        if (held_bytes_ >= most_held) printer_.flush();
    }

    // What was made up to the mark goes out; after a refusal, what was made
    // later never will.
    void settled(std::uint64_t through, bool refused) {
        std::vector<Held> held = std::move(held_);
        held_.clear();
        held_bytes_ = 0;
        for (Held& h : held) {
            if (h.mark <= through) {
                emit(h.out, h.text, h.checked);
            } else if (!refused) {
                held_bytes_ += h.text.size();
                held_.push_back(std::move(h));
            }
        }
    }

    static void emit(std::FILE* out, std::string_view text, bool checked) {
        std::fwrite(text.data(), 1, text.size(), out);
        if (checked && std::ferror(out)) trace_failed(errno);
    }

    engine::PrinterChannel& printer_;
    std::vector<Held> held_;
    std::size_t held_bytes_ = 0;
};

// The trace as a stream: every text in UTF-8, a newline for every line end.
// A trace that cannot be written (a full disk, a reader that has gone) ends the
// run as a failure when it is noticed; what the printer received stays.
class TraceStream : public screen::TextSink {
public:
    TraceStream(PrinterPacedOutput& output, std::FILE* out) : output_(output), out_(out) {}
    void text(std::string_view cp437) override { output_.trace(out_, values::cp437_to_utf8(cp437)); }
    void line_end() override { output_.trace(out_, "\n"); }

private:
    PrinterPacedOutput& output_;
    std::FILE* out_;
};

// The printer port on standard output, for --printer -.
class StandardOutputPrinter : public platform::PrinterDevice {
public:
    void send(std::string_view bytes, int location) override {
        const std::size_t size = bytes.size();
        while (!bytes.empty()) {
            const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                const int saved = written < 0 ? errno : 0;
                const int number =
                    saved != 0 ? platform::printer_error_from_errno(saved) : platform::error::device_timeout;
                throw platform::PrinterRefusal(
                    platform::failure_on_file(number, location, saved, "write", "standard output"),
                    size - bytes.size());
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
};

// A run refused before it starts, for a reason that is not the usage.
int refused(const std::string& message) {
    std::fprintf(stderr, "quorvel run: %s\n", message.c_str());
    return exit_usage;
}

// Parses the arguments after "run"; a message for the first one that is wrong.
std::optional<std::string> parse_options(int argc, char** argv, BatchOptions& options) {
    CommandLine line;
    if (std::string problem = parse_command_line(run_options, argc, argv, line); !problem.empty()) return problem;
    for (const GivenOption& given : line.options) {
        const std::string& value = given.value;
        if (given.is("help")) options.help = true;
        else if (given.is("ledger")) options.ledger = value;
        else if (given.is("report")) options.report = value;
        else if (given.is("printer")) options.printer = value;
        else if (given.is("pdf")) options.pdf = value;
        else if (value == "M" || value == "m") options.mode = engine::ReportMode::month;
        else if (value == "Y" || value == "y") options.mode = engine::ReportMode::year_to_date;
        else return "--mode is M (month) or Y (year to date), not '" + value + "'";
    }
    if (options.help) return std::nullopt;
    if (!line.arguments.empty()) return "unexpected argument '" + line.arguments.front() + "'";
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
// interactive program's main menu closes them. Memory that runs out is a
// run-time failure too (BASIC's Out of memory). A failure of the step that
// names no file takes `subject` (the PDF of --pdf).
template <typename Step>
int exit_status_of(Step step, engine::ReportState* state, const std::string& subject = "") {
    std::optional<platform::Failure> failed;
    try {
        return step();
    } catch (const platform::Failure& failure) {
        failed = failure;
    } catch (const std::bad_alloc&) {
        failed = platform::Failure(platform::error::out_of_memory, location_out_of_memory);
    }
    if (state != nullptr) engine::close_all_files(*state);
    if (trace_errno == 0) std::fflush(stdout);
    if (trace_errno != 0)
        std::fprintf(stderr, "quorvel run: cannot write the trace to standard output: %s\n",
                     std::strerror(trace_errno));
    const std::string message =
        platform::failure_message(*failed, state != nullptr ? failure_subject(*failed, state) : subject);
    std::fprintf(stderr, "quorvel run: run-time failure: %s\n", message.c_str());
    return exit_failure;
}

// A warning on stderr for each character of a UTF-8 report file that prints
// as "?"; after the first 20, one line says that more are not named. Said
// in step with the printer, as the trace is.
engine::UnmappedHandler unmapped_character_warnings(const std::string& report_name, PrinterPacedOutput& output) {
    constexpr int most_named = 20;
    return [report_name, &output, named = 0](const engine::UnmappedCharacter& u) mutable {
        if (named > most_named) return;
        if (named++ == most_named) {
            output.warn("quorvel run: warning: " + report_name + ": further characters with no code page 437 form not named\n");
            return;
        }
        std::string glyph;
        values::append_utf8(glyph, u.character);
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u.character));
        output.warn("quorvel run: warning: " + report_name + " line " + std::to_string(u.line) + ": \"" + glyph +
                    "\" (" + code + ") has no code page 437 form; printed as \"?\"\n");
    };
}

// The printer file is opened once, for the whole printout: emptied when the
// printout begins (--printer PATH), or appended to at its first byte; a print
// queue gets the printout as one job. A printer that stops taking bytes is
// said to be not responding on stderr.
int run_one_report(engine::ReportState& state, const std::string& printer_path, bool to_stdout, bool emptied) {
    screen::HeadlessDevice device;
    screen::Console console{device};
    std::unique_ptr<platform::PrinterDevice> destination;
    StandardOutputPrinter stdout_printer;
    if (!to_stdout) {
        destination = platform::make_printer(
            printer_path, emptied ? platform::FilePrinter::Mode::truncate : platform::FilePrinter::Mode::append,
            [&state] { return engine::protected_files(state); });
        destination->watch_stalls([](const std::string& notice) {
            if (!notice.empty()) std::fprintf(stderr, "quorvel run: %s\n", notice.c_str());
        });
    }
    engine::PrinterChannel printer{to_stdout ? static_cast<platform::PrinterDevice&>(stdout_printer) : *destination};
    printer.set_line_width(engine::unlimited_line_width);
    std::FILE* const trace_out = to_stdout ? stderr : stdout;
    PrinterPacedOutput output{printer};
    TraceStream trace{output, trace_out};
    shell::ConsoleReportScreen report_screen{console, &trace};
    engine::ReportEnvironment environment{report_screen, printer, platform::current_date_time};
    environment.unmapped_character = unmapped_character_warnings(state.report_file_name, output);
    environment.short_records = [](const std::vector<engine::ShortRecord>& records) {
        for (const engine::ShortRecord& record : records)
            std::fprintf(stderr, "quorvel run: warning: %s\n",
                         engine::short_record_text(record).c_str());
    };
    const engine::ReportOutcome outcome = engine::run_report(state, environment);
    // The command error report ends the trace, as it ends the screen's; no one
    // is there to press ENTER.
    if (outcome.ending == engine::ReportEnding::command_error) shell::show_command_error(console, outcome);
    flush_trace(trace_out);
    if (const auto* queue = dynamic_cast<const platform::QueuePrinter*>(destination.get());
        queue != nullptr && !queue->last_job().empty())
        std::fprintf(stderr, "quorvel run: job %s sent to %s\n", queue->last_job().c_str(),
                     platform::queue_shown_name(printer_path).c_str());
    if (outcome.ending == engine::ReportEnding::end_of_file) return exit_finished;
    std::fprintf(stderr, "quorvel run: %s line %d: %s\n", state.report_file_name.c_str(), outcome.error.line,
                 values::cp437_to_utf8(engine::command_error_text(outcome.error)).c_str());
    return exit_command_error;
}

// A message when a file that the run reads fails the dialog's test: it must be
// a regular file that opens for reading. Tested without blocking.
std::optional<std::string> input_problem(const std::string& what, const std::string& name) {
    try {
        platform::test_open_for_reading(platform::resolve_name(name, location_input_test), location_input_test);
        return std::nullopt;
    } catch (const platform::Failure& failure) {
        if (failure.error_number == platform::error::file_not_found)
            return "no " + what + " " + name + " in the current directory";
        if (failure.error_number == platform::error::bad_file_name && platform::is_bare_name(name))
            return "the " + what + " " + name + " is not a regular file";
        return "cannot read the " + what + " " + name + ": " + platform::error_name(failure.error_number);
    }
}

// The same file: by identity when both exist, else by their full paths.
bool same_file(const std::string& a, const std::string& b) {
    const auto ia = platform::regular_file_identity(a);
    const auto ib = platform::regular_file_identity(b);
    if (ia && ib) return *ia == *ib;
    std::error_code ignored;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(a, ignored), ignored) ==
           std::filesystem::weakly_canonical(std::filesystem::absolute(b, ignored), ignored);
}

// A message when an output of the run would write a file that the run reads.
std::optional<std::string> output_problem(const std::string& what, const std::string& path,
                                          const std::vector<platform::ProtectedFile>& files) {
    try {
        platform::check_output_name(path, files, location_input_test);
        return std::nullopt;
    } catch (const platform::Failure& refusal) {
        return what + " " + path + ": " + refusal.reason;
    }
}

// What stops the run before anything is emptied or written: the printer file
// or the PDF reaching a file the run reads, the PDF reaching the printer file
// it is made from, or a PDF that is a pipe or a directory (the layout would
// wait on a pipe for ever). Standard output and error are checked before.
std::optional<std::string> outputs_problem(const BatchOptions& options, const std::vector<platform::ProtectedFile>& files,
                                           const std::string& printer_path) {
    if (platform::is_queue_destination(printer_path)) {
        platform::QueueDestination queue;
        if (auto problem = platform::parse_queue_destination(printer_path, queue)) return problem;
        if (options.pdf)
            return "--pdf is made from the printer file, and " + platform::queue_shown_name(printer_path) + " is a print queue";
        return std::nullopt;
    }
    if (options.printer_to_stdout()) return std::nullopt;  // --pdf is refused with - already
    if (auto problem = output_problem(options.printer ? "--printer" : "the printer file", printer_path, files))
        return problem;
    if (!options.pdf) return std::nullopt;
    if (auto problem = output_problem("--pdf", *options.pdf, files)) return problem;
    if (same_file(*options.pdf, printer_path))
        return "--pdf " + *options.pdf + " is the printer file " + printer_path + ", which the PDF is made from";
    struct stat info {};
    if (::stat(options.pdf->c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode))
        return "--pdf " + *options.pdf + " is not a regular file";
    // The PDF is made from the printer file, read back after the run: a pipe
    // or a device gives nothing back to read (a pipe would be waited on).
    if (::stat(printer_path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return "--pdf is made from the printer file, and " + printer_path + " is not a regular file";
    return std::nullopt;
}

// Lays out what this run printed: the whole printer file, or only the part
// after what it held before the run.
int render_printout(const std::string& printer_path, std::int64_t offset, const std::string& pdf_path) {
    if (file_size(printer_path) < 0) return exit_finished;
    render_pdf_file(printer_path, pdf_path, offset);
    return exit_finished;
}

int batch_run(int argc, char** argv) {
    BatchOptions options;
    if (const auto problem = parse_options(argc, argv, options)) return usage_error("run", *problem);
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return exit_finished;
    }
    const std::string account_file = options.ledger + ".ACC";
    const std::string report_file = complete_report_name(options.report);
    engine::ReportState state;
    state.ledger_name = options.ledger;
    state.report_file_name = report_file;
    state.mode = options.mode;
    // Nothing is said, read or written while standard output or error is a file the run reads.
    const std::vector<platform::ProtectedFile> read = engine::protected_files(state);
    if (const auto refusal =
            refuse_standard_streams("run", read, {.writes = options.printer_to_stdout() ? "the printout" : nullptr}))
        return *refusal;
    if (const auto problem = input_problem("account file", account_file)) return refused(*problem);
    if (const auto problem = input_problem("report file", report_file)) return refused(*problem);

    const std::string printer_path = options.printer.value_or(platform::printer_destination());
    std::int64_t printout_start = 0;
    if (const auto problem = outputs_problem(options, read, printer_path)) return refused(*problem);
    int status = exit_status_of(
        [&] {
            // A printer file named by --printer is emptied when the printout
            // begins; a print queue is sent a job of its own.
            const bool queue = platform::is_queue_destination(printer_path);
            const bool emptied = options.printer && !options.printer_to_stdout() && !queue;
            printout_start = emptied || queue ? 0 : std::max<std::int64_t>(file_size(printer_path), 0);
            return run_one_report(state, printer_path, options.printer_to_stdout(), emptied);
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

}  // namespace

// Memory that runs out outside a run (the arguments, the checks before it) is
// reported as a run-time failure too, never an abort.
int run_batch(int argc, char** argv) {
    try {
        return batch_run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "quorvel run: run-time failure: %s\n",
                     platform::Failure(platform::error::out_of_memory, location_out_of_memory).what());
        return exit_failure;
    }
}

}  // namespace commands
