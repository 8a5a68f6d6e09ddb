// The balance computation: month and year-to-date balances in the scratch
// file, with their progress lines on the console.
#include "engine/balances.h"

#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>

#include "platform/failure.h"
#include "shell/report_screen.h"
#include "values/number_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_device.h"

namespace {

using namespace engine;
using values::parse_number;
using test_support::TempDir;

std::string account(const std::string& name, char type_letter, const std::string& stored = "") {
    return account_record_bytes({name, type_letter, stored});
}

std::string transaction(const std::string& debit, const std::string& credit, const std::string& amount,
                        const std::string& date = "11/05/11") {
    return transaction_record_bytes({date, debit, credit, amount, "TEST ENTRY"});
}

// A ledger 11-11 in a fresh directory, run through compute_balances.
class Books {
public:
    Books(const std::string& accounts, const std::string& transactions) {
        dir_.write("11-11.ACC", accounts);
        dir_.write("11-11.TRN", transactions);
    }
    void run(ReportMode mode) {
        open_ledger_files(files, "11-11");
        compute_balances(files, mode, totals, report_screen);
    }
    std::string scratch(std::int64_t n) const { return read_scratch(files, n); }
    std::pair<int, int> failure(ReportMode mode) {
        try {
            run(mode);
        } catch (const platform::Failure& f) {
            return {f.error_number, f.error_location};
        }
        return {0, 0};
    }
    const TempDir& dir() const { return dir_; }

    test_support::VirtualDevice device;
    screen::Console console{device};
    shell::ConsoleReportScreen report_screen{console};
    TotalsRegister totals;
    LedgerFiles files;

private:
    TempDir dir_;
};

std::string padded(const std::string& text) { return text + std::string(10 - text.size(), ' '); }

// A debit adds for E and A and subtracts for every other letter; a credit adds
// for I, C and L and subtracts for every other letter.
TEST(ComputeBalances, SignRulesBySideAndTypeLetter) {
    const struct {
        char type_letter;
        const char* debit_50;
        const char* credit_50;
    } cases[] = {
        {'E', " 50", "-50"}, {'A', " 50", "-50"}, {'L', "-50", " 50"}, {'C', "-50", " 50"}, {'I', "-50", " 50"},
        {'H', "-50", "-50"}, {'S', "-50", "-50"}, {'T', "-50", "-50"}, {'G', "-50", "-50"}, {' ', "-50", "-50"},
        {'e', "-50", "-50"}, {'a', "-50", "-50"}, {'l', "-50", "-50"},
    };
    std::string accounts, transactions;
    int n = 0;
    for (const auto& c : cases) {
        accounts += account("DEBITED", c.type_letter) + account("CREDITED", c.type_letter);
        transactions += transaction(std::to_string(n + 1), "", "50.00") + transaction("", std::to_string(n + 2), "50");
        n += 2;
    }
    Books books(accounts, transactions);
    books.run(ReportMode::month);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(books.scratch(2 * i + 1), padded(cases[i].debit_50)) << "debit, type '" << cases[i].type_letter << "'";
        EXPECT_EQ(books.scratch(2 * i + 2), padded(cases[i].credit_50)) << "credit, type '" << cases[i].type_letter << "'";
    }
}

// Empty slots, blank and zero sides change nothing; the debit is stored before
// the credit reads, so one account on both sides takes both changes; a last
// record cut short is read with spaces in place of what it lacks.
TEST(ComputeBalances, SkippedSidesAndOneAccountOnBothSides) {
    const std::string accounts = account("RENT", 'E') + account("CASH", 'A') + account("SALES", 'I');
    const std::string transactions = transaction("    1", "    2", "   100.00") +
                                     transaction("    2", "    3", "  9999.00", " 1/05/11") +  // empty slot
                                     transaction("     ", "     ", "   500.00") +
                                     transaction("00000", "    3", "    25.25") +
                                     transaction("    2", "  000", "    10.10") +
                                     transaction("    1", "    1", "    70.00") +
                                     transaction("    2", "    3", "   123").substr(0, 24);  // cut short
    Books books(accounts, transactions);
    books.run(ReportMode::month);
    EXPECT_EQ(transaction_count(books.files), 7);
    EXPECT_EQ(books.scratch(1), padded(" 100"));
    EXPECT_EQ(books.scratch(2), padded(" 33.1"));
    EXPECT_EQ(books.scratch(3), padded(" 148.25"));
    EXPECT_EQ(books.scratch(4), padded(""));
    // The empty slot's number still showed in the counter, which ends at 7.
    EXPECT_EQ(books.console.row_text(12).substr(29, 12), "TRANS:   7  ");
}

