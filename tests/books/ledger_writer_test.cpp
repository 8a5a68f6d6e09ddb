// The month's ledger files made from a journal: the stored balances before the
// month by the type letter and the fiscal year, the month's records, and the
// limits of a report's 10-character balances.
#include "books/ledger_writer.h"

#include <gtest/gtest.h>

#include "books/journal_reader.h"

namespace {

using namespace books;

struct Made {
    Chart chart;
    MonthBooks books;
};

Made make(const std::string& text, ImportPeriod period, std::vector<ChartAccount> known = {}) {
    const Journal journal = read_journal(text, "j.journal");
    std::vector<std::string> notes;
    Made made;
    made.chart = make_chart(std::move(known), journal, "ACCOUNTS.csv", notes);
    made.books = make_month_books(journal, made.chart, period);
    return made;
}

const char* const year_journal =
    "account Assets:Cash\naccount Liabilities:Card\naccount Equity:Opening\naccount Income:Sales\naccount Expenses:Rent\n"
    "2025-06-30 Opening\n    Assets:Cash  $1,000.00\n    Equity:Opening\n"
    "2025-08-01 Sales before a July fiscal year\n    Assets:Cash  $70.00\n    Income:Sales\n"
    "2025-12-31 Sales of last calendar year\n    Assets:Cash  $30.00\n    Income:Sales\n"
    "2026-01-15 Rent on the card\n    Expenses:Rent  $400.00\n    Liabilities:Card\n"
    "2026-02-02 Split: rent and sales\n    Expenses:Rent  $100.00\n    Assets:Cash  $50.00\n    Income:Sales  $-150.00\n"
    "2026-02-01 Pay the card, and a memo\n    Liabilities:Card  $400.00\n    Assets:Cash\n    (Assets:Cash)  $-2.50\n"
    "2026-03-01 After the month\n    Assets:Cash  $9.00\n    Income:Sales\n";

// A, L and C carry every posting before the month; I and E those since the
// fiscal year began; the sign as the type letter takes it; after the month
// nothing counts.
TEST(LedgerWriter, StoredBalancesByTypeAndYear) {
    const struct {
        int year_start;
        const char* stored[5];  // Cash, Card, Opening, Sales, Rent
    } cases[] = {
        {1, {"   1100.00", "    400.00", "   1000.00", "          ", "    400.00"}},
        {7, {"   1100.00", "    400.00", "   1000.00", "    100.00", "    400.00"}},
        {2, {"   1100.00", "    400.00", "   1000.00", "          ", "          "}},
    };
    for (const auto& c : cases) {
        const Made made = make(year_journal, {{2026, 2}, c.year_start});
        ASSERT_EQ(made.books.accounts.size(), 5u);
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(made.books.accounts[static_cast<std::size_t>(n - 1)].stored_balance, c.stored[n - 1])
                << "year start " << c.year_start << ", account " << n;
        EXPECT_EQ(made.books.accounts[0].account_name, "CASH                     ");
        EXPECT_EQ(made.books.accounts[1].type_letter, 'L');
    }
}

// The month's transactions become records in date order: two postings one
// record, a split as records that post the same amounts, an unbalanced
// virtual posting a one-sided record.
TEST(LedgerWriter, RecordsOfTheMonth) {
    const Made made = make(year_journal, {{2026, 2}, 1});
    const std::string expected =
        "02-01-26    2    1    400.00Pay the card, and a memo "
        "02-01-26         1      2.50Pay the card, and a memo "
        "02-02-26    5    4    100.00Split: rent and sales    "
        "02-02-26    1    4     50.00Split: rent and sales    ";
    EXPECT_EQ(transaction_file_bytes(made.books), expected);
    EXPECT_EQ(account_file_bytes(made.books).size(), 5u * 36u);
}

// A gap in the numbers is a record of spaces, as a free slot is.
TEST(LedgerWriter, GapsAreBlankRecords) {
    const Made made = make("account Assets:Cash\n", {{2026, 1}, 1}, {{3, 'H', "MY SHOP", "", 2}});
    EXPECT_EQ(account_file_bytes(made.books),
              std::string(36, ' ') + std::string(36, ' ') + "MY SHOP                  H          " +
                  "CASH                     A          ");
}

// An account declared "number: none" has no record: its postings before the
// month are passed over and one in the month is refused; where the accounts
// file gives it a number, it is an account like any other.
TEST(LedgerWriter, AnAccountWithoutARecord) {
    const std::string declared = "account Equity:Opening Difference  ; number: none\n";
    const std::string before = "2026-01-31 Opening\n    Assets:Cash  $10.00\n    Equity:Opening Difference\n";
    const std::string in_month = "2026-02-03 x\n    Assets:Cash  $1.00\n    Equity:Opening Difference\n";
    const Made outside = make(declared + before, {{2026, 2}, 1});
    EXPECT_EQ(outside.chart.number_of.count("Equity:Opening Difference"), 0u);
    EXPECT_EQ(account_file_bytes(outside.books), "CASH                     A     10.00");
    try {
        make(declared + before + in_month, {{2026, 2}, 1});
        ADD_FAILURE() << "taken";
    } catch (const Refusal& r) {
        EXPECT_EQ(r.line(), 7) << r.what();
        EXPECT_NE(r.problem().find("'Equity:Opening Difference' is declared number: none"), std::string::npos) << r.what();
    }
    const Made numbered = make(declared + before + in_month, {{2026, 2}, 1}, {{2, 'C', "DIFFERENCE", "Equity:Opening Difference", 2}});
    EXPECT_EQ(account_file_bytes(numbered.books),
              std::string(36, ' ') + "DIFFERENCE               C     10.00" + "CASH                     A     10.00");
    EXPECT_EQ(transaction_file_bytes(numbered.books), "02-03-26    3    2      1.00x                        ");
}

// The notes of a month's books made the way import makes them: the journal
// through a MonthBuilder, the chart from what it named.
std::vector<std::string> month_notes(const std::string& text, ImportPeriod period, std::vector<ChartAccount> known) {
    const Journal journal = read_journal(text, "j.journal");
    MonthBuilder builder(period);
    for (const AccountDeclaration& d : journal.accounts) builder.account(d);
    for (const Transaction& t : journal.transactions) builder.transaction(t);
    std::vector<std::string> chart_notes;
    int replaced = 0;
    const Chart chart = make_chart(std::move(known), builder.named(), "ACCOUNTS.csv", chart_notes, replaced);
    std::vector<std::string> notes;
    builder.finish(chart, [](const engine::TransactionRecord&) {}, notes);
    return notes;
}

// A report subtracts both sides of a posting to an account of the letters H
// S T G; the note counts the month's postings to them, each posting once,
// whether it is real, balanced virtual or unbalanced virtual.
TEST(LedgerWriter, NotesThePostingsToHeadingsAndTotals) {
    const std::string tail = ": a report subtracts both sides of them, so its figures for them are not the journal's";
    const struct {
        const char* what;
        std::string text;
        std::string note;  // empty for none
    } cases[] = {
        {"a real posting", "2026-02-01 x\n    Heading:Shop  $5.00\n    Assets:Cash\n",
         "1 postings of the month to accounts of the type letters H S T G, 9 (Heading:Shop, H)"},
        {"an unbalanced virtual posting", "2026-02-01 x\n    Assets:Cash  $1.00\n    Income:Sales\n    (Heading:Shop)  $5.00\n",
         "1 postings of the month to accounts of the type letters H S T G, 9 (Heading:Shop, H)"},
        {"an unbalanced virtual credit", "2026-02-01 x\n    (Heading:Shop)  $-5.00\n",
         "1 postings of the month to accounts of the type letters H S T G, 9 (Heading:Shop, H)"},
        {"a balanced virtual posting", "2026-02-01 x\n    [Heading:Shop]  $5.00\n    [Assets:Cash]  $-5.00\n",
         "1 postings of the month to accounts of the type letters H S T G, 9 (Heading:Shop, H)"},
        {"all three kinds, to two accounts",
         "2026-02-01 x\n    Heading:Shop  $5.00\n    Assets:Cash\n    (Total:All)  $2.00\n"
         "2026-02-02 y\n    [Total:All]  $3.00\n    [Heading:Shop]  $-3.00\n    (Heading:Shop)  $-1.00\n",
         "5 postings of the month to accounts of the type letters H S T G, 9 (Heading:Shop, H), 12 (Total:All, T)"},
        {"postings before and after the month", "2026-01-31 x\n    (Heading:Shop)  $5.00\n2026-03-01 y\n    Heading:Shop  $5.00\n    Assets:Cash\n", ""},
        {"postings to other letters only", "2026-02-01 x\n    Assets:Cash  $5.00\n    (Income:Sales)  $1.00\n    Income:Sales\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> notes =
            month_notes(c.text, {{2026, 2}, 1}, {{9, 'H', "SHOP", "Heading:Shop", 2}, {12, 'T', "TOTAL", "Total:All", 3}});
        if (c.note.empty()) EXPECT_TRUE(notes.empty()) << notes.front();
        else EXPECT_EQ(notes, std::vector<std::string>{c.note + tail});
    }
}

// Limits are refusals, never cuts: an amount, a stored balance or a running
// balance with no 10-character text.
TEST(LedgerWriter, RefusesWhatAReportCannotHold) {
    const struct {
        std::string text;
        int line;
        const char* problem;
    } cases[] = {
        {"2026-02-01 x\n    Assets:Cash  $10,000,000.01\n    Income:Sales\n", 1, "the amount 10000000.01 has no 10-character text"},
        {"2026-02-01 x\n    Assets:Cash  $-600,000.00\n    Income:Sales\n2026-02-02 y\n    Assets:Cash  $-400,000.01\n    Income:Sales\n",
         4, "account 11 reaches a balance of -1000000.01"},
        {"2026-01-01 x\n    Assets:Cash  $-999,999.99\n    Income:Sales\n2026-01-02 y\n    Assets:Cash  $-0.02\n    Income:Sales\n",
         0, "has a balance of -1000000.01"},
    };
    // A record that debits and credits one account leaves it where it was, so
    // large amounts through it are no limit.
    const Made made = make("2026-02-01 x\n    Assets:Cash  $600,000.01\n    Assets:Cash  $-600,000.01\n"
                           "2026-02-02 y\n    Assets:Cash  $600,000.01\n    Assets:Cash  $-600,000.01\n",
                           {{2026, 2}, 1});
    EXPECT_EQ(made.books.transactions.size(), 2u);
    for (const auto& c : cases) {
        try {
            make(c.text, {{2026, 2}, 1}, {{9, 'H', "SHOP", "Heading:Shop", 2}});
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const Refusal& r) {
            EXPECT_EQ(r.line(), c.line) << c.text << r.what();
            EXPECT_NE(r.problem().find(c.problem), std::string::npos) << c.text << r.what();
        }
    }
}

}  // namespace
