// The figures of the sample reports' golden printouts against ledger-cli, an
// accounting program of its own: every asset, liability, capital, income and
// expense account figure equals ledger's balance of that account for the
// report's period, and the balance sheet balances. The goldens are the
// program's own output; this is what makes them evidence.
//
// ledger reads the sample books as a journal: the November transactions as
// tools/make_ledger writes them (which must write exactly sample/11-11.ACC and
// 11-11.TRN, or the journal would describe other books), and an opening entry
// on 31 October made here from the stored balances of sample/11-11.ACC. ledger
// keeps debits positive, so liability, capital and income figures are ledger's
// with the sign turned.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "-10,305.00" as cents.
std::int64_t printed_cents(std::string text) {
    std::erase(text, ',');
    return std::llround(std::strtod(text.c_str(), nullptr) * 100);
}

// One account of the account file, read here by its byte positions: name in
// bytes 0-24, type letter in byte 25, stored balance in bytes 26-35.
struct SampleAccount {
    int number;
    std::string name;
    char letter;
    std::int64_t stored_cents;
};

std::vector<SampleAccount> sample_accounts() {
    const std::string bytes = file_text((sample_dir() / "11-11.ACC").string());
    std::vector<SampleAccount> accounts;
    for (std::size_t at = 0; at + 36 <= bytes.size(); at += 36) {
        const std::string balance = bytes.substr(at + 26, 10);
        accounts.push_back({static_cast<int>(at / 36) + 1, trimmed(bytes.substr(at, 25)), bytes[at + 25],
                            std::llround(std::strtod(balance.c_str(), nullptr) * 100)});
    }
    return accounts;
}

bool debit_side(char letter) { return letter == 'A' || letter == 'E'; }
bool ordinary(char letter) { return std::string_view("ALCIE").find(letter) != std::string_view::npos; }

std::string journal_name(const SampleAccount& a) {
    const std::map<char, const char*> groups{
        {'A', "Assets"}, {'L', "Liabilities"}, {'C', "Equity"}, {'I', "Income"}, {'E', "Expenses"}};
    char text[40];
    std::snprintf(text, sizeof text, "%s:A%04d", groups.at(a.letter), a.number);
    return text;
}

std::string command_output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

// ledger's balances in cents, by account name ("Assets:A0001") and by top
// account ("Assets"), for the month of November or the year to its end.
struct LedgerBalances {
    std::map<std::string, std::int64_t> by_account;
    std::int64_t of(const std::string& name) const {
        const auto found = by_account.find(name);
        return found == by_account.end() ? 0 : found->second;
    }
};

LedgerBalances ledger_balances(const std::string& journal, char mode, bool top_only) {
    // --flat lists every account; --depth 1 (without --flat) only the top ones.
    const std::string command = "ledger -f " + journal + " --empty --no-total" +
                                (top_only ? " --depth 1" : " --flat") + (mode == 'M' ? " -b 2011/11/01" : "") +
                                " -e 2011/12/01 balance --balance-format '%(account)\\t%(quantity(scrub(display_total)))\\n'";
    LedgerBalances result;
    std::istringstream lines(command_output(command));
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        result.by_account[line.substr(0, tab)] = printed_cents(line.substr(tab + 1));
    }
    EXPECT_FALSE(result.by_account.empty()) << command << " printed no balances";
    return result;
}

// A printout line that ends in a figure: the text before it and where it ends.
struct FigureLine {
    std::string label;      // account name, or a caption such as "TOTAL ASSETS"
    int account_number;     // the trial balance's ACCT column, or 0
    std::int64_t cents;
    std::size_t end_column; // one past the figure's last character
};

std::vector<FigureLine> figure_lines(const std::string& printout) {
    static const std::regex line_form{R"(^ *(?:([0-9]+)  )?(\S.*?) {2,}(-?[0-9][0-9,]*\.[0-9]{2}) *$)"};
    std::vector<FigureLine> lines;
    std::istringstream in(printout);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::smatch m;
        if (!std::regex_match(line, m, line_form)) continue;
        lines.push_back({trimmed(m[2].str()), m[1].matched ? std::stoi(m[1].str()) : 0, printed_cents(m[3].str()),
                         static_cast<std::size_t>(m.position(3) + m.length(3))});
    }
    return lines;
}

