// The books as a journal: directives with numbers, the opening balances, a
// transaction a record, and warnings for what no journal can follow.
#include "books/journal_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "books/journal.h"
#include "engine/ledger_files.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace books;
using test_support::TempDir;

std::string account(const std::string& name, char type, const std::string& stored) {
    return engine::account_record_bytes({name, type, stored});
}
std::string transaction(const std::string& date, const std::string& debit, const std::string& credit,
                        const std::string& amount, const std::string& description) {
    return engine::transaction_record_bytes({date, debit, credit, amount, description});
}

// Every form in one small ledger: an L account with its sign turned, a heading
// account, a free slot, two accounts of one name, a one-sided record, a name
// with a colon and a semicolon, a date that does not read, a deleted record,
// a record of neither side, and stored balances that do not balance (the
// difference to an account the books have no record for). Printed names that
// the journal names would not give back travel in a name: tag.
TEST(JournalWriter, WritesTheBooks) {
    TempDir dir;
    dir.write("11-11.ACC", account("CASH", 'A', "  100.00") + account("LOAN", 'L', "   60.00") +
                               account("MY SHOP", 'H', "") + std::string(36, ' ') + account("CASH", 'A', "") +
                               account("FEES: BANK; MISC", 'E', "5"));
    dir.write("11-11.TRN", transaction("11/02/11", "    6", "    1", "   12.50", "BANK FEES; NOV") +
                               transaction("11-03-11", "    5", "     ", "    2", "ONE SIDE") +
                               transaction("XX-03-11", "    2", "    1", "   -3.5", "") +
                               transaction(" 1-04-11", "    9", "    9", "999", "DELETED") +
                               transaction("11-05-11", "     ", "    0", "1", "NEITHER"));
    const LedgerReader books("11-11");
    std::ostringstream out;
    std::vector<std::string> warnings;
    write_journal(books, {2011, 11}, out, warnings);
    EXPECT_EQ(out.str(),
              "; The books 11-11.ACC and 11-11.TRN, 2011-11, as a journal.\n"
              "\n"
              "account Assets:CASH  ; number: 1\n"
              "account Liabilities:LOAN  ; number: 2\n"
              "account Type H:MY SHOP  ; number: 3, letter: H\n"
              "account Assets:CASH #5  ; number: 5, name: \"CASH\"\n"
              "account Expenses:FEES- BANK, MISC  ; number: 6, name: \"FEES: BANK; MISC\"\n"
              "account Equity:Opening Difference  ; number: none\n"
              "\n"
              "2011-10-31 Opening balances  ; opening: the stored balances\n"
              "    Assets:CASH                                     100.00\n"
              "    Liabilities:LOAN                                -60.00\n"
              "    Expenses:FEES- BANK, MISC                         5.00\n"
              "    Equity:Opening Difference                       -45.00\n"
              "\n"
              "2011-11-02 BANK FEES, NOV\n"
              "    Expenses:FEES- BANK, MISC                        12.50\n"
              "    Assets:CASH                                     -12.50\n"
              "\n"
              "2011-11-03 ONE SIDE\n"
              "    (Assets:CASH #5)                                  2.00\n"
              "\n"
              "2011-11-01\n"
              "    Liabilities:LOAN                                 -3.50\n"
              "    Assets:CASH                                       3.50\n"
              "\n");
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "11-11.ACC: account 3 (Type H:MY SHOP) has type letter H: no double-entry tool reproduces its balance",
                            "11-11.ACC: account 5 has the name of another; exported as Assets:CASH #5",
                            "11-11.ACC: the stored balances do not balance: 45.00 is posted to Equity:Opening Difference",
                            "11-11.TRN: record 3: the date 'XX-03-11' is not MM-DD-YY; dated 2011-11-01",
                        }));
}

// A record that a report run fails on is refused, with its number.
TEST(JournalWriter, RefusesWhatAReportFailsOn) {
    TempDir dir;
    dir.write("11-11.ACC", account("CASH", 'A', ""));
    const struct {
        std::string record;
        const char* message;
    } cases[] = {
        {transaction("11-01-11", "   -3", "    1", "1", ""), "11-11.TRN: record 1: the debit account '-3' is no account number; see quorvel check"},
        {transaction("11-01-11", "    1", "    1", "1E999", ""), "11-11.TRN: record 1: the amount '1E999' is too large to store; see quorvel check"},
    };
    for (const auto& c : cases) {
        dir.write("11-11.TRN", c.record);
        const LedgerReader books("11-11");
        std::ostringstream out;
        std::vector<std::string> warnings;
        try {
            write_journal(books, {2011, 11}, out, warnings);
            ADD_FAILURE() << "written: " << c.record;
        } catch (const Refusal& r) {
            EXPECT_STREQ(r.what(), c.message);
        }
    }
}

}  // namespace
