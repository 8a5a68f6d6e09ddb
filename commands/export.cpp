// quorvel export: the month's ledger files out as a journal.
#include "commands/export.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <ostream>
#include <streambuf>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "books/accounts_file.h"
#include "books/journal.h"
#include "books/journal_writer.h"
#include "books/ledger_reader.h"
#include "books/text_files.h"
#include "commands/command_line.h"
#include "commands/options.h"
#include "platform/output_file.h"

namespace commands {
namespace {

constexpr int exit_done = 0;
constexpr int exit_refused = 1;
constexpr int location_export_output = 870;

constexpr Option export_options[] = {
    {'l', "ledger", "MM-YY", "the books"},
    {'m', "month", "YYYY-MM", "their month (default: from the name; 11-11 is 2011-11)"},
    {'a', "accounts", "FILE",
     "name the accounts as the accounts file of an import does\n"
     "(Assets:Bank:Checking), not by their type letter and printed name"},
    {'o', "output", "FILE", "write the journal to FILE (default: the standard output)"},
    {'h', "help", "", "this text"},
};

std::string usage_text() {
    return "usage: quorvel export --ledger MM-YY [--month YYYY-MM] [--accounts ACCOUNTS.csv] [-o FILE]\n"
           "\n"
           "Writes the books MM-YY.ACC and MM-YY.TRN of the current directory as a journal\n"
           "that ledger-cli and hledger read (UTF-8): the accounts with their numbers, an\n"
           "opening transaction on the day before the month from the stored balances, and\n"
           "one transaction a record.\n" +
           options_help(export_options) +
           "\n"
           "Over all dates the journal's balances are a report's year-to-date figures, from\n"
           "the month's first day its month figures, for every account of type A, L, C, I\n"
           "and E (ledger-cli shows L, C and I with the sign turned). Accounts of the other\n"
           "type letters are named in a warning. No output (-o, standard output or error)\n"
           "may be a file read or any book of the directory. Exit status: 0 done, 1 refused\n"
           "or standard output failed, 2 usage error or an output refused.\n";
}

// After parse_options returns no problem and help is off, ledger is not empty and month has a
// value, which run_export relies on when it dereferences month. An empty accounts means that no
// such file was given.
struct ExportOptions {
    std::string ledger;
    std::optional<books::Month> month;
    std::string output;
    std::string accounts;
    bool help = false;
};

// Returns the text of the first problem, or nothing when the options can be used. Values are
// checked in the order given, the required ones only after the loop.
std::optional<std::string> parse_options(int argc, char** argv, ExportOptions& options) {
    CommandLine line;
    if (std::string problem = parse_command_line(export_options, argc, argv, line); !problem.empty()) return problem;
    for (const GivenOption& given : line.options) {
        const std::string& value = given.value;
        if (given.is("ledger")) {
            if (auto problem = ledger_option_problem(value)) return problem;
            options.ledger = value;
        } else if (given.is("month")) {
            options.month = books::parse_month(value);
            if (!options.month) return "--month is YYYY-MM, not '" + value + "'";
        } else if (given.is("output")) {
            options.output = value;
        } else if (given.is("accounts")) {
            options.accounts = value;
        } else {
            // Only help is left of the table's five names here, so an option added to
            // export_options without a branch above would act as --help.
            options.help = true;
        }
    }
    // Comes before the checks for what is missing, so that export --help works without --ledger.
    if (options.help) return std::nullopt;
    if (!line.arguments.empty()) return "unexpected argument '" + line.arguments.front() + "'";
    if (options.ledger.empty()) return "--ledger MM-YY is required";
    // A given --month wins; the ledger's name is asked only when there is none.
    if (!options.month) options.month = books::month_of_ledger_name(options.ledger);
    if (!options.month) return "'" + options.ledger + "' names no month: give --month YYYY-MM";
    return std::nullopt;
}

// A stream buffer that hands its bytes on in pieces of 64 KiB. What the
// receiver throws comes out of the stream's own call as it was thrown, as
// the stream's exceptions take badbit.
class Pieces : public std::streambuf {
public:
    explicit Pieces(std::function<void(std::string_view)> take) : take_(std::move(take)) {
        buffer_.resize(65536);
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }

protected:
    // Runs when the buffer is full: sync hands on the 65536 bytes and empties the buffer, which
    // makes room for c. With eof there is no byte to store, so it only empties. not_eof keeps the
    // result from reading as a failure.
    int overflow(int c) override {
        sync();
        if (c != traits_type::eof()) {
            *pptr() = static_cast<char>(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // The view points into buffer_, which the next bytes overwrite, so take_ must use it before it
    // returns. If take_ throws, setp is not reached and the piece still counts as pending. No
    // destructor calls this, so bytes not flushed are lost with the object.
    int sync() override {
        take_(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return 0;
    }

private:
    std::function<void(std::string_view)> take_;
    std::string buffer_;
};

int run_export(const ExportOptions& options) {
    // Nothing is read or written while an output would reach what is read.
    const std::vector<platform::ProtectedFile> read =
        files_read({options.ledger + ".ACC", options.ledger + ".TRN", options.accounts});
    const bool to_standard_output = options.output.empty() || options.output == "-";
    if (const auto refused =
            refuse_standard_streams("export", read, {.writes = to_standard_output ? "the journal" : nullptr}))
        return *refused;
    std::optional<platform::OutputFile> out;
    if (!to_standard_output) out.emplace(options.output, read, location_export_output);
    const books::LedgerReader books(options.ledger);
    std::vector<std::string> warnings;
    std::map<int, std::string> journal_names;
    if (!options.accounts.empty()) {
        // An account of the file keeps its journal name where the books give it the same type letter.
        for (const books::ChartAccount& a :
             books::read_accounts_file(books::read_text_file(options.accounts), options.accounts)) {
            if (a.account.empty()) continue;
            // A row with number 100 and letter A names account 100 only if the books also have A
            // for it; with L there, the row gives a warning and no name. A later matching row of
            // the same number overwrites an earlier one.
            if (books.account(a.number).type_letter == a.type_letter) journal_names[a.number] = a.account;
            else
                warnings.push_back(options.accounts + ":" + std::to_string(a.line) + ": account " +
                                   std::to_string(a.number) + " has another type letter in " + books.account_file() +
                                   "; exported under its printed name");
        }
    }
    // The journal goes out as it is written, a piece at a time.
    const auto standard_output_failed = [] {
        // errno is taken before the calls below can change it; a failure that left it at 0 is told
        // as EIO.
        const int error = errno != 0 ? errno : EIO;
        // Told once: what standard output still holds is dropped.
        __fpurge(stdout);
        std::clearerr(stdout);
        platform::fail_on_file(platform::error_from_errno(error), location_export_output, error, "write",
                               "standard output");
    };
    // A short count from fwrite is a failure, but stdio has a buffer of its own, so an error may
    // show only at the fflush further down.
    Pieces pieces([&](std::string_view bytes) {
        if (out) out->write(bytes);
        else if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) standard_output_failed();
    });
    std::ostream journal(&pieces);
    // Without badbit in the mask the stream would catch what Pieces throws and only set the bit;
    // the handler below would never see the Failure.
    journal.exceptions(std::ios::badbit);
    try {
        books::write_journal(books, *options.month, journal, warnings, journal_names);
        // Sends the last, partly filled piece. A journal of 70000 bytes goes out as 65536 bytes
        // when the buffer overflows and 4464 here; without this call the end would be missing.
        journal.flush();
        if (!out && std::fflush(stdout) != 0) standard_output_failed();
    } catch (const platform::Failure& failure) {
        // A reader that has gone (export | head) ends the export quietly.
        if (!out && failure.system_error == EPIPE) return exit_refused;
        throw;
    }
    for (const std::string& warning : warnings) std::fprintf(stderr, "quorvel export: warning: %s\n", warning.c_str());
    // Reached only when the whole journal was written without a throw, so a failed export does not
    // commit its file.
    if (out) out->commit();
    return exit_done;
}

}  // namespace

int export_command(int argc, char** argv) {
    ExportOptions options;
    if (const auto problem = parse_options(argc, argv, options)) return usage_error("export", *problem);
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return exit_done;
    }
    return run_telling_refusals("export", exit_refused, [&options] { return run_export(options); });
}

}  // namespace commands