class SampleFigures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system("command -v ledger > /dev/null"), 0)
            << "ledger-cli is not installed (Debian package ledger; tools/install-deps installs it): "
               "the sample reports' figures cannot be checked";
        const std::string make_ledger = QUORVEL_BINARY_DIR "/tools/make_ledger";
        ASSERT_EQ(std::system((make_ledger + " sample . --journal november.journal > /dev/null").c_str()), 0);
        ASSERT_EQ(dir.read("11-11.ACC"), file_text((sample_dir() / "11-11.ACC").string()))
            << "make_ledger no longer writes the sample account file";
        ASSERT_EQ(dir.read("11-11.TRN"), file_text((sample_dir() / "11-11.TRN").string()))
            << "make_ledger no longer writes the sample transaction file";
        accounts = sample_accounts();
        std::string opening = "2011/10/31 Opening balances\n";
        for (const SampleAccount& a : accounts) {
            if (!ordinary(a.letter) || a.stored_cents == 0) continue;
            const std::int64_t cents = debit_side(a.letter) ? a.stored_cents : -a.stored_cents;
            const long long magnitude = std::llabs(cents);
            char amount[32];
            std::snprintf(amount, sizeof amount, "$%s%lld.%02lld", cents < 0 ? "-" : "", magnitude / 100,
                          magnitude % 100);
            opening += "    " + journal_name(a) + "    " + amount + "\n";
        }
        dir.write("books.journal", opening + "\n" + dir.read("november.journal"));
        for (char mode : {'M', 'Y'}) {
            per_account[mode] = ledger_balances("books.journal", mode, false);
            per_group[mode] = ledger_balances("books.journal", mode, true);
        }
    }

    // The account's figure as a report prints it: ledger's, turned for the credit side.
    std::int64_t expected(const SampleAccount& a, char mode) {
        const std::int64_t cents = per_account[mode].of(journal_name(a));
        return debit_side(a.letter) ? cents : -cents;
    }
    std::int64_t group(const char* name, char mode) { return per_group[mode].of(name); }

    // Checks every account line of the printout; returns the numbers of the accounts found.
    std::set<int> check_accounts(const std::string& golden, char mode) {
        std::set<int> found;
        for (const FigureLine& line : figure_lines(file_text(QUORVEL_SOURCE_DIR "/tests/golden/" + golden))) {
            for (const SampleAccount& a : accounts) {
                if (!ordinary(a.letter) || a.name != line.label) continue;
                if (line.account_number != 0) {
                    EXPECT_EQ(line.account_number, a.number) << golden << ": " << a.name;
                }
                EXPECT_EQ(line.cents, expected(a, mode)) << golden << ": " << a.name << " (" << journal_name(a) << ")";
                found.insert(a.number);
            }
        }
        return found;
    }
    std::set<int> accounts_of(std::string_view letters) {
        std::set<int> numbers;
        for (const SampleAccount& a : accounts)
            if (letters.find(a.letter) != std::string_view::npos) numbers.insert(a.number);
        return numbers;
    }
    // The figure of the line whose text is `label`; fails when there is none.
    std::int64_t figure(const std::string& golden, const std::string& label) {
        for (const FigureLine& line : figure_lines(file_text(QUORVEL_SOURCE_DIR "/tests/golden/" + golden)))
            if (line.label == label) return line.cents;
        ADD_FAILURE() << golden << " has no figure for " << label;
        return 0;
    }

    TempDir dir;
    std::vector<SampleAccount> accounts;
    std::map<char, LedgerBalances> per_account;
    std::map<char, LedgerBalances> per_group;
};

