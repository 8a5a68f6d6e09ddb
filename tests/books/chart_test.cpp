// The chart of an import: the accounts file's numbers kept, new accounts
// numbered, typed and named by the rules.
#include "books/chart.h"

#include <gtest/gtest.h>

#include "books/journal_reader.h"

namespace {

using namespace books;

Journal journal_of(const std::string& text) { return read_journal(text, "j.journal"); }

// Known accounts keep their numbers; new ones follow the highest number in use,
// grouped A L C I E and in the order the journal first names them; directive
// numbers are kept when free; types come from the top level, in any case.
TEST(Chart, NumbersTypesAndNames) {
    const std::vector<ChartAccount> known = {{1, 'A', "CASH", "Assets:Cash", 2}, {40, 'S', "NET INCOME", "", 3}};
    const Journal j = journal_of(
        "account expenses:Food:groceries\n"
        "account Assets:Bank  ; number: 7\n"
        "account Liabilities:Card  ; number: 1\n"  // taken by Assets:Cash
        "2026-01-01 x\n"
        "    REVENUE:Sales  -5\n"
        "    Assets:Cash  5\n"
        "2026-01-02 y\n"
        "    Equity:Opening  -1\n"
        "    Assets:Savings  1\n");
    std::vector<std::string> notes;
    const Chart chart = make_chart(known, j, "ACCOUNTS.csv", notes);
    const struct {
        int number;
        char type;
        const char* name;
        const char* account;
    } expected[] = {
        {1, 'A', "CASH", "Assets:Cash"},          {7, 'A', "BANK", "Assets:Bank"},
        {40, 'S', "NET INCOME", ""},             {41, 'A', "SAVINGS", "Assets:Savings"},
        {42, 'L', "CARD", "Liabilities:Card"},    {43, 'C', "OPENING", "Equity:Opening"},
        {44, 'I', "SALES", "REVENUE:Sales"},      {45, 'E', "GROCERIES", "expenses:Food:groceries"},
    };
    ASSERT_EQ(chart.accounts.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const ChartAccount& a = chart.accounts[i];
        EXPECT_EQ(a.number, expected[i].number) << i;
        EXPECT_EQ(a.type_letter, expected[i].type) << a.number;
        EXPECT_EQ(a.name, expected[i].name) << a.number;
        EXPECT_EQ(a.account, expected[i].account) << a.number;
        if (*expected[i].account != '\0') {
            EXPECT_EQ(chart.number_of.at(a.account), a.number);
        }
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "j.journal:3: number 1 of 'Liabilities:Card' is taken; it gets a free number");
}

// Names: the last part in capitals of code page 437 where it has them (é to
// É, ñ to Ñ), other letters kept (á has no capital there); longer than 25
// characters cut, and said so.
TEST(Chart, NamesInCodePage437) {
    std::vector<std::string> notes;
    const Chart chart = make_chart(
        {}, journal_of("account Expenses:Café Señor\naccount Expenses:Más\naccount Expenses:Office Supplies and Postage Stamps\n"),
        "ACCOUNTS.csv", notes);
    EXPECT_EQ(chart.accounts[0].name, "CAF\x90 SE\xA5OR");
    EXPECT_EQ(chart.accounts[1].name, "M\xA0S");
    EXPECT_EQ(chart.accounts[2].name, "OFFICE SUPPLIES AND POSTA");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("j.journal:3: the name of 'Expenses:Office Supplies and Postage Stamps' is cut to 25"), std::string::npos);
    // One "?" a character that code page 437 lacks, or a close spelling; each counted.
    int replaced = 0;
    const Chart odd = make_chart({}, named_accounts(journal_of("2026-01-01 x\n    Expenses:Coffee ☕ — €2  1\n    Assets:Cash\n")),
                                 "ACCOUNTS.csv", notes, replaced);
    EXPECT_EQ(odd.accounts[1].name, "COFFEE ? - ?2");
    EXPECT_EQ(replaced, 3);
}