// The progress lines: "Computing balances..." from column 30 of row 11,
// "TRANS:" at (12, 30) with its counter from column 38, and in mode Y
// "ACCTS: " at (13, 30) counting to 1000, even over a short account file.
// Nothing else on the screen changes.
TEST(ComputeBalances, ProgressLinesOnTheConsole) {
    std::string transactions;
    for (int i = 0; i < 1234; ++i) transactions += transaction("    1", "    2", "1");
    Books books(account("CASH", 'A') + account("LOAN", 'L'), transactions);
    books.console.clear_screen();
    for (int row = 1; row <= 25; ++row) {
        books.console.move_cursor(row, 1);
        books.console.write_text(std::string(79, '.'));
    }
    books.run(ReportMode::year_to_date);
    for (int row = 1; row <= 25; ++row) {
        std::string expected = std::string(79, '.') + ' ';
        if (row == 11) expected.replace(29, 21, "Computing balances...");
        if (row == 12) expected.replace(29, 6, "TRANS:").replace(37, 6, " 1234 ");
        if (row == 13) expected.replace(29, 7, "ACCTS: ").replace(37, 6, " 1000 ");
        EXPECT_EQ(books.console.row_text(row), expected) << "row " << row;
    }
    EXPECT_EQ(books.scratch(1), padded(" 1234"));
    EXPECT_EQ(books.scratch(2), padded(" 1234"));
}

// Every value the counter passes through is format_number of it, so a growing
// counter covers the one before (9 to 10, 99 to 100, ...).
TEST(ComputeBalances, CounterShowsFormatNumberOfEachRecord) {
    for (int count : {1, 9, 10, 99, 100, 999, 1000, 10000}) {
        std::string transactions;
        for (int i = 0; i < count; ++i) transactions += transaction("", "", "", " 1/01/11");
        Books books(account("CASH", 'A'), transactions);
        books.run(ReportMode::month);
        EXPECT_EQ(books.console.row_text(12).substr(37, 8), padded(values::format_number(count)).substr(0, 8)) << count;
    }
}

// A failure leaves each counter at the record it failed on, the cursor behind
// it, as the error screen finds them: in the transaction pass (record 5001 of
// more than one run of records) and in the year-to-date pass (account 300).
TEST(ComputeBalances, AFailureLeavesTheCounterAtTheRecordThatFailed) {
    std::string transactions;
    for (int i = 0; i < 5000; ++i) transactions += transaction("1", "", "1");
    Books in_transactions(account("CASH", 'A'), transactions + transaction("1500", "", "1") + transaction("1", "", "1"));
    EXPECT_EQ(in_transactions.failure(ReportMode::month).first, platform::error::bad_record_number);
    EXPECT_EQ(in_transactions.console.row_text(12).substr(29, 15), "TRANS:   5001  ");
    EXPECT_EQ(in_transactions.console.cursor_column(), 44);

    std::string accounts;
    for (int n = 1; n < 300; ++n) accounts += account("CASH", 'A', "1");
    Books in_accounts(accounts + account("HUGE", 'A', "-999999.99"), transaction("1", "300", "1.50"));
    EXPECT_EQ(in_accounts.failure(ReportMode::year_to_date).first, platform::error::overflow);
    EXPECT_EQ(in_accounts.console.row_text(12).substr(29, 12), "TRANS:   1  ");  // -999999.99 - 1.50 has no text
    EXPECT_EQ(in_accounts.console.row_text(13).substr(29, 14), "ACCTS:   300  ");
    EXPECT_EQ(in_accounts.console.cursor_column(), 43);
}

