// The books against the reference tools: what import makes prints, account by
// account, the balances that ledger-cli and hledger give for the same journal
// and period; what export writes gives in those tools the balances that the
// reports print; and the way back through both gives the same figures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>

#include "books/accounts_file.h"
#include "books/dates.h"
#include "books/journal_reader.h"
#include "engine/ledger_files.h"
#include "tests/commands/books_support.h"

using namespace test_support;

namespace {

// A small generator of our own, the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::int64_t between(std::int64_t low, std::int64_t high) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + static_cast<std::int64_t>((state_ >> 33) % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t state_;
};

std::string dollars(books::Cents cents, bool commas) {
    const books::Cents magnitude = cents < 0 ? -cents : cents;
    std::string units = std::to_string(magnitude / 100);
    if (commas)
        for (int at = static_cast<int>(units.size()) - 3; at > 0; at -= 3) units.insert(static_cast<std::size_t>(at), 1, ',');
    char tail[8];
    std::snprintf(tail, sizeof tail, ".%02lld", static_cast<long long>(magnitude % 100));
    return (cents < 0 ? "-$" : "$") + units + tail;
}

// Seven months of a small business's journal, from an opening in August 2025
// to February 2026: two-posting transactions, splits of three and four
// postings with the last amount left out, unbalanced virtual postings, both
// date forms, statuses, codes, comments, and an account with postings of
// its own beside its sub-account's.
std::string generated_journal(std::uint64_t seed) {
    const char* accounts[] = {
        "Assets:Bank:Checking", "Assets:Cash",        "Assets:Receivable",      "Liabilities:Card",
        "Liabilities:Loan",     "Equity:Owner",       "Income:Sales",           "Income:Sales:Online",
        "Income:Interest",      "Expenses:Rent",      "Expenses:Food",          "Expenses:Food:Groceries",
        "Expenses:Travel",      "Expenses:Bank Fees",
    };
    Random random(seed);
    const auto pick = [&] { return std::string(accounts[random.between(0, std::size(accounts) - 1)]); };
    std::string j = "; generated\naccount Assets:Bank:Checking\naccount Equity:Owner\n\n"
                    "2025-08-31 * Opening\n    Assets:Bank:Checking  $12,000.00\n    Liabilities:Loan  $-5,000.00\n"
                    "    Equity:Owner\n\n";
    int code = 100;
    for (int month = 9; month <= 14; ++month) {
        const int year = month > 12 ? 2026 : 2025;
        const int m = month > 12 ? month - 12 : month;
        for (int k = 0; k < 14; ++k) {
            const int day = static_cast<int>(random.between(1, 28));
            char date[16];
            if (k % 3 == 0) std::snprintf(date, sizeof date, "%04d/%d/%d", year, m, day);
            else std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, m, day);
            j += date;
            j += k % 4 == 0 ? " * " : k % 4 == 1 ? " ! " : " ";
            if (k % 5 == 0) j.append("(").append(std::to_string(code++)).append(") ");
            j += "entry " + std::to_string(k) + (k % 6 == 0 ? "  ; a note\n" : "\n");
            const int postings = k % 4 == 3 ? static_cast<int>(random.between(3, 4)) : 2;
            books::Cents sum = 0;
            for (int p = 0; p < postings; ++p) {
                const std::string account = pick();
                if (p == postings - 1 && (postings > 2 || k % 2 == 0)) {
                    j += "    " + account + "\n";  // the amount left out
                    break;
                }
                books::Cents cents = random.between(-250000, 250000);
                if (p == postings - 1) cents = -sum;
                sum += cents;
                j.append(k % 7 == 0 ? "\t" : "    ").append(account).append("  ").append(dollars(cents, k % 2 == 1));
                j.append(p == 0 && k % 5 == 1 ? "  ; tag: x\n" : "\n");
            }
            if (k == 9) j += "    (" + pick() + ")  " + dollars(random.between(-5000, 5000), false) + "\n";
            j += "\n";
        }
    }
    return j;
}

