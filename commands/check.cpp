// quorvel check: what a report would silently misread in a month's books.
#include "commands/check.h"

#include <cstdio>
#include <optional>
#include <string>

#include "books/journal.h"
#include "books/ledger_check.h"
#include "books/ledger_reader.h"
#include "commands/command_line.h"
#include "commands/options.h"

namespace commands {
namespace {

constexpr int exit_clean = 0;
constexpr int exit_found = 1;

// The long names here are the keys that check_command looks up, so a renamed option must change
// there too.
constexpr Option check_options[] = {
    {'l', "ledger", "MM-YY", "the books"},
    {'h', "help", "", "this text"},
};

std::string usage_text() {
    return "usage: quorvel check --ledger MM-YY\n"
           "\n"
           "Reads the books MM-YY.ACC and MM-YY.TRN of the current directory and lists, by\n"
           "file and record number, what a report would silently misread: a length that is\n"
           "not whole records, fields that do not read as numbers or read only in part\n"
           "(12x4.5 reads as 12), account numbers outside 1-1000 or naming an account with\n"
           "no type letter (once an account), type letters outside A L C I E H S T G,\n"
           "stored balances and amounts with no 10-character text to the cent or below\n"
           "the cent, and records whose date begins with a space but that\n"
           "hold a transaction (a report passes them over).\n" +
           options_help(check_options) +
           "\n"
           "The list goes to the standard error, a summary to the standard output. Exit\n"
           "status: 0 nothing found, 1 problems found (or the books cannot be read, or\n"
           "standard output failed), 2 usage error, or standard output or error is one of\n"
           "the books.\n";
}

int run_check(const std::string& ledger) {
    // Comes before the books are opened and before anything is printed, because a finding or the
    // summary sent to a redirected stream could otherwise land in the very books being checked.
    if (const auto refused = refuse_standard_streams("check", files_read({ledger + ".ACC", ledger + ".TRN"})))
        return *refused;
    const books::LedgerReader books(ledger);
    const std::vector<books::Finding> findings = books::check_ledger(books);
    // Findings go to standard error and the summary to standard output, so a caller can redirect
    // one without the other.
    for (const books::Finding& f : findings) std::fprintf(stderr, "quorvel check: %s\n", f.text().c_str());
    // The count's string is a temporary, but it lives until the whole printf call is done, so its
    // c_str() stays valid. One finding gives "1 problem", two give "2 problems".
    std::printf("%s: %lld account records, %s: %lld transaction records: %s\n", books.account_file().c_str(),
                static_cast<long long>(books.account_records()), books.transaction_file().c_str(),
                static_cast<long long>(books.transaction_records()),
                findings.empty() ? "nothing a report would misread"
                                 : (std::to_string(findings.size()) + (findings.size() == 1 ? " problem" : " problems")).c_str());
    return findings.empty() ? exit_clean : exit_found;
}

}  // namespace

int check_command(int argc, char** argv) {
    CommandLine line;
    if (std::string problem = parse_command_line(check_options, argc, argv, line); !problem.empty())
        return usage_error("check", problem);
    std::string ledger;
    // Each --ledger given is checked, and the last one wins: "--ledger 10-11 --ledger 11-11"
    // checks 11-11, but a bad name in either place is a usage error.
    for (const GivenOption& given : line.options) {
        if (!given.is("ledger")) continue;
        if (const auto problem = ledger_option_problem(given.value)) return usage_error("check", *problem);
        ledger = given.value;
    }
    // Tested after the option values but before stray arguments and the missing ledger, so
    // "--help" works alone, while a bad --ledger beside it is still refused.
    if (line.given("help")) {
        std::fputs(usage_text().c_str(), stdout);
        return exit_clean;
    }
    if (!line.arguments.empty()) return usage_error("check", "unexpected argument '" + line.arguments.front() + "'");
    if (ledger.empty()) return usage_error("check", "--ledger MM-YY is required");
    // Books that cannot be read give exit_found, the same status as problems found; a script that
    // sees 1 has to read standard error to tell them apart.
    return run_telling_refusals("check", exit_found, [&ledger] { return run_check(ledger); });
}

}  // namespace commands
