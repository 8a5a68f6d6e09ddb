// Any report file, run against a small ledger: run_report ends at the end of
// the file, at a command error, or with a platform::Failure; anything else (a
// crash, a hang, another exception, a sanitizer report) is a finding. The
// ledger files are never changed, a finished report deletes LEDGTEMP.DAT and
// a finished or failed-command report ends its printout with a form feed,
// closes its files, and leaves every total a whole number of cents; a command
// error names a line of the file and an item of at most 255 characters, and
// each character reported as printed "?" stands on a line of the file; and a
// second run of the same report on the same state comes out the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bench/fuzz/fuzz_support.h"
#include "engine/report_reader.h"
#include "engine/report_run.h"
#include "platform/failure.h"
#include "screen/console.h"
#include "shell/report_screen.h"

namespace {

std::string field(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string account(std::string_view name, char type, std::string_view balance) {
    return field(name, 25) + type + field(balance, 10);
}

std::string transaction(std::string_view date, std::string_view debit, std::string_view credit, std::string_view amount) {
    return field(date, 8) + field(debit, 5) + field(credit, 5) + field(amount, 10) + field("FUZZ", 25);
}

// Twelve accounts of every kind of type letter, some transactions, a partial
// record at the end of the transaction file.
const std::string& ledger_accounts() {
    static const std::string bytes = account("CASH", 'A', "1000.50") + account("BANK", 'A', "-20") +
                                     account("LOAN", 'L', "5000") + account("CAPITAL", 'C', "") +
                                     account("SALES", 'I', "12.345") + account("RENT", 'E', "700") +
                                     account("HOLDING", 'H', "1") + account("STOCK", 'S', "2") +
                                     account("TAX", 'T', "3") + account("GAIN", 'G', "4") +
                                     account("lower", 'e', "99") + account("", ' ', "");
    return bytes;
}

const std::string& ledger_transactions() {
    static const std::string bytes = transaction("11-01-11", "1", "5", "125.50") + transaction("11-02-11", "6", "2", "700") +
                                     transaction(" ", "1", "3", "999") + transaction("11-03-11", "", "11", "0.005") +
                                     transaction("11-04-11", "4", "4", "100") + transaction("11-05-11", "12", "", "-3.3") +
                                     "11-06-11    1";
    return bytes;
}

class CountingSink : public screen::TextSink {
public:
    void text(std::string_view cp437) override { bytes += cp437.size(); }
    void line_end() override { ++lines; }
    std::size_t bytes = 0;
    std::size_t lines = 0;
};

bool ends_with(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

enum Ending { finished, command_error, failed };

struct Run {
    Ending ending;
    std::string printed;  // the first megabyte
    std::size_t printed_bytes;
    std::size_t trace_bytes, trace_lines;
    std::vector<engine::UnmappedCharacter> unmapped;
    bool operator==(const Run&) const = default;
};

// The number of lines of the file, as the reader counts them (CR LF, LF or a lone CR).
int lines_of(std::string_view bytes) {
    int lines = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++lines;
    }
    return lines;
}

// One run as the report dialog starts it, with the checks that hold whatever
// the report file says; the main menu's close-all afterwards.
Run run_once(engine::ReportState& state, int file_lines) {
    fuzz_support::HeadlessDevice device;
    screen::Console console(device);
    fuzz_support::RecordingPrinter printer_device;
    engine::PrinterChannel printer(printer_device);
    CountingSink trace;
    shell::ConsoleReportScreen report_screen(console, &trace);
    engine::ReportEnvironment environment{report_screen, printer, [] { return platform::DateTime{1991, 3, 7, 14, 5, 9}; }};
    std::vector<engine::UnmappedCharacter> unmapped;
    environment.unmapped_character = [&](const engine::UnmappedCharacter& u) {
        if (u.line < 1 || u.line > file_lines) fuzz_support::finding("a character was reported on a line the file does not have");
        unmapped.push_back(u);
    };
    Ending ending;
    engine::ReportOutcome outcome;
    try {
        outcome = engine::run_report(state, environment);
        ending = outcome.ending == engine::ReportEnding::end_of_file ? finished : command_error;
    } catch (const platform::Failure&) {
        ending = failed;  // the general error screen, then the main menu
    }
    if (ending != failed && (state.files.is_open() || state.report_file.is_open()))
        fuzz_support::finding("a report that ended without a failure left a file open");
    if (ending == command_error && state.command_count != 0)
        fuzz_support::finding("the command error report did not set command_count back to 0");
    if (ending == command_error && (outcome.error.line < 1 || outcome.error.line > file_lines))
        fuzz_support::finding("a command error names a line the file does not have");
    if (ending == command_error && outcome.error.item.size() > engine::longest_item)
        fuzz_support::finding("a command error holds an item longer than an item can be");
    engine::close_all_files(state);  // the main menu's close-all

    // Every total holds a whole number of cents (where a double can tell).
    for (int t = 1; t <= 1000; ++t) {
        const double cents = state.totals.at(t) * 100;
        if (std::fabs(cents) < 1e12 && std::fabs(cents - std::round(cents)) > 1e-3)
            fuzz_support::finding("a total is not a whole number of cents");
    }
    if (fuzz_support::read_file("11-11.ACC") != ledger_accounts()) fuzz_support::finding("the account file was changed");
    if (fuzz_support::read_file("11-11.TRN") != ledger_transactions())
        fuzz_support::finding("the transaction file was changed");
    const bool scratch_left = access(engine::scratch_file_name.c_str(), F_OK) == 0;
    if (ending == finished && scratch_left) fuzz_support::finding("a finished report left LEDGTEMP.DAT");
    if (ending == command_error && !scratch_left) fuzz_support::finding("a command error deleted LEDGTEMP.DAT");
    if (ending != failed && printer_device.total <= printer_device.kept.size() && !ends_with(printer_device.kept, "\x0c\r\n"))
        fuzz_support::finding("a report that ended without a failure did not end in a form feed");
    return {ending, printer_device.kept, printer_device.total, trace.bytes, trace.lines, unmapped};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = false;
    if (!ready) {
        fuzz_support::enter_work_dir("report");
        fuzz_support::write_file("11-11.ACC", ledger_accounts());
        fuzz_support::write_file("11-11.TRN", ledger_transactions());
        ready = true;
    }
    fuzz_support::write_file("FUZZ.REP", std::string_view(reinterpret_cast<const char*>(data), size));

    // The same state twice, as the interactive program keeps it from one
    // report to the next: the second run must print and trace exactly what the
    // first did, since each run starts from fresh balances and zero totals.
    engine::ReportState state;
    state.ledger_name = "11-11";
    state.report_file_name = "FUZZ.REP";
    state.mode = size % 2 ? engine::ReportMode::year_to_date : engine::ReportMode::month;
    const int file_lines = lines_of(std::string_view(reinterpret_cast<const char*>(data), size));
    const Run first = run_once(state, file_lines);
    const Run second = run_once(state, file_lines);
    if (!(first == second)) fuzz_support::finding("a second run of the same report came out differently");
    return 0;
}