// The tags of a new account's directives, all of them together: letter:
// gives the type, else hledger's type: on the account or the nearest account
// above it, ahead of the top level; name: the printed name as it is written,
// without trailing spaces, cut to 25 and said so.
TEST(Chart, TagsOfTheDirectives) {
    const Journal j = journal_of(
        "account Biz  ; type: L\n"
        "account Biz:Card:Visa\n"
        "account Top:Shop  ; letter: H, type: A\n"
        "account Assets:Bank  ; name: \"First National  \"\n"
        "account Assets:Bank  ; number: 9\n"
        "account Assets:Lake  ; name: \"Savings of the Lake Town Credit Union\"\n"
        "account Revenue:Fees  ; type: A\n");
    std::vector<std::string> notes;
    const Chart chart = make_chart({}, j, "ACCOUNTS.csv", notes);
    const struct {
        const char* account;
        int number;
        char type;
        const char* name;
    } expected[] = {
        {"Assets:Bank", 9, 'A', "First National"}, {"Assets:Lake", 10, 'A', "Savings of the Lake Town"},
        {"Revenue:Fees", 11, 'A', "FEES"},         {"Biz", 12, 'L', "BIZ"},
        {"Biz:Card:Visa", 13, 'L', "VISA"},        {"Top:Shop", 14, 'H', "SHOP"},
    };
    ASSERT_EQ(chart.accounts.size(), std::size(expected));
    for (const auto& e : expected) {
        SCOPED_TRACE(e.account);
        const ChartAccount* a = chart.by_number(e.number);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->account, e.account);
        EXPECT_EQ(a->type_letter, e.type);
        EXPECT_EQ(a->name, e.name);
    }
    EXPECT_EQ(notes, std::vector<std::string>{"j.journal:6: the name of 'Assets:Lake' is cut to 25 characters: Savings of the Lake Town"});
}

// A top level that is none of the five takes its type from the accounts file,
// or is refused until the file gives it one; a number the file lacks is refused.
TEST(Chart, TypesFromTheAccountsFile) {
    std::vector<std::string> notes;
    const std::string text = "2026-01-01 x\n    Cash:Drawer  1\n    Assets:Cash\n";
    const Chart chart = make_chart({{5, 'A', "REGISTER", "Cash:Register", 2}}, journal_of(text), "ACCOUNTS.csv", notes);
    EXPECT_EQ(chart.by_number(6)->type_letter, 'A');
    EXPECT_EQ(chart.by_number(6)->account, "Cash:Drawer");
    try {
        make_chart({}, journal_of(text), "ACCOUNTS.csv", notes);
        ADD_FAILURE() << "taken";
    } catch (const Refusal& r) {
        EXPECT_EQ(r.line(), 2);
        EXPECT_NE(r.problem().find("'Cash:Drawer' has no type: its top level 'Cash' is none of"), std::string::npos) << r.what();
        EXPECT_NE(r.problem().find("give it a row in ACCOUNTS.csv"), std::string::npos);
    }
}

// Past 1000 the free numbers below are used; past them the import is refused.
TEST(Chart, AThousandAccountsAtMost) {
    std::vector<ChartAccount> known;
    for (int n = 2; n <= 1000; ++n) known.push_back({n, 'A', "X", "Assets:A" + std::to_string(n), 0});
    std::vector<std::string> notes;
    const Chart chart = make_chart(known, journal_of("account Assets:New\n"), "ACCOUNTS.csv", notes);
    EXPECT_EQ(chart.number_of.at("Assets:New"), 1);
    try {
        make_chart(chart.accounts, journal_of("account Assets:New\naccount Assets:One Too Many\n"), "ACCOUNTS.csv", notes);
        ADD_FAILURE() << "taken";
    } catch (const Refusal& r) {
        EXPECT_EQ(r.line(), 2);
        EXPECT_NE(r.problem().find("more than 1000 accounts"), std::string::npos) << r.what();
    }
}

}  // namespace