// Every form that the journal reader takes, read by both tools: each
// account's balance there is the sum of the postings that the reader hands on.
TEST(BooksReference, TheSubsetReadsAlikeInBothTools) {
    if (!require_tool("ledger") || !require_tool("hledger")) return;
    const std::string text =
        "\xEF\xBB\xBF; books of 2026\r\n"
        "# a note\n"
        "* another\n"
        "account Assets:Cash on Hand  ; number: 3, letter: A\n"
        "    ; a comment under the directive\n"
        "account Expenses:Caf\xC3\xA9\n"
        "\n"
        "2026-02-03 * (1042) Groceries and cash  ; paid\n"
        "    Expenses:Caf\xC3\xA9          $12.50  ; tag: x\n"
        "\t! Assets:Cash on Hand \t-$2.50\n"
        "    ; a comment inside\n"
        "    Liabilities:Card\n"
        "    (Assets:Memo)   $-1,000.00\n"
        "2026/3/1 ! Second\n"
        "    * Assets:Cash on Hand  $ 5\n"
        "    Income:Sales  -$5\n"
        "\n"
        "2026/03/02 (x-1) Third, with odd names ; and a comment\n"
        "    Assets:Bank #2 (old)  $1,000,000.00\n"
        "    Income:Sales:A&B 50%  $-999.99\n"
        "    Equity:Owner's \"share\"\t\t$-999,000.01\n"
        "2026-03-03\n"
        "    Assets:Cash on Hand  $0\n"
        "    Income:Sales  $0.00\n";
    const books::Journal journal = books::read_journal(text, "subset.journal");
    std::map<std::string, books::Cents> expected;
    for (const books::Transaction& t : journal.transactions)
        for (const books::Posting& p : t.postings) expected[p.account] += p.cents;
    ASSERT_EQ(expected.size(), 8u);
    TempDir dir;
    dir.write("subset.journal", text);
    for (const std::string tool : {"ledger", "hledger"}) {
        std::map<std::string, books::Cents> balances = tool_balances(tool, "subset.journal", "", "");
        std::erase_if(balances, [](const auto& b) { return b.second == 0; });
        std::map<std::string, books::Cents> nonzero = expected;
        std::erase_if(nonzero, [](const auto& b) { return b.second == 0; });
        EXPECT_EQ(balances, nonzero) << tool;
    }
}

// Import a generated journal, then print every account in modes M and Y: each
// balance is hledger's and ledger-cli's over the same period, signed by the
// type letter. The fiscal year starts in January and, across the turn of the
// year, in October.
TEST(BooksReference, ImportedBalancesAreTheToolsBalances) {
    if (!require_tool("ledger") || !require_tool("hledger")) return;
    for (const int year_start : {1, 10}) {
        TempDir dir;
        dir.write("books.journal", generated_journal(20260131));
        const CommandRun run = quorvel(dir, "import books.journal --month 2026-01 --year-start " + std::to_string(year_start));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Account> chart = chart_of(dir);
        ASSERT_EQ(chart.size(), 14u);
        const int last = chart.back().number;
        const std::vector<books::Cents> month = printed_balances(dir, "01-26", last, 'M');
        const std::vector<books::Cents> year = printed_balances(dir, "01-26", last, 'Y');
        const std::string fiscal = year_start == 1 ? "2026-01-01" : "2025-10-01";
        for (const std::string tool : {"hledger", "ledger"}) {
            const auto in_month = tool_balances(tool, "books.journal", "2026-01-01", "2026-02-01");
            const auto to_date = tool_balances(tool, "books.journal", "", "2026-02-01");
            const auto in_year = tool_balances(tool, "books.journal", fiscal, "2026-02-01");
            bool moved = false;
            for (const Account& a : chart) {
                const auto at = [&](const std::map<std::string, books::Cents>& b) {
                    const auto it = b.find(a.account);
                    return signed_by_type(a.type_letter, it == b.end() ? 0 : it->second);
                };
                const std::size_t i = static_cast<std::size_t>(a.number - 1);
                EXPECT_EQ(month.at(i), at(in_month)) << tool << " " << a.account << " month";
                const bool balance_sheet = a.type_letter == 'A' || a.type_letter == 'L' || a.type_letter == 'C';
                EXPECT_EQ(year.at(i), at(balance_sheet ? to_date : in_year)) << tool << " " << a.account << " year";
                moved = moved || month.at(i) != 0;
            }
            EXPECT_TRUE(moved) << "the month moved no account";
        }
    }
}

