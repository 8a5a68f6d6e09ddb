// The journal reader: the subset both ledger-cli and hledger read, and a
// refusal with the line for everything else.
#include "books/journal_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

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
    // No directive declares the commodity here, so the symbol comes from the amounts themselves.
    EXPECT_EQ(j.commodity, "$");
    // The size checks are ASSERTs because the lines after them index into the vectors; an EXPECT
    // would go on and read past the end.
    ASSERT_EQ(j.accounts.size(), 2u);
    EXPECT_EQ(j.accounts[0].account, "Assets:Cash on Hand");
    EXPECT_EQ(j.accounts[0].number, 3);
    EXPECT_EQ(j.accounts[0].type_letter, 'A');
    EXPECT_EQ(j.accounts[1].account, "Expenses:Café");
    // Without a number: tag the field stays empty rather than taking a default number.
    EXPECT_FALSE(j.accounts[1].number);
    ASSERT_EQ(j.transactions.size(), 2u);
    const Transaction& t = j.transactions[0];
    EXPECT_EQ(t.date, (Date{2026, 2, 3}));
    // The status mark, the code in parentheses and the trailing comment are all stripped from the
    // description.
    EXPECT_EQ(t.description, "Groceries and cash");
    EXPECT_EQ(t.line, 8);
    ASSERT_EQ(t.postings.size(), 4u);
    EXPECT_EQ(t.postings[0].cents, 1250);
    // Single spaces belong to the name, and the space followed by a tab ends it. The status mark !
    // before the name is not part of it.
    EXPECT_EQ(t.postings[1].account, "Assets:Cash on Hand");
    EXPECT_EQ(t.postings[1].cents, -250);
    EXPECT_EQ(t.postings[2].account, "Liabilities:Card");
    // 12.50 - 2.50 leaves 10.00 to offset, hence -1000 cents. If the virtual posting of -1,000.00
    // were counted as well, the elided amount would come out as 99000.
    EXPECT_EQ(t.postings[2].cents, -1000);  // what balances the real postings
    EXPECT_EQ(t.postings[2].line, 12);
    // The parentheses become this flag and are taken off the account name.
    EXPECT_TRUE(t.postings[3].unbalanced);
    EXPECT_EQ(t.postings[3].account, "Assets:Memo");
    EXPECT_EQ(t.postings[3].cents, -100000);
    // Slashes and a month and day without leading zeros give the same Date as the dashed form.
    EXPECT_EQ(j.transactions[1].date, (Date{2026, 3, 1}));
    EXPECT_EQ(j.transactions[1].line, 14);
}

