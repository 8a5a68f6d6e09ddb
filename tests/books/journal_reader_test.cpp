// The journal reader: the subset both ledger-cli and hledger read, and a
// refusal with the line for everything else.
#include "books/journal_reader.h"

#include <gtest/gtest.h>

namespace {

using namespace books;

// Every form of the subset in one file: directives with tags, statuses and
// codes, both date forms, comments of three kinds, tabs (a tab indents, and
// ends an account name after a space), a posting comment,
// an elided amount and an unbalanced virtual posting.
TEST(JournalReader, ReadsTheSubset) {
    const Journal j = read_journal(
        "\xEF\xBB\xBF; books of 2026\r\n"
        "# a note\n"
        "* another\n"
        "account Assets:Cash on Hand  ; number: 3, letter: A\n"
        "    ; a comment under the directive\n"
        "account Expenses:Café\n"
        "\n"
        "2026-02-03 * (1042) Groceries and cash  ; paid\n"
        "    Expenses:Café          $12.50  ; tag: x\n"
        "\t! Assets:Cash on Hand \t-$2.50\n"
        "    ; a comment inside\n"
        "    Liabilities:Card\n"
        "    (Assets:Memo)   $-1,000.00\n"
        "2026/3/1 Second\n"
        "    Assets:Cash on Hand  $5\n"
        "    Income:Sales  $-5\n",
        "test.journal");
    EXPECT_EQ(j.commodity, "$");
    ASSERT_EQ(j.accounts.size(), 2u);
    EXPECT_EQ(j.accounts[0].account, "Assets:Cash on Hand");
    EXPECT_EQ(j.accounts[0].number, 3);
    EXPECT_EQ(j.accounts[0].type_letter, 'A');
    EXPECT_EQ(j.accounts[1].account, "Expenses:Café");
    EXPECT_FALSE(j.accounts[1].number);
    ASSERT_EQ(j.transactions.size(), 2u);
    const Transaction& t = j.transactions[0];
    EXPECT_EQ(t.date, (Date{2026, 2, 3}));
    EXPECT_EQ(t.description, "Groceries and cash");
    EXPECT_EQ(t.line, 8);
    ASSERT_EQ(t.postings.size(), 4u);
    EXPECT_EQ(t.postings[0].cents, 1250);
    EXPECT_EQ(t.postings[1].account, "Assets:Cash on Hand");
    EXPECT_EQ(t.postings[1].cents, -250);
    EXPECT_EQ(t.postings[2].account, "Liabilities:Card");
    EXPECT_EQ(t.postings[2].cents, -1000);  // what balances the real postings
    EXPECT_EQ(t.postings[2].line, 12);
    EXPECT_TRUE(t.postings[3].unbalanced);
    EXPECT_EQ(t.postings[3].account, "Assets:Memo");
    EXPECT_EQ(t.postings[3].cents, -100000);
    EXPECT_EQ(j.transactions[1].date, (Date{2026, 3, 1}));
    EXPECT_EQ(j.transactions[1].line, 14);
}

// Each input outside the subset is refused with the file, the line and why.
TEST(JournalReader, RefusesWithTheLine) {
    const std::string ok = "2026-01-01 ok\n    Assets:Cash  $1\n    Income:Sales\n\n";
    const struct {
        std::string text;
        int line;
        const char* problem;
    } cases[] = {
        {ok + "2026-01-02 x\n    Assets:Cash  1 EUR\n    Income:Sales\n", 6, "a second commodity 'EUR' (the file's is '$')"},
        {ok + "2026-01-02 x\n    Assets:Cash  $1\n    Income:Sales  $-2\n", 5, "does not balance: its postings add up to -1.00"},
        {ok + "2026-01-02 x\n    Assets:Cash\n    Income:Sales\n", 7, "only one posting of a transaction may leave its amount out"},
        {ok + "~ monthly\n    Expenses:Rent  $500\n    Assets:Cash\n", 5, "periodic transactions (~) are not read"},
        {ok + "= expenses\n    (Budget)  -1\n", 5, "automated transactions (=) are not read"},
        {ok + "include other.journal\n", 5, "include is not read"},
        {ok + "commodity $1,000.00\n", 5, "the directive 'commodity' is not read"},
        {ok + "P 2026-01-01 EUR $1.10\n", 5, "the directive 'P' is not read"},
        {"2026-01-01=2026-01-05 x\n    Assets:Cash  $1\n    Income:Sales\n", 1, "secondary dates (=) are not read"},
        {"2026-02-30 x\n", 1, "not a date: '2026-02-30'"},
        {"01/05 x\n", 1, "not a date: '01/05'"},
        {"2026-01-01 x\n    [Assets:Cash]  $1\n", 2, "balanced virtual postings ([account]) are not read"},
        {"2026-01-01 x\n    Assets:Cash  $1 @ 2 EUR\n", 2, "prices (@)"},
        {"2026-01-01 x\n    Assets:Cash  $1 = $5\n", 2, "balance assertions (=)"},
        {"2026-01-01 x\n    Assets:Cash  $1  ; date:2026-01-09\n    Income:Sales\n", 2, "posting dates (date:)"},
        {"2026-01-01 x\n    Assets:Cash  $1\n    ; [2026/01/09]\n    Income:Sales\n", 3, "posting dates ([date])"},
        {"2026-01-01 x\n    Assets:Cash ; $1\n", 2, "a ';' in the account name"},
        {"2026-01-01 x\n    Assets::Cash  $1\n", 2, "not an account name: 'Assets::Cash'"},
        {"2026-01-01 x\n    (Assets:Cash)\n", 2, "a virtual posting needs its amount"},
        {"2026-01-01 x\n\n", 1, "a transaction without postings"},
        {"    Assets:Cash  $1\n", 1, "an indented line outside a transaction"},
        {"2026-01-01 x\n    Assets:Cash\t$1\n    Income:Sales\n", 2, "a single tab between the account and the amount"},
        {"account Assets:Cash  ; number: 1001\n", 1, "number: takes an account number 1-1000"},
        {"account Assets:Cash  ; letter: X\n", 1, "letter: takes one of the type letters"},
        {"account Assets:Cash\n    alias cash\n", 2, "only comments may follow an account directive"},
        {"account Assets:Cash  x\n", 1, "after the account name only a comment"},
        {std::string("2026-01-01 x\n    Assets:Cash  $1\0\n", 34), 2, "a NUL byte"},
    };
    for (const auto& c : cases) {
        try {
            read_journal(c.text, "my.journal");
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const Refusal& r) {
            EXPECT_EQ(r.file(), "my.journal");
            EXPECT_EQ(r.line(), c.line) << c.text << r.what();
            EXPECT_NE(r.problem().find(c.problem), std::string::npos) << c.text << r.what();
            EXPECT_EQ(std::string(r.what()).rfind("my.journal:" + std::to_string(c.line) + ": ", 0), 0u) << r.what();
        }
    }
}

}  // namespace