// A spreadsheet's rows over four months, in the forms spreadsheets write:
// quoted fields with commas and quotes, CR LF, both date forms, the currency
// symbol before or after the sign, thousands commas.
std::string generated_csv(std::uint64_t seed) {
    const char* accounts[] = {"Assets:Bank", "Assets:Cash", "Liabilities:Card", "Equity:Owner", "Income:Sales",
                              "Income:Sales:Online", "Expenses:Rent", "Expenses:Food"};
    Random random(seed);
    std::string csv = "date,debit,credit,amount,description\r\n";
    for (int month = 11; month <= 14; ++month) {
        const int year = month > 12 ? 2026 : 2025;
        const int m = month > 12 ? month - 12 : month;
        for (int k = 0; k < 15; ++k) {
            char date[16];
            const int day = static_cast<int>(random.between(1, 28));
            if (k % 2 == 0) std::snprintf(date, sizeof date, "%04d-%02d-%02d", year, m, day);
            else std::snprintf(date, sizeof date, "%04d/%d/%d", year, m, day);
            const books::Cents cents = random.between(-90000, 400000);
            std::string amount = dollars(cents, k % 3 != 0);
            if (k % 4 == 1 && cents < 0) amount = "$-" + amount.substr(2);  // the sign after the symbol
            csv.append(date).append(",").append(accounts[random.between(0, 7)]).append(",");
            csv.append(accounts[random.between(0, 7)]).append(",\"").append(amount).append("\",");
            csv.append(k % 5 == 0 ? "\"Row, with \"\"quotes\"\"\"" : "row").append("\r\n");
        }
    }
    return csv;
}

