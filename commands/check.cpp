// quorvel check: what a report would silently misread in a month's books.
#include "commands/check.h"

#include <getopt.h>

#include <cstdio>
#include <optional>
#include <string>

#include "books/journal.h"
#include "books/ledger_check.h"
#include "books/ledger_reader.h"
#include "commands/command_line.h"

namespace commands {
namespace {

constexpr int exit_clean = 0;
constexpr int exit_found = 1;

constexpr const char* usage_text =
    "usage: quorvel check --ledger MM-YY\n"
    "\n"
    "Reads the books MM-YY.ACC and MM-YY.TRN of the current directory and lists, by\n"
    "file and record number, what a report would silently misread: a length that is\n"
    "not whole records, fields that do not read as numbers or read only in part\n"
    "(12x4.5 reads as 12), account numbers outside 1-1000 or naming an account with\n"
    "no type letter (once an account), type letters outside A L C I E H S T G,\n"
    "stored balances and amounts with no 10-character text to the cent or below\n"
    "the cent, and records whose date begins with a space but that\n"
    "hold a transaction (a report passes them over). The list goes to the standard\n"
    "error, a summary to the standard output. Exit status: 0 nothing found,\n"
    "1 problems found (or the books cannot be read, or standard output failed),\n"
    "2 usage error, or standard output or error is one of the books.\n";

int run_check(const std::string& ledger) {
    if (const auto refused = refuse_standard_streams("check", files_read({ledger + ".ACC", ledger + ".TRN"})))
        return *refused;
    const books::LedgerReader books(ledger);
    const std::vector<books::Finding> findings = books::check_ledger(books);
    for (const books::Finding& f : findings) std::fprintf(stderr, "quorvel check: %s\n", f.text().c_str());
    std::printf("%s: %lld account records, %s: %lld transaction records: %s\n", books.account_file().c_str(),
                static_cast<long long>(books.account_records()), books.transaction_file().c_str(),
                static_cast<long long>(books.transaction_records()),
                findings.empty() ? "nothing a report would misread"
                                 : (std::to_string(findings.size()) + (findings.size() == 1 ? " problem" : " problems")).c_str());
    return findings.empty() ? exit_clean : exit_found;
}

}  // namespace

int check_command(int argc, char** argv) {
    static const option long_options[] = {
        {"ledger", required_argument, nullptr, 'l'},
        {"help", no_argument, nullptr, 'h'},
        {nullptr, 0, nullptr, 0},
    };
    optind = 0;
    opterr = 0;
    std::string ledger;
    bool help = false;
    for (;;) {
        const int c = getopt_long(argc, argv, "-:h", long_options, nullptr);
        if (c == -1) break;
        const std::string value = optarg != nullptr ? optarg : "";
        switch (c) {
        case 'l':
            if (const auto problem = ledger_option_problem(value)) return usage_error("check", *problem);
            ledger = value;
            break;
        case 'h': help = true; break;
        case 1: return usage_error("check", "unknown argument '" + value + "'");
        default: return usage_error("check", option_problem(c, argv));
        }
    }
    if (help) {
        std::fputs(usage_text, stdout);
        return exit_clean;
    }
    if (ledger.empty()) return usage_error("check", "--ledger MM-YY is required");
    return run_telling_refusals("check", exit_found, [&ledger] { return run_check(ledger); });
}

}  // namespace commands