// The hand-made opening entry and the journal agree with ledger's own check:
// ledger refuses an entry that does not balance, and the books' totals net to
// zero, so the figures below compare against a complete set of books.
TEST_F(SampleFigures, TheJournalBalances) {
    for (char mode : {'M', 'Y'}) {
        const std::int64_t sum = group("Assets", mode) + group("Liabilities", mode) + group("Equity", mode) +
                                 group("Income", mode) + group("Expenses", mode);
        EXPECT_EQ(sum, 0) << mode;
    }
}

// BALANCE in year-to-date mode: each asset, liability and capital figure is
// ledger's; the totals are ledger's; assets = liabilities + capital.
TEST_F(SampleFigures, BalanceSheetYearToDate) {
    EXPECT_EQ(check_accounts("BALANCE.Y.prn", 'Y'), accounts_of("ALC"));
    const std::int64_t assets = figure("BALANCE.Y.prn", "TOTAL ASSETS");
    const std::int64_t liabilities = figure("BALANCE.Y.prn", "TOTAL LIABILITIES");
    const std::int64_t capital = figure("BALANCE.Y.prn", "TOTAL CAPITAL");
    EXPECT_EQ(assets, group("Assets", 'Y'));
    EXPECT_EQ(liabilities, -group("Liabilities", 'Y'));
    EXPECT_EQ(figure("BALANCE.Y.prn", "NET INCOME"), -(group("Income", 'Y') + group("Expenses", 'Y')));
    EXPECT_EQ(capital, -(group("Equity", 'Y') + group("Income", 'Y') + group("Expenses", 'Y')));
    EXPECT_EQ(assets, liabilities + capital);
    EXPECT_EQ(figure("BALANCE.Y.prn", "LIABILITIES AND CAPITAL"), assets);
}

// INCOME for the month and for the year: each income and expense figure is
// ledger's for that period, and so are total revenue and net income.
TEST_F(SampleFigures, IncomeStatementMonthAndYear) {
    for (const auto& [golden, mode] : {std::pair{"INCOME.M.prn", 'M'}, std::pair{"INCOME.Y.prn", 'Y'}}) {
        EXPECT_EQ(check_accounts(golden, mode), accounts_of("IE")) << golden;
        EXPECT_EQ(figure(golden, "TOTAL REVENUE"), -group("Income", mode)) << golden;
        EXPECT_EQ(figure(golden, "NET INCOME"), -(group("Income", mode) + group("Expenses", mode))) << golden;
    }
}

// TRIAL in year-to-date mode: every account figure is ledger's, asset and
// expense figures in the debit column and the others in the credit column,
// and the column totals are ledger's debits and credits, equal.
TEST_F(SampleFigures, TrialBalanceYearToDate) {
    EXPECT_EQ(check_accounts("TRIAL.Y.prn", 'Y'), accounts_of("ALCIE"));
    std::set<std::size_t> debit_ends, credit_ends;
    std::int64_t debits = 0, credits = 0;
    for (const FigureLine& line : figure_lines(file_text(QUORVEL_SOURCE_DIR "/tests/golden/TRIAL.Y.prn"))) {
        for (const SampleAccount& a : accounts) {
            if (!ordinary(a.letter) || a.name != line.label) continue;
            (debit_side(a.letter) ? debit_ends : credit_ends).insert(line.end_column);
            (debit_side(a.letter) ? debits : credits) += line.cents;
        }
    }
    ASSERT_EQ(debit_ends.size(), 1u) << "debit figures in more than one column";
    ASSERT_EQ(credit_ends.size(), 1u) << "credit figures in more than one column";
    EXPECT_LT(*debit_ends.begin(), *credit_ends.begin());
    EXPECT_EQ(debits, group("Assets", 'Y') + group("Expenses", 'Y'));
    EXPECT_EQ(credits, -(group("Liabilities", 'Y') + group("Equity", 'Y') + group("Income", 'Y')));
    EXPECT_EQ(debits, credits);
    EXPECT_EQ(figure("TRIAL.Y.prn", "TOTAL DEBITS"), debits);
    EXPECT_EQ(figure("TRIAL.Y.prn", "TOTAL CREDITS"), credits);
    EXPECT_EQ(figure("TRIAL.Y.prn", "DIFFERENCE"), 0);
}

}  // namespace
