// Amounts as ledger-cli and hledger both read them, and the 10-byte fields
// that a report can hold.
#include "books/amounts.h"

#include <gtest/gtest.h>

#include "books/dates.h"
#include "values/number_text.h"

namespace {

using namespace books;

// A currency symbol before or after, a sign before the symbol or the digits,
// commas between groups of three; the cents exact.
TEST(Amounts, AcceptedForms) {
    const struct {
        const char* text;
        Cents cents;
        const char* commodity;
    } cases[] = {
        {"12", 1200, ""},           {"12.5", 1250, ""},          {"-12.05", -1205, ""},
        {".25", 25, ""},            {"$1,234.56", 123456, "$"},  {"-$1,234.56", -123456, "$"},
        {"$-5", -500, "$"},         {"$ 5.00", 500, "$"},        {"5 EUR", 500, "EUR"},
        {"EUR -5", -500, "EUR"},    {"1,000,000", 100000000, ""}, {"  7.10  ", 710, ""},
        {"3.500", 350, ""},         {"12 €", 1200, "€"},        {"0", 0, ""},
    };
    for (const auto& c : cases) {
        const AmountReading r = parse_amount(c.text);
        ASSERT_TRUE(r.amount) << c.text << ": " << r.problem;
        EXPECT_EQ(r.amount->cents, c.cents) << c.text;
        EXPECT_EQ(r.amount->commodity, c.commodity) << c.text;
    }
}

// What either tool reads otherwise, or not at all, is refused with its reason.
TEST(Amounts, RefusedForms) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"1.005", "amounts are kept to the cent"},
        {"1,23", "commas group thousands"},
        {"1234,567.00", "commas group thousands"},
        {"1,23,456.00", "commas group thousands"},  // a short middle group (the Indian lakh form)
        {"1,2345,678", "commas group thousands"},   // a long middle group
        {",123", "commas group thousands"},
        {"1.234,56", "amounts are kept to the cent"},
        {"+5", "a '+' sign is not read by ledger-cli"},
        {"10 AAPL @ $5", "prices (@) bring in a second commodity"},
        {"$5 = $100", "a balance assertion (=) where no amount may be"},
        {"(2 * $5)", "amount expressions are not read"},
        {"5.", "no digits after the point"},
        {"--5", "not an amount"},
        {"$", "not an amount"},
        {"$5 EUR", "not an amount"},
        {"\"AB 1\" 5", "quoted commodities"},
        {"99999999999999999999", "too large"},
    };
    for (const auto& c : cases) {
        const AmountReading r = parse_amount(c.text);
        EXPECT_FALSE(r.amount) << c.text;
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << c.text << ": " << r.problem;
    }
}

// A field text has at most 10 characters and reads back through the report's
// number reading to the cent; where no such text exists there is none, and a
// report could not store it. The limits are the report's own: a positive value
// may use the sign position, a negative one may not.
TEST(Amounts, LedgerFieldLimits) {
    const struct {
        Cents cents;
        const char* text;  // nullptr: no 10-character text
    } cases[] = {
        {45218, "    452.18"},         {-98500, "   -985.00"},       {0, "      0.00"},
        {99999999, " 999999.99"},      {-99999999, "-999999.99"},   {-100000001, nullptr},
        {100000001, "1000000.01"},     {999999999, "9999999.99"},   {1000000001, nullptr},
        {999999999900, "9999999999"},  {1000000000100, nullptr},    {-999999999 * Cents{100}, "-999999999"},
    };
    for (const auto& c : cases) {
        const auto text = ledger_field_text(c.cents);
        EXPECT_EQ(fits_balance_field(c.cents), c.text != nullptr) << c.cents;
        if (c.text == nullptr) {
            EXPECT_FALSE(text) << c.cents << " gave " << text.value_or("");
            continue;
        }
        ASSERT_TRUE(text) << c.cents;
        EXPECT_EQ(*text, c.text) << c.cents;
        EXPECT_EQ(whole_cents(values::parse_number(*text)), c.cents) << c.cents;
    }
    // Whole values past the digits go to an exponent form, which reads back too.
    for (const Cents cents : {100000000000, 1000000000000}) {
        const auto text = ledger_field_text(cents);
        ASSERT_TRUE(text) << cents;
        EXPECT_EQ(text->size(), 10u);
        EXPECT_EQ(whole_cents(values::parse_number(*text)), cents) << *text;
    }
}

// Dates of a journal, of a record and of a ledger's name; the fiscal year.
TEST(Dates, FormsAndYears) {
    EXPECT_EQ(parse_journal_date("2026-02-03"), (Date{2026, 2, 3}));
    EXPECT_EQ(parse_journal_date("2026/2/3"), (Date{2026, 2, 3}));
    EXPECT_EQ(parse_journal_date("2024-02-29"), (Date{2024, 2, 29}));
    for (const char* bad : {"2026-02/03", "2026-13-01", "2025-02-29", "26-02-03", "2026-02-031", "2026-2-"})
        EXPECT_FALSE(parse_journal_date(bad)) << bad;
    EXPECT_EQ(parse_record_date("11/04/11"), (Date{2011, 11, 4}));
    EXPECT_EQ(parse_record_date("03-31-89"), (Date{1989, 3, 31}));
    EXPECT_FALSE(parse_record_date("11-31-11"));
    EXPECT_EQ(month_of_ledger_name("11-11"), (Month{2011, 11}));
    EXPECT_EQ(month_of_ledger_name("03-89"), (Month{1989, 3}));
    EXPECT_FALSE(month_of_ledger_name("13-11"));
    EXPECT_EQ(ledger_name_of({2026, 2}), "02-26");
    EXPECT_EQ(fiscal_year_start({2011, 11}, 7), (Date{2011, 7, 1}));
    EXPECT_EQ(fiscal_year_start({2011, 3}, 7), (Date{2010, 7, 1}));
    EXPECT_EQ(day_before({2011, 3, 1}), (Date{2011, 2, 28}));
    EXPECT_EQ(day_before({2012, 1, 1}), (Date{2011, 12, 31}));
}

}  // namespace
