// The check names, by file and record, what a report would silently misread.
#include "books/ledger_check.h"

#include <gtest/gtest.h>

#include "engine/ledger_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace books;
using test_support::TempDir;

std::string account(const std::string& name, char type, const std::string& stored) {
    return engine::account_record_bytes({name, type, stored});
}
std::string transaction(const std::string& date, const std::string& debit, const std::string& credit,
                        const std::string& amount) {
    return engine::transaction_record_bytes({date, debit, credit, amount, "TEST"});
}

// A table of damaged ledgers, each beside two good accounts and a good
// transaction, and every finding it must give.
TEST(LedgerCheck, NamesWhatAReportMisreads) {
    const std::string good_accounts = account("CASH", 'A', "  100.00") + account("SALES", 'I', "");
    const std::string good_transaction = transaction("11-01-11", "    1", "    2", "     25.00");
    const struct {
        std::string accounts;  // after the good ones: accounts 3 and on
        std::string transactions;  // after the good one: records 2 and on
        std::vector<std::string> findings;
    } cases[] = {
        {"", "", {}},
        {std::string(36, ' '), std::string(53, ' '), {}},  // a free slot; an empty record
        // A record that a report passes over as empty, though it holds a transaction.
        {"", transaction(" 1-02-11", "xx", "-5", "abc"),
         {"T.TRN record 2: the date ' 1-02-11' begins with a space: a report passes the record over as an empty slot, with its amount 'abc'"}},
        // An account without a type letter is told once, however many records name it.
        {std::string(36, ' '),
         transaction("11-02-11", "    3", "    2", "1") + transaction("11-03-11", "    1", "    3", "1x") +
             transaction("11-04-11", "    3", "   42", "1"),
         {"T.TRN record 2: the debit account 3 has no type letter (named by 3 records from this one on)",
          "T.TRN record 3: the amount '1x' reads only in part: a report reads 1.00",
          "T.TRN record 4: the credit account 42 is beyond the account file's 3 records: it has no type letter"}},
        {"SHORT", "", {"T.ACC: its 77 bytes are not whole 36-byte records: record 3 is cut short",
                       "T.ACC record 3: the type letter is a space, none of A L C I E H S T G: debits and credits both subtract and the year to date leaves it out"}},
        {"", std::string(7, 'x'), {"T.TRN: its 60 bytes are not whole 53-byte records: record 2 is cut short"}},
        {account("RENT", 'E', "12x4.5"), "", {"T.ACC record 3: the stored balance '12x4.5' reads only in part: a report reads 12.00"}},
        {account("RENT", 'E', "abc"), "", {"T.ACC record 3: the stored balance 'abc' is no number: a report reads 0"}},
        {account("RENT", 'e', ""), "", {"T.ACC record 3: the type letter is 'e', none of A L C I E H S T G: debits and credits both subtract and the year to date leaves it out"}},
        {account("RENT", 'E', "9999999.99"), "", {}},  // a positive value may take the sign's place
        {account("RENT", 'E', "1E999"), "", {"T.ACC record 3: the stored balance '1E999' has no 10-character text to the cent: a year-to-date report fails on it"}},
        {account("RENT", 'E', "  1.5E3"), transaction("11-02-11", " 3", "  002", "1.25E2"), {}},
        {account("RENT", 'E', "1.005"), transaction("11-02-11", "    1", "    2", "0.001"),
         {"T.ACC record 3: the stored balance '1.005' is below the cent: a report's totals take it to the nearest cent, and export rounds it so",
          "T.TRN record 2: the amount '0.001' is below the cent: a report's totals take it to the nearest cent, and export rounds it so"}},
        {"", transaction("11-02-11", " 1500", "    2", "1"), {"T.TRN record 2: the debit account '1500' is not an account number 1-1000"}},
        {"", transaction("11-02-11", "  2.5", "    2", "1"), {"T.TRN record 2: the debit account '2.5' is not an account number 1-1000"}},
        {"", transaction("11-02-11", "   -3", "    2", "1"), {"T.TRN record 2: the debit account '-3' is not an account number 1-1000"}},
        {"", transaction("11-02-11", "    1", "   42", "1"), {"T.TRN record 2: the credit account 42 is beyond the account file's 2 records: it has no type letter"}},
        {std::string(36, ' '), transaction("11-02-11", "    3", "    2", "1"), {"T.TRN record 2: the debit account 3 has no type letter"}},
        {"", transaction("11-02-11", "   1x", "    2", "1"), {"T.TRN record 2: the debit account '1x' reads only in part: a report reads 1.00"}},
        {"", transaction("11-02-11", "    1", "    2", "12x4.5"), {"T.TRN record 2: the amount '12x4.5' reads only in part: a report reads 12.00"}},
        {"", transaction("11-02-11", "    1", "    2", "12E"), {"T.TRN record 2: the amount '12E' reads only in part: a report reads 12.00"}},
        {"", transaction("11-02-11", "    1", "    2", "  -1E400"), {"T.TRN record 2: the amount '-1E400' has no 10-character text to the cent: a report fails on it"}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("T.ACC", good_accounts + c.accounts);
        dir.write("T.TRN", good_transaction + c.transactions);
        const LedgerReader books("T");
        std::vector<std::string> found;
        for (const Finding& f : check_ledger(books)) found.push_back(f.text());
        EXPECT_EQ(found, c.findings) << c.accounts << " | " << c.transactions;
    }
}

// An account file of more than 1000 records: the rest are never read. A
// missing transaction file is a month without transactions.
TEST(LedgerCheck, BeyondAThousandAndNoTransactionFile) {
    TempDir dir;
    std::string accounts;
    for (int n = 1; n <= 1001; ++n) accounts += account("A", 'A', "1");
    dir.write("T.ACC", accounts);
    const LedgerReader books("T");
    EXPECT_FALSE(books.has_transaction_file());
    const std::vector<Finding> findings = check_ledger(books);
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].text(), "T.ACC: records 1001 to 1001 are never read: accounts are 1-1000");
    EXPECT_FALSE(dir.exists("T.TRN"));  // never created
}

}  // namespace