// No transactions: "TRANS:" stands alone, and in mode M every scratch record
// of 1-1000 is ten spaces; totals 1-1000 are reset and total 0 is not.
TEST(ComputeBalances, EmptyTransactionFileAndReset) {
    Books books(account("CASH", 'A', "    500.00"), "");
    books.dir().write("LEDGTEMP.DAT", std::string(10010, '7'));  // left over from an earlier report
    books.totals.add_to_total(0, 5);
    books.totals.add_to_total(1, 9);
    books.totals.add_to_total(1000, 3);
    books.run(ReportMode::month);
    EXPECT_EQ(books.console.row_text(12).substr(29, 12), "TRANS:      ");
    // The leftover is cut to its 1000 records, all blank again.
    EXPECT_EQ(books.dir().read("LEDGTEMP.DAT"), std::string(10000, ' '));
    EXPECT_EQ(books.totals.at(0), 5);
    EXPECT_EQ(books.totals.at(1), 0);
    EXPECT_EQ(books.totals.at(1000), 0);
}

// Year to date: the stored balance is added for the nine letters; a result
// that reads back within a cent of zero (the cent taken in single precision)
// is blanked; other letters keep the month figure, unblanked; mode M never blanks.
TEST(ComputeBalances, YearToDateAddsStoredBalancesAndBlanksBelowACent) {
    const struct {
        char type_letter;
        const char* stored;
        const char* month_debit;  // debited this month, or empty
        const char* year_to_date;
        const char* month;
    } cases[] = {
        {'A', "   1000.00", "", " 1000", ""},
        {'E', "    200.50", "99.50", " 300", " 99.5"},
        {'A', "      .005", "", "", ""},
        {'A', "     -.004", "", "", ""},
        {'A', "       .01", "", " .01", ""},
        {'A', "      -.01", "", "-.01", ""},
        {'E', "     -0.01", "0.01", "", " .01"},
        {'A', "", ".0099999", "", " .0099999"},
        {'A', "", "-.0099999", "", "-.0099999"},
        {'H', "     12.34", "", " 12.34", ""},
        {'G', "", "", "", ""},
        {' ', "    500.00", ".004", "-.004", "-.004"},
        {'a', "    500.00", "", "", ""},
        {'L', "   -250.00", "50", "-300", "-50"},
    };
    std::string accounts, transactions;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        accounts += account("ACCOUNT", cases[i].type_letter, cases[i].stored);
        if (*cases[i].month_debit) transactions += transaction(std::to_string(i + 1), "", cases[i].month_debit);
    }
    for (ReportMode mode : {ReportMode::year_to_date, ReportMode::month}) {
        Books books(accounts, transactions);
        books.run(mode);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const char* expected = mode == ReportMode::month ? cases[i].month : cases[i].year_to_date;
            EXPECT_EQ(books.scratch(i + 1), padded(expected)) << "account " << i + 1 << " mode " << static_cast<char>(mode);
        }
    }
}

// An account number that reads as 0 skips its side; any other is rounded to a
// record number and must lie within 1-1000, or the run fails with bad record
// number at the side's step.
TEST(ComputeBalances, AccountNumbersOutsideTheRangeFail) {
    const struct {
        const char* debit;
        const char* credit;
        int error_number;
        int error_location;
        std::int64_t posted_to;
    } cases[] = {
        {"  2.5", "", 0, 0, 3},       {"  1.4", "", 0, 0, 1},         {" -0  ", "", 0, 0, 0},
        {"", "  0.0", 0, 0, 0},       {" 1000", "", 0, 0, 1000},      {"999.5", "", 0, 0, 1000},
        {"  0.4", "", 63, 211, 0},    {" 1001", "", 63, 211, 0},      {"   -5", "", 63, 211, 0},
        {"", " 1001", 63, 221, 0},    {"", "-0.50", 63, 221, 0},      {"    1", "99999", 63, 221, 1},
        {"1E400", "", 63, 211, 0},
    };
    for (const auto& c : cases) {
        Books books(account("CASH", 'A'), transaction(c.debit, c.credit, "10"));
        EXPECT_EQ(books.failure(ReportMode::month), std::make_pair(c.error_number, c.error_location))
            << '"' << c.debit << "\" \"" << c.credit << '"';
        // Only account 1 is in the account file; the others have no type
        // letter, so a debit to them subtracts.
        for (std::int64_t n : {1, 3, 1000})
            EXPECT_EQ(books.scratch(n), padded(n != c.posted_to ? "" : n == 1 ? " 10" : "-10")) << c.debit << " " << n;
        EXPECT_EQ(books.dir().read("LEDGTEMP.DAT").size(), 10000u);
    }
}