// Import a spreadsheet, then print every account in modes M and Y: each
// balance is what hledger gives for the same rows, read with CSV rules that
// debit the one account and credit the other.
TEST(BooksReference, ImportedSpreadsheetIsHledgersCsv) {
    if (!require_tool("hledger")) return;
    TempDir dir;
    dir.write("books.csv", generated_csv(20260228));
    dir.write("books.csv.rules", "skip 1\nfields date, debit, credit, amount, description\naccount1 %debit\naccount2 %credit\n");
    const CommandRun run = quorvel(dir, "import books.csv --month 2026-02");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Account> chart = chart_of(dir);
    const int last = chart.back().number;
    const std::vector<books::Cents> month = printed_balances(dir, "02-26", last, 'M');
    const std::vector<books::Cents> year = printed_balances(dir, "02-26", last, 'Y');
    const auto in_month = tool_balances("hledger", "books.csv", "2026-02-01", "2026-03-01");
    const auto to_date = tool_balances("hledger", "books.csv", "", "2026-03-01");
    const auto in_year = tool_balances("hledger", "books.csv", "2026-01-01", "2026-03-01");
    ASSERT_FALSE(to_date.empty());
    for (const Account& a : chart) {
        const auto at = [&](const std::map<std::string, books::Cents>& b) {
            const auto it = b.find(a.account);
            return signed_by_type(a.type_letter, it == b.end() ? 0 : it->second);
        };
        const std::size_t i = static_cast<std::size_t>(a.number - 1);
        EXPECT_EQ(month.at(i), at(in_month)) << a.account << " month";
        const bool balance_sheet = a.type_letter == 'A' || a.type_letter == 'L' || a.type_letter == 'C';
        EXPECT_EQ(year.at(i), at(balance_sheet ? to_date : in_year)) << a.account << " year";
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The journal names of an export, by number, from its account directives.
std::map<int, std::string> exported_names(const std::string& journal) {
    std::map<int, std::string> names;
    static const std::regex directive{"account (.*)  ; number: ([0-9]+).*"};
    std::size_t start = 0;
    while (start < journal.size()) {
        std::size_t end = journal.find('\n', start);
        if (end == std::string::npos) end = journal.size();
        std::smatch m;
        const std::string line = journal.substr(start, end - start);
        if (std::regex_match(line, m, directive)) names[std::stoi(m[2])] = m[1];
        start = end + 1;
    }
    return names;
}

// Export the sample books: over all dates ledger-cli (and hledger) give the
// year-to-date figures of every A, L, C, I and E account, from the month's
// first day the month's, each signed by its type letter.
TEST(BooksReference, ExportedBalancesAreTheReportsBalances) {
    if (!require_tool("ledger") || !require_tool("hledger")) return;
    TempDir dir;
    dir.copy_sample("11-11.ACC");
    dir.copy_sample("11-11.TRN");
    const CommandRun run = quorvel(dir, "export --ledger 11-11 -o SAMPLE.journal");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("account 38 (Type H:MILLBROOK HARDWARE) has type letter H"), std::string::npos) << run.err;
    const std::map<int, std::string> names = exported_names(dir.read("SAMPLE.journal"));
    const std::string accounts = dir.read("11-11.ACC");
    const int last = static_cast<int>(accounts.size() / engine::account_record_length);
    const std::vector<books::Cents> month = printed_balances(dir, "11-11", last, 'M');
    const std::vector<books::Cents> year = printed_balances(dir, "11-11", last, 'Y');
    for (const std::string tool : {"ledger", "hledger"}) {
        const auto all_dates = tool_balances(tool, "SAMPLE.journal", "", "");
        const auto from_first = tool_balances(tool, "SAMPLE.journal", "2011-11-01", "");
        int compared = 0;
        for (int n = 1; n <= last; ++n) {
            const char letter = accounts[static_cast<std::size_t>(n - 1) * 36 + 25];
            if (std::string_view("ALCIE").find(letter) == std::string_view::npos) continue;
            ASSERT_EQ(names.count(n), 1u) << "account " << n << " has no directive";
            const std::string& name = names.at(n);
            const auto at = [&](const std::map<std::string, books::Cents>& b) {
                const auto it = b.find(name);
                return signed_by_type(letter, it == b.end() ? 0 : it->second);
            };
            EXPECT_EQ(year.at(static_cast<std::size_t>(n - 1)), at(all_dates)) << tool << " " << name << " all dates";
            EXPECT_EQ(month.at(static_cast<std::size_t>(n - 1)), at(from_first)) << tool << " " << name << " month";
            ++compared;
        }
        EXPECT_EQ(compared, 38) << tool;
    }
}

std::string masked(const std::string& printout) {
    static const std::regex date{"[0-9]{2}-[0-9]{2}-[0-9]{4}"};
    static const std::regex time{"[0-9]{2}:[0-9]{2}:[0-9]{2}"};
    return std::regex_replace(std::regex_replace(printout, date, "MM-DD-YYYY"), time, "hh:mm:ss");
}

// The sample's printouts and every account's balance in both modes.
struct Figures {
    std::map<std::string, std::string> printouts;
    std::vector<books::Cents> month, year;
};

Figures figures_of(const TempDir& dir, int last) {
    Figures f;
    for (const char* report : {"BALANCE", "INCOME", "TRIAL"}) {
        dir.copy_sample(std::string(report) + ".REP");
        for (const char* mode : {"M", "Y"}) {
            const CommandRun run = quorvel(dir, std::string("run --ledger 11-11 --report ") + report +
                                                    " --printer OUT.PRN --mode " + mode);
            EXPECT_EQ(run.status, 0) << report << run.err;
            f.printouts[std::string(report) + "." + mode] = masked(dir.read("OUT.PRN"));
        }
    }
    f.month = printed_balances(dir, "11-11", last, 'M');
    f.year = printed_balances(dir, "11-11", last, 'Y');
    return f;
}

// Back again: the export of the sample books imported afresh, and the sample
// journal with its accounts file, print as the sample books do, report for
// report and account for account; the shipped printouts among them.
TEST(BooksReference, BothWaysBackGiveTheSampleFigures) {
    TempDir sample;
    sample.copy_sample("11-11.ACC");
    sample.copy_sample("11-11.TRN");
    const int last = static_cast<int>(sample.read("11-11.ACC").size() / engine::account_record_length);
    const Figures expected = figures_of(sample, last);
    for (const char* golden : {"BALANCE.Y", "INCOME.M", "INCOME.Y", "TRIAL.Y"})
        EXPECT_EQ(expected.printouts.at(golden), read_file(std::string(QUORVEL_SOURCE_DIR) + "/tests/golden/" + golden + ".prn"));
    ASSERT_EQ(quorvel(sample, "export --ledger 11-11 -o EXPORT.journal").status, 0);

    TempDir from_export;
    from_export.write("EXPORT.journal", sample.read("EXPORT.journal"));
    const CommandRun again = quorvel(from_export, "import EXPORT.journal --month 2011-11");
    ASSERT_EQ(again.status, 0) << again.err;
    const Figures round_trip = figures_of(from_export, last);
    EXPECT_EQ(round_trip.printouts, expected.printouts);
    EXPECT_EQ(round_trip.month, expected.month);
    EXPECT_EQ(round_trip.year, expected.year);

    TempDir from_journal;
    from_journal.copy_sample("millbrook.journal");
    from_journal.copy_sample("ACCOUNTS.csv");
    const std::string accounts_before = from_journal.read("ACCOUNTS.csv");
    const CommandRun imported = quorvel(from_journal, "import millbrook.journal --month 2011-11");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    const Figures journal = figures_of(from_journal, last);
    EXPECT_EQ(journal.printouts, expected.printouts);
    EXPECT_EQ(journal.month, expected.month);
    EXPECT_EQ(journal.year, expected.year);
    EXPECT_EQ(from_journal.read("ACCOUNTS.csv"), accounts_before);  // nothing new, nothing written
    // The account file itself: the same names and type letters, record for record.
    const std::string made = from_journal.read("11-11.ACC"), shipped = sample.read("11-11.ACC");
    ASSERT_EQ(made.size(), shipped.size());
    for (std::size_t n = 0; n < made.size() / 36; ++n)
        EXPECT_EQ(made.substr(n * 36, 26), shipped.substr(n * 36, 26)) << "account " << n + 1;
}

// The whole way round: the sample journal imported with its accounts file,
// then exported with the same file, gives in ledger-cli and hledger the
// journal's own balances under its own account names, over all dates and for
// the month.
TEST(BooksReference, TheJournalComesBackUnderItsOwnNames) {
    if (!require_tool("ledger") || !require_tool("hledger")) return;
    TempDir dir;
    dir.copy_sample("millbrook.journal");
    dir.copy_sample("ACCOUNTS.csv");
    ASSERT_EQ(quorvel(dir, "import millbrook.journal --month 2011-11").status, 0);
    const CommandRun run = quorvel(dir, "export --ledger 11-11 --accounts ACCOUNTS.csv -o BACK.journal");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string tool : {"ledger", "hledger"}) {
        for (const char* begin : {"", "2011-11-01"}) {
            const auto original = tool_balances(tool, "millbrook.journal", begin, "");
            const auto back = tool_balances(tool, "BACK.journal", begin, "");
            int compared = 0;
            for (const Account& a : chart_of(dir)) {
                if (a.account.empty()) continue;
                const auto o = original.find(a.account), b = back.find(a.account);
                EXPECT_EQ(b == back.end() ? 0 : b->second, o == original.end() ? 0 : o->second)
                    << tool << " " << a.account << " from '" << begin << "'";
                ++compared;
            }
            EXPECT_EQ(compared, 38);
        }
    }
}

}  // namespace
