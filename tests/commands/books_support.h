#pragma once
// Shared by the tests of import, export and check: the built program run in
// the test's directory, the reference tools ledger-cli and hledger (which
// tools/install-deps installs: a test that needs one fails loudly when it is
// missing), and a report that prints every account's balance, one a line.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "books/accounts_file.h"
#include "books/amounts.h"
#include "tests/support/temp_dir.h"

namespace test_support {

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `quorvel ARGUMENTS` in the current directory.
inline CommandRun quorvel(const TempDir& dir, const std::string& arguments) {
    const std::string command = QUORVEL_BINARY_DIR "/quorvel " + arguments + " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    CommandRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = dir.read("stdout.txt");
    run.err = dir.read("stderr.txt");
    return run;
}

// True when the tool runs; a failure that says how to install it otherwise.
inline bool require_tool(const char* tool) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) return true;
    ADD_FAILURE() << tool << " is not installed: the books tests compare with it (bash tools/install-deps installs it)";
    return false;
}

// The standard output of a shell command that must succeed.
inline std::string output_of(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command << ":\n" << out;
    return out;
}

inline books::Cents cents_of(const std::string& text, char decimal_mark = '.') {
    if (text.empty()) return 0;
    const books::AmountReading r = books::parse_amount(text, decimal_mark);
    EXPECT_TRUE(r.amount) << "'" << text << "': " << r.problem;
    return r.amount ? r.amount->cents : 0;
}

// Each account's own balance (not its sub-accounts') over [begin, end), as
// the tool prints it: debits positive. Empty dates leave the period open.
// hledger prints a journal's amounts with its decimal mark, ledger-cli's
// quantities have a point.
inline std::map<std::string, books::Cents> tool_balances(const std::string& tool, const std::string& journal,
                                                         const std::string& begin, const std::string& end,
                                                         char journal_decimal_mark = '.') {
    std::string period;
    if (!begin.empty()) period += " -b " + begin;
    if (!end.empty()) period += " -e " + end;
    std::map<std::string, books::Cents> balances;
    if (tool == "hledger") {
        std::istringstream text(output_of("hledger -f " + journal + " balance --flat --no-total -O csv" + period));
        for (std::string line; std::getline(text, line);) {
            // "account","balance"
            const std::size_t middle = line.find("\",\"");
            if (line.size() < 5 || middle == std::string::npos || line.starts_with("\"account\"")) continue;
            std::string account = line.substr(1, middle - 1);
            for (std::size_t q = account.find("\"\""); q != std::string::npos; q = account.find("\"\"", q + 1))
                account.erase(q, 1);  // CSV doubles a quote
            balances[account] = cents_of(line.substr(middle + 3, line.size() - middle - 4), journal_decimal_mark);
        }
    } else {
        std::istringstream text(output_of("ledger -f " + journal + " balance --flat --no-total --empty" + period +
                                          " --format '%(account)\\t%(quantity(scrub(amount)))\\n'"));
        for (std::string line; std::getline(text, line);) {
            const std::size_t tab = line.find('\t');
            if (tab == std::string::npos) continue;
            balances[line.substr(0, tab)] = cents_of(line.substr(tab + 1));
        }
    }
    return balances;
}

// A report that prints the balance of accounts 1 to `last`, one a line.
inline std::string every_account_report(int last) {
    std::string report = "REM,every account's balance, one a line\r\n";
    for (int n = 1; n <= last; ++n) report += "PA," + std::to_string(n) + ",############.##\r\nLF\r\n";
    return report;
}

// Runs EVERY.REP on the ledger in mode M or Y; each account's printed balance.
inline std::vector<books::Cents> printed_balances(const TempDir& dir, const std::string& ledger, int last, char mode) {
    dir.write("EVERY.REP", every_account_report(last));
    const CommandRun run = quorvel(dir, "run --ledger " + ledger + " --report EVERY --printer EVERY.PRN --mode " +
                                            std::string(1, mode));
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string printed = dir.read("EVERY.PRN");
    std::vector<books::Cents> out;
    std::size_t start = 0;
    for (int n = 1; n <= last; ++n) {
        const std::size_t end = printed.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "the printout ends before account " << n;
            break;
        }
        std::string line = printed.substr(start, end - start);
        start = end + 2;
        EXPECT_EQ(line.find('%'), std::string::npos) << "account " << n << " overflows its format: " << line;
        out.push_back(cents_of(line));
    }
    return out;
}

// The balance a report prints, from a tool's: L, C and I with the sign turned.
inline books::Cents signed_by_type(char type_letter, books::Cents tool_cents) {
    return type_letter == 'L' || type_letter == 'C' || type_letter == 'I' ? -tool_cents : tool_cents;
}

struct Account {
    int number;
    char type_letter;
    std::string account;  // the journal's name
};

// The accounts file of an import in the test's directory.
inline std::vector<Account> chart_of(const TempDir& dir) {
    std::vector<Account> out;
    for (const books::ChartAccount& a : books::read_accounts_file(dir.read("ACCOUNTS.csv"), "ACCOUNTS.csv"))
        out.push_back({a.number, a.type_letter, a.account});
    return out;
}

}  // namespace test_support