// A balance that no 10-character text holds to the cent stops the run with
// overflow; the scratch file keeps what was written before.
// A positive balance that needs all ten characters is stored without its
// sign position.
TEST(ComputeBalances, ABalanceTooWideForItsTextIsOverflow) {
    Books books(account("CASH", 'A') + account("SALES", 'I', "   1000.00"),
                transaction("1", "2", "999999.99") + transaction("1", "2", "0.01") + transaction("1", "", "9000000.01"));
    EXPECT_EQ(books.failure(ReportMode::month), std::make_pair(platform::error::overflow, 214));
    EXPECT_EQ(books.scratch(1), padded(" 1000000"));
    EXPECT_EQ(books.scratch(2), padded(" 1000000"));

    Books wide(account("CASH", 'A'), transaction("1", "", "999999.99") + transaction("1", "", "1.02"));
    EXPECT_EQ(wide.failure(ReportMode::month), std::make_pair(0, 0));
    EXPECT_EQ(wide.scratch(1), "1000001.01");

    Books year(account("SALES", 'I', "-999999.99"), transaction("1", "", "0.02"));
    EXPECT_EQ(year.failure(ReportMode::year_to_date), std::make_pair(platform::error::overflow, 233));
    EXPECT_EQ(year.scratch(1), padded("-.02"));

    Books year_wide(account("SALES", 'I', " 999999.99"), transaction("", "1", "0.02"));
    EXPECT_EQ(year_wide.failure(ReportMode::year_to_date), std::make_pair(0, 0));
    EXPECT_EQ(year_wide.scratch(1), "1000000.01");
}

// When the disk fills while the scratch file grows, the run fails with disk
// full at the step that wrote, and the file holds the records written before.
// The file size limit stands in for a full disk.
TEST(ComputeBalances, AFullDiskWhileTheScratchFileGrowsIsAFailure) {
    Books books(account("CASH", 'A'), transaction("1", "", "5"));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 5000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failure = books.failure(ReportMode::month);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous_handler);
    EXPECT_EQ(failure, std::make_pair(platform::error::disk_full, 201));
    EXPECT_EQ(books.dir().read("LEDGTEMP.DAT"), std::string(5000, ' '));
}

// The balances in whole cents, worked out from the records with the sign
// rules written out again: what compute_balances does in doubles through a
// ten-character text at every step, this does in integers. Comparing the two
// over thousands of transactions catches a balance that drifts by a cent in
// the repeated text round trips, which no small hand-made case shows; the
// sign rules it restates are pinned by hand below.
std::map<std::int64_t, std::int64_t> cent_model(const LedgerFiles& files, ReportMode mode) {
    std::map<std::int64_t, std::int64_t> cents;
    std::map<std::int64_t, char> letters;
    for (std::int64_t n = 1; n <= 1000; ++n) letters[n] = read_account(files, n).type_letter;
    for (std::int64_t i = 1; i <= transaction_count(files); ++i) {
        const TransactionRecord t = read_transaction(files, i);
        if (t.date[0] == ' ') continue;
        const auto amount = std::llround(parse_number(t.amount) * 100);
        const auto debit = std::llround(parse_number(t.debit_account));
        const auto credit = std::llround(parse_number(t.credit_account));
        if (debit != 0) cents[debit] += (letters[debit] == 'E' || letters[debit] == 'A') ? amount : -amount;
        if (credit != 0)
            cents[credit] += (letters[credit] == 'I' || letters[credit] == 'C' || letters[credit] == 'L') ? amount : -amount;
    }
    if (mode == ReportMode::year_to_date) {
        for (std::int64_t n = 1; n <= 1000; ++n)
            if (std::string_view("ALCIEHSTG").find(letters[n]) != std::string_view::npos)
                cents[n] += std::llround(parse_number(read_account(files, n).stored_balance) * 100);
    }
    return cents;
}