// Each input outside the subset is refused with the file, the line and why.
TEST(JournalReader, RefusesWithTheLine) {
    const std::string ok = "2026-01-01 ok\n    Assets:Cash  $1\n    Income:Sales\n\n";
    const struct {
        // A std::string rather than a C string, because one case holds a NUL byte: it is built
        // with its length of 34, and without that length the text would end at the NUL.
        std::string text;
        // A fault of one posting is reported at that posting, such as 6 for the EUR amount. A
        // fault of the whole transaction, such as postings that do not add up to zero, is reported
        // at its date line, 5.
        int line;
        // Only a part of the message, long enough to tell the refusals apart; it is searched for,
        // not compared whole.
        const char* problem;
    } cases[] = {
        {ok + "2026-01-02 x\n    Assets:Cash  1 EUR\n    Income:Sales\n", 6, "a second commodity 'EUR' (the file's is '$')"},
        {ok + "2026-01-02 x\n    Assets:Cash  $1\n    Income:Sales  $-2\n", 5, "does not balance: its postings add up to -1.00"},
        {ok + "2026-01-02 x\n    Assets:Cash\n    Income:Sales\n", 7, "only one posting of a transaction may leave its amount out"},
        {ok + "= expenses\n    (Budget)  -1\n", 5, "automated transactions (=) are read differently: ledger-cli always"},
        {ok + "include other.journal\n", 5, "include 'other.journal': other.journal: no such file"},
        {ok + "include /etc/x.journal\n", 5, "include takes a path below the journal's own folder"},
        {ok + "include *.nothing\n", 5, "include '*.nothing' matches no file"},
        {ok + "include **/*.journal\n", 5, "is not read alike by ledger-cli and hledger"},
        {ok + "commodity 1.000,00 EUR\n", 5, "the format '1.000,00 EUR' is not read as this file's amounts are"},
        {ok + "D $1,000.00\n2026-01-02 x\n    Assets:Cash  5\n    Income:Sales\n", 7, "D gives an amount without one"},
        {ok + "alias /cash/=Assets:Cash\n", 5, "regular-expression aliases"},
        {ok + "alias c=Assets:Cash\nalias Assets:Cash=Assets:Till\n2026-01-02 x\n    c  $1\n    Income:Sales\n", 8,
         "aliases that lead on to another alias"},
        {ok + "alias c=Assets:Cash\napply account Biz\n2026-01-02 x\n    c  $1\n    Income:Sales\n", 8,
         "an alias inside apply account"},
        {ok + "end aliases\n", 5, "end aliases is read by hledger only"},
        {ok + "end apply account\n", 5, "end apply account without its apply account"},
        {ok + "03/01 x\n", 5, "the date '03/01' has no year, and no Y directive"},
        {ok + "2025-12-31 back\n    Assets:Cash  $1\n    Income:Sales\n2026-01-02 x\n    Assets:Cash  $1 = $3\n    Income:Sales\n",
         9, "a balance assertion after the file's dates went back"},
        {ok + "2026-01-02 x\n    Assets:Cash  $1 = $5\n    Income:Sales\n", 6,
         "the balance assertion fails: Assets:Cash is 2.00 here, not 5.00 (its last posting before: my.journal:6)"},
        {ok + "2026-01-02 x\n    Assets:Cash  = $5\n    Income:Sales\n", 6, "balance assignments"},
        {ok + "2026-01-02 x\n    Assets:Cash  $1 == $2\n    Income:Sales\n", 6, "balance assertions == and =* are read by hledger only"},
        {ok + "2026-01-02 x\n    [Assets:Cash]  $1\n    [Income:Sales]  $-2\n    Assets:Bank  $1\n    Income:Sales\n", 5,
         "the balanced virtual postings ([account]) do not balance"},
        {ok + "2026-01-02 x\n    [Assets:Cash]\n    Income:Sales  $1\n", 6, "a virtual posting needs its amount"},
        {"account Assets:Cash  ; type: Q\n", 1, "type: takes one of hledger's account types"},
        {"Y 26\n", 1, "Y takes a four-digit year"},
        {"decimal-mark ;\n", 1, "decimal-mark takes . or ,"},
        {"2026-01-01=2026-13-05 x\n    Assets:Cash  $1\n    Income:Sales\n", 1, "not an effective date: '2026-13-05'"},
        {"2024-01-01=02/29 x\n    Assets:Cash  $1\n    Income:Sales\n2026-01-01=02-29 y\n", 4, "not an effective date: '02-29'"},
        {"2026-01-01=13/05 x\n", 1, "not an effective date: '13/05'"},
        {"2026-02-30=03-01 x\n", 1, "not a date: '2026-02-30'"},
        {"03/01=03/05 x\n", 1, "the date '03/01' has no year"},
        {"2026-02-30 x\n", 1, "not a date: '2026-02-30'"},
        {"01/05 x\n", 1, "the date '01/05' has no year"},
        {"2026/01-05 x\n", 1, "not a date: '2026/01-05'"},
        {"2026-01-01 x\n    Assets:Cash  $1 @ 2 EUR\n", 2, "costs (@, @@) bring in a second commodity"},
        {"2026-01-01 x\n    Assets:Cash  $1 {2 EUR}\n", 2, "lot prices ({})"},
        {"2026-01-01 x\n    Assets:Cash  $1  ; date:2026-01-09\n    Income:Sales\n", 2, "posting dates (date:) are read by hledger only"},
        {"2026-01-01 x\n    Assets:Cash  $1\n    ; [2026/01/09]\n    Income:Sales\n", 3, "posting dates ([DATE]) are read by ledger-cli only"},
        {"2026-01-01 x\n    Assets:Cash ; $1\n", 2, "a ';' in the account name"},
        {"2026-01-01 x\n    Assets::Cash  $1\n", 2, "not an account name: 'Assets::Cash'"},
        {"2026-01-01 x\n    (Assets:Cash)\n", 2, "a virtual posting needs its amount"},
        {"2026-01-01 x\n\n", 1, "a transaction without postings"},
        {"    Assets:Cash  $1\n", 1, "an indented line outside a transaction"},
        {"2026-01-01 x\n    Assets:Cash\t$1\n    Income:Sales\n", 2, "a single tab between the account and the amount"},
        {"account Assets:Cash  ; number: 1001\n", 1, "number: takes an account number 1-1000"},
        {"account Assets:Cash  ; letter: X\n", 1, "letter: takes one of the type letters"},
        {"account Assets:Cash\n    alias cash\n", 2, "only comments may follow an account directive"},
        {"payee Shop\n    alias x\n", 2, "only comments may follow a payee directive"},
        {"account Assets:Cash  x\n", 1, "after the account name only a comment"},
        {std::string("2026-01-01 x\n    Assets:Cash  $1\0\n", 34), 2, "a NUL byte"},
    };
    for (const auto& c : cases) {
        try {
            // The name is what a refusal reports; the test writes no file called my.journal.
            read_journal(c.text, "my.journal");
            // Reached only if nothing was thrown. ADD_FAILURE does not return, so the remaining
            // cases still run.
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const Refusal& r) {
            EXPECT_EQ(r.file(), "my.journal");
            EXPECT_EQ(r.line(), c.line) << c.text << r.what();
            EXPECT_NE(r.problem().find(c.problem), std::string::npos) << c.text << r.what();
            // rfind with position 0 can match only at the start, so this is a test for the prefix,
            // such as "my.journal:6: ".
            EXPECT_EQ(std::string(r.what()).rfind("my.journal:" + std::to_string(c.line) + ": ", 0), 0u) << r.what();
        }
    }
}

}  // namespace