// The cent model on books small enough to work out by hand: cash 1000.00
// (A), a loan 500.00 (L), sales (I), rent (E), a heading with 7.00 (H) and an
// account with no letter holding 3.00; one deleted entry of 999.99.
//   sales 250.25 into cash; rent 100.10 and a loan payment 50.00 out of cash;
//   1.01 from the heading to the account with no letter.
TEST(ComputeBalances, TheCentModelOnBooksWorkedOutByHand) {
    const std::string accounts = account("CASH", 'A', "   1000.00") + account("LOAN", 'L', "    500.00") +
                                 account("SALES", 'I') + account("RENT", 'E') + account("HEADING", 'H', "      7.00") +
                                 account("NO LETTER", ' ', "      3.00");
    const std::string transactions = transaction("1", "3", "250.25") + transaction("4", "1", "100.10") +
                                     transaction("2", "1", "50.00") + transaction("5", "6", "1.01") +
                                     transaction("1", "3", "999.99", " 1/05/11");
    const struct {
        ReportMode mode;
        std::map<std::int64_t, std::int64_t> cents;
    } cases[] = {
        // Cash 250.25 - 100.10 - 50.00; the loan debited 50.00; both sides of the 1.01 subtract.
        {ReportMode::month, {{1, 10015}, {2, -5000}, {3, 25025}, {4, 10010}, {5, -101}, {6, -101}}},
        // Plus the stored balances, except for the account with no letter.
        {ReportMode::year_to_date, {{1, 110015}, {2, 45000}, {3, 25025}, {4, 10010}, {5, 599}, {6, -101}}},
    };
    for (const auto& c : cases) {
        Books books(accounts, transactions);
        books.run(c.mode);
        for (const auto& [n, expected] : c.cents) {
            EXPECT_EQ(cent_model(books.files, c.mode)[n], expected) << "model, account " << n;
            EXPECT_EQ(std::llround(parse_number(books.scratch(n)) * 100), expected) << "computed, account " << n;
        }
    }
}

// Against the cent model: over many random transactions (and over the sample
// books) every balance reads back as the exact sum to the cent, in both modes,
// since every stored text reads back at least to the cent.
TEST(ComputeBalances, BalancesMatchACentModel) {
    auto check = [](Books& books, ReportMode mode) {
        books.run(mode);
        std::map<std::int64_t, std::int64_t> cents = cent_model(books.files, mode);
        for (std::int64_t n = 1; n <= 1000; ++n) {
            const std::int64_t expected = cents[n];
            const std::string text = books.scratch(n);
            ASSERT_EQ(std::llround(parse_number(text) * 100), expected) << "account " << n << " as " << text;
            if (expected == 0 && mode == ReportMode::year_to_date && read_account(books.files, n).type_letter != ' ') {
                ASSERT_EQ(text, padded("")) << n;
            }
        }
    };

    std::mt19937_64 random(7);
    std::string accounts, transactions;
    const char letters[] = "ALCIEHSTG a";
    for (int n = 1; n <= 60; ++n)
        accounts += account("ACCOUNT " + std::to_string(n), letters[random() % 11],
                            values::number_text(static_cast<double>(static_cast<std::int64_t>(random() % 2000000) - 1000000) / 100));
    for (int i = 0; i < 5000; ++i) {
        const double amount = static_cast<double>(random() % 100000) / 100;
        transactions += transaction(std::to_string(random() % 61), std::to_string(random() % 61),
                                    values::number_text(amount), random() % 50 == 0 ? " 1/01/11" : "11/01/11");
    }
    for (ReportMode mode : {ReportMode::month, ReportMode::year_to_date}) {
        Books random_books(accounts, transactions);
        check(random_books, mode);
        Books sample("", "");
        sample.dir().copy_sample("11-11.ACC");
        sample.dir().copy_sample("11-11.TRN");
        check(sample, mode);
    }
}