namespace {

// The directives that change no figure of one commodity: read, or passed over
// with one note a kind; aliases, apply account, Y, a decimal comma, an
// effective date, a balanced virtual pair and a holding assertion; includes
// below the folder (a glob in name order), each line named in its own file.
TEST(JournalReader, ReadsWhatBothToolsReadAlike) {
    // Must come first: the relative paths below, that of create_directory included, count on the
    // temporary folder being the working directory.
    test_support::TempDir dir;
    std::filesystem::create_directory("2026");
    // Written before a.journal, so that the order asserted for the glob cannot come from the order
    // of creation.
    dir.write("2026/b.journal", "2026-03-04 b\n    Assets:Till  $2\n    Income:Sales\n");
    dir.write("2026/a.journal", "2026-03-03 a\n    Assets:Till  $1\n    Income:Sales\n\n2026-03-05 bad\n    Assets:Till  $1\n");
    // The EUR in the P lines does not count as a second commodity. The assertion = $10.00 holds
    // because this is the first posting to Biz:Till, which the alias till stands for.
    const std::string text =
        "commodity $\n    format $1,000.00\nP 2026-01-01 EUR $1.10\nP 2026-01-02 EUR $1.12\npayee Shop\ntag project\n"
        "account Biz:Till  ; type: A\naccount Revenue  ; type: R\n"
        "Y 2026\nalias till=Biz:Till\n"
        "03/01=03/09 * (7) Sale  ; t: 1\n    till  $10.00 = $10.00\n    [Equity:Memo]  $1\n    [Revenue]  $-1\n    Revenue\n"
        "~ monthly\n    Expenses:Rent  $500\n    Assets:Bank\n\n"
        "apply account Shop\n2026-03-02 x\n    Cash  $3\n    Sales\nend apply account\n"
        "include 2026/[ab].journal\n";
    dir.write("main.journal", text);
    try {
        books::read_journal(text, "main.journal");
        ADD_FAILURE() << "taken";
    } catch (const Refusal& r) {
        // The whole text is compared: the place named is the included file and its own line, not
        // the include line of main.journal.
        EXPECT_EQ(std::string(r.what()), "2026/a.journal:5: the transaction does not balance: its postings add up to 1.00");
    }
    dir.write("2026/a.journal", "2026-03-03 a\n    Assets:Till  $1\n    Income:Sales\n");
    const Journal j = read_journal(text, "main.journal");
    // The sale, the transaction inside apply account and one from each included file; the periodic
    // entry (~) is not among them.
    ASSERT_EQ(j.transactions.size(), 4u);
    // 03/01 takes its year from the Y directive, and the effective date 03/09 is not used.
    EXPECT_EQ(j.transactions[0].date, (Date{2026, 3, 1}));
    EXPECT_EQ(j.transactions[0].postings[0].account, "Biz:Till");
    // The bracketed pair, 1.00 and -1.00, balances on its own, so the elided posting offsets only
    // the 10.00 of the till.
    EXPECT_EQ(j.transactions[0].postings[3].cents, -1000);
    EXPECT_EQ(j.transactions[1].postings[0].account, "Shop:Cash");
    EXPECT_EQ(j.transactions[2].file, "2026/a.journal");
    EXPECT_EQ(j.transactions[3].file, "2026/b.journal");
    // Line numbers start again at 1 in each included file.
    EXPECT_EQ(j.transactions[3].line, 1);
    // The tag type: R is stored as the letter I.
    EXPECT_EQ(j.accounts[1].hledger_type, 'I');
    // One note a kind, with a count: the two P lines share one. The order goes by kind and not by
    // place in the text, as P comes before commodity here although the commodity directive is read
    // first. Y, alias and apply account change what is read and leave no note.
    EXPECT_EQ(j.notes, (std::vector<std::string>{
                           "main.journal: passed over 2 P price lines (prices change no figure of one commodity)",
                           "main.journal: passed over 1 commodity declarations",
                           "main.journal: passed over 1 payee declarations", "main.journal: passed over 1 tag declarations",
                           "main.journal: passed over 1 periodic transactions (~), which neither ledger-cli nor hledger counts in a balance",
                           "main.journal: passed over 1 effective dates (=DATE), where both tools take the first date"}));
    // An effective date without its year takes the first date's; the first date is the one read.
    const Journal effective = read_journal("2026-12-31=1/2 x\n    Assets:Cash  $1\n    Income:Sales\n", "e.journal");
    // The effective date would be 2026-01-02, so a mix-up of the two dates would show.
    EXPECT_EQ(effective.transactions.at(0).date, (Date{2026, 12, 31}));
    // A decimal comma; an include that comes round again.
    const Journal comma = read_journal("decimal-mark ,\n2026-01-01 x\n    Assets:Cash  $1.234,50\n    Income:Sales\n", "c.journal");
    // With the comma as decimal mark the point groups thousands: 1.234,50 is 123450 cents.
    EXPECT_EQ(comma.transactions[0].postings[0].cents, 123450);
    // An include is resolved from the folder of the file that holds it. The loop.journal named in
    // 2026/loop2.journal is therefore 2026/loop.journal, already open, and not this one at the
    // top.
    dir.write("loop.journal", "include 2026/loop.journal\n");
    dir.write("2026/loop.journal", "include loop2.journal\n");
    dir.write("2026/loop2.journal", "include loop.journal\n");
    try {
        read_journal("include 2026/loop.journal\n", "loop.journal");
        ADD_FAILURE() << "taken";
    } catch (const Refusal& r) {
        EXPECT_EQ(std::string(r.what()), "2026/loop2.journal:1: include 'loop.journal': 2026/loop.journal comes round again, a cycle of includes");
    }
    // The file read from disk is open from its first line: including itself is a cycle too.
    dir.write("self.journal", "2026-01-01 x\n    Assets:Cash  $1\n    Income:Sales\ninclude self.journal\n");
    try {
        Journal sink;
        std::vector<std::string> notes;
        std::string commodity;
        read_journal_file("self.journal", sink, notes, commodity);
        ADD_FAILURE() << "taken";
    } catch (const Refusal& r) {
        EXPECT_EQ(std::string(r.what()), "self.journal:4: include 'self.journal': self.journal comes round again, a cycle of includes");
    }
    // A link below the folder that leads out of it is refused as a path that leaves it.
    std::filesystem::create_symlink("/etc", "2026/out");
    try {
        read_journal("include 2026/out/passwd\n", "main.journal");
        ADD_FAILURE() << "taken";
    } catch (const Refusal& r) {
        EXPECT_EQ(std::string(r.what()), "main.journal:1: include '2026/out/passwd': 2026/out/passwd lies outside the journal's folder");
    }
}

// apply account puts its name before the accounts of postings and account
// directives alike; nested, the outer one comes first, and each end takes
// the innermost away.
TEST(JournalReader, ApplyAccountNests) {
    // Till is written under both names, Bank under Biz alone, and the last transaction after both
    // ends, so each depth of nesting is covered.
    const Journal j = read_journal(
        "apply account Biz\napply account Shop\naccount Till  ; number: 4\n"
        "2026-01-02 x\n    Till  $3\n    Sales\n"
        "end apply account\naccount Bank\n"
        "2026-01-03 y\n    Bank  $1\n    (Memo)  $2\n    Shop:Till\n"
        "end apply account\n2026-01-04 z\n    Assets:Cash  $1\n    Income:Sales\n",
        "a.journal");
    ASSERT_EQ(j.accounts.size(), 2u);
    EXPECT_EQ(j.accounts[0].account, "Biz:Shop:Till");
    EXPECT_EQ(j.accounts[0].number, 4);
    EXPECT_EQ(j.accounts[1].account, "Biz:Bank");
    // Shop:Till written under Biz alone gives Biz:Shop:Till, the same account as Till under both.
    // After the last end nothing is put before a name.
    const std::vector<std::vector<std::string>> expected = {
        {"Biz:Shop:Till", "Biz:Shop:Sales"}, {"Biz:Bank", "Biz:Memo", "Biz:Shop:Till"}, {"Assets:Cash", "Income:Sales"}};
    ASSERT_EQ(j.transactions.size(), expected.size());
    for (std::size_t t = 0; t < expected.size(); ++t) {
        // Collecting the names first lets one comparison cover their number and order as well.
        std::vector<std::string> accounts;
        for (const Posting& p : j.transactions[t].postings) accounts.push_back(p.account);
        EXPECT_EQ(accounts, expected[t]) << "transaction " << t;
    }
    // The name goes inside the parentheses: (Memo) becomes Biz:Memo and is still an unbalanced
    // virtual posting.
    EXPECT_TRUE(j.transactions[1].postings[1].unbalanced);
    EXPECT_FALSE(j.transactions[1].postings[0].unbalanced);
}

}  // namespace