// A balance built of amounts below the cent keeps every digit that fits in its
// ten characters: the stored bytes are those of the exact decimal sum, worked
// out here in whole ten-thousandths, at every size of books, in both modes.
TEST(ComputeBalances, DigitsBelowTheCentAreKeptAsTheExactDecimalSum) {
    // The exact text of units / 10^4: the sign position, the whole digits
    // (none before a fraction), a point and the decimals without trailing zeros.
    auto exact_text = [](std::int64_t units) {
        std::string text = units < 0 ? "-" : " ";
        const std::int64_t magnitude = units < 0 ? -units : units;
        std::string decimals = std::to_string(magnitude % 10000);
        decimals.insert(0, 4 - decimals.size(), '0');
        while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
        if (magnitude / 10000 != 0 || decimals.empty()) text += std::to_string(magnitude / 10000);
        if (!decimals.empty()) text += "." + decimals;
        return text;
    };
    auto units_of = [](const std::string& text) { return std::llround(parse_number(text) * 10000); };

    // A hundred transactions of .001 from one account to another: .1 either side.
    {
        std::string transactions;
        for (int i = 0; i < 100; ++i) transactions += transaction("1", "2", "      .001");
        Books books(account("CASH", 'A') + account("BANK", 'A'), transactions);
        books.run(ReportMode::month);
        EXPECT_EQ(books.scratch(1), padded(" .1"));
        EXPECT_EQ(books.scratch(2), padded("-.1"));
    }

    std::mt19937_64 random(23);
    const char letters[] = "ALCIEH a";
    for (int size : {10, 300, 3000}) {
        std::string accounts, transactions;
        std::map<std::int64_t, char> letter;
        std::map<std::int64_t, std::int64_t> stored;
        for (int n = 1; n <= 12; ++n) {
            letter[n] = letters[random() % 8];
            stored[n] = static_cast<std::int64_t>(random() % 200000) - 100000;
            accounts += account("ACCOUNT " + std::to_string(n), letter[n], exact_text(stored[n]));
        }
        for (int i = 0; i < size; ++i)
            transactions += transaction(std::to_string(random() % 13), std::to_string(random() % 13),
                                        exact_text(static_cast<std::int64_t>(random() % 20000)));
        for (ReportMode mode : {ReportMode::month, ReportMode::year_to_date}) {
            Books books(accounts, transactions);
            books.run(mode);
            std::map<std::int64_t, std::int64_t> units;
            std::map<std::int64_t, bool> posted;  // an account never posted to keeps its ten spaces
            for (std::int64_t i = 1; i <= transaction_count(books.files); ++i) {
                const TransactionRecord t = read_transaction(books.files, i);
                const std::int64_t amount = units_of(t.amount);
                const auto debit = std::llround(parse_number(t.debit_account));
                const auto credit = std::llround(parse_number(t.credit_account));
                if (debit != 0) units[debit] += (letter[debit] == 'E' || letter[debit] == 'A') ? amount : -amount;
                if (credit != 0)
                    units[credit] += (letter[credit] == 'I' || letter[credit] == 'C' || letter[credit] == 'L') ? amount : -amount;
                posted[debit] = posted[credit] = true;
            }
            for (std::int64_t n = 1; n <= 12; ++n) {
                std::string expected = posted[n] ? exact_text(units[n]) : "";
                if (mode == ReportMode::year_to_date && letter[n] != ' ' && letter[n] != 'a') {
                    const std::int64_t year = units[n] + stored[n];
                    expected = year > -100 && year < 100 ? "" : exact_text(year);  // below a cent either way
                }
                ASSERT_EQ(books.scratch(n), padded(expected))
                    << "account " << n << ", " << size << " transactions, mode " << static_cast<char>(mode);
            }
        }
    }
}

}  // namespace
