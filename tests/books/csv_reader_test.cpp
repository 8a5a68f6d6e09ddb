// The CSV readers: rows as spreadsheets write them, and transactions a row.
#include "books/csv_reader.h"

#include <gtest/gtest.h>

#include "books/accounts_file.h"

namespace {

using namespace books;

// Quotes hold commas, line ends and doubled quotes; CR LF ends a row; blank
// lines are passed over; each row keeps the line it starts on.
TEST(CsvReader, RowsAsSpreadsheetsWriteThem) {
    // The lines count as follows: header 1, blank 2, the row of " 1 " 3, the quoted field that
    // spans 4 and 5, and the last row 6, which has no line end.
    const std::vector<CsvRow> rows = read_csv_rows(
        "\xEF\xBB\xBF" "a,b,c\r\n"
        "\n"
        " 1 ,\"x, y\",\"say \"\"hi\"\"\"\r\n"
        "2,\"two\nlines\",\n"
        "3,,z",
        "t.csv");
    // Fatal on a wrong count, since the checks below index up to rows[3].
    ASSERT_EQ(rows.size(), 4u);
    // The byte order mark before the header must not become part of the first field.
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"a", "b", "c"}));
    // Spaces around an unquoted field are dropped, and a doubled quote inside quotes reads as one.
    EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"1", "x, y", "say \"hi\""}));
    EXPECT_EQ(rows[1].line, 3);
    // The comma at the end of the row still opens a third, empty field.
    EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"2", "two\nlines", ""}));
    EXPECT_EQ(rows[3].line, 6);
    EXPECT_EQ(rows[3].fields, (std::vector<std::string>{"3", "", "z"}));
    // What csv_field writes must read back unchanged. " padded " survives only if it is quoted, as
    // bare spaces are trimmed; the added ",x" keeps the empty field from making a blank line,
    // which would be passed over.
    for (const char* field : {"plain", "a,b", "say \"hi\"", " padded ", "", "two\nlines"})
        EXPECT_EQ(read_csv_rows(csv_field(field) + ",x\n", "t.csv").at(0).fields.at(0), field);
}

// Each row debits its amount to one account and credits it to the other,
// named as in a journal or by number.
TEST(CsvReader, TransactionsARow) {
    const Journal j = read_csv_transactions(
        "Date,Debit,Credit,Amount,Description\n"
        "2026-01-05,Assets:Cash,Income:Sales,\"$1,250.00\",Cash sales\n"
        "2026/1/9,17,Assets:Cash,-5,\"Rent, January\"\n",
        "t.csv");
    // The second row's bare -5 names no commodity and does not clash with the "$" of the first.
    EXPECT_EQ(j.commodity, "$");
    ASSERT_EQ(j.transactions.size(), 2u);
    const Transaction& t = j.transactions[0];
    EXPECT_EQ(t.date, (Date{2026, 1, 5}));
    EXPECT_EQ(t.file, "t.csv");
    EXPECT_EQ(t.line, 2);
    EXPECT_EQ(t.description, "Cash sales");
    EXPECT_EQ(t.postings[0].account, "Assets:Cash");
    // The quotes keep the comma of $1,250.00 inside one field; the credit side gets the same cents
    // negated.
    EXPECT_EQ(t.postings[0].cents, 125000);
    EXPECT_EQ(t.postings[1].account, "Income:Sales");
    EXPECT_EQ(t.postings[1].cents, -125000);
    // A field of digits alone is taken as an account number instead of a name.
    EXPECT_EQ(j.transactions[1].postings[0].account_number, 17);
    EXPECT_EQ(j.transactions[1].postings[0].cents, -500);
    EXPECT_EQ(j.transactions[1].description, "Rent, January");
}

// A row it cannot take is refused with its line.
TEST(CsvReader, RefusesWithTheLine) {
    const std::string header = "date,debit,credit,amount,description\n";
    const struct {
        std::string text;
        int line;
        const char* problem;
    } cases[] = {
        {"date,amount\n", 1, "the first line must be the header date,debit,credit,amount,description"},
        {"", 1, "the first line must be the header"},
        {header + "2026-01-01,A:x,B:y,1\n", 2, "a row has 5 fields, this one 4"},
        {header + "\n\n2026-13-01,A:x,B:y,1,x\n", 4, "not a date: '2026-13-01'"},
        {header + "2026-01-01,,B:y,1,x\n", 2, "no debit account"},
        {header + "2026-01-01,A:x,1001,1,x\n", 2, "the credit account number 1001 is not 1-1000"},
        {header + "2026-01-01,A:x,B:y,1.001,x\n", 2, "amounts are kept to the cent"},
        {header + "2026-01-01,A:x,B:y,$1,x\n2026-01-01,A:x,B:y,1 EUR,x\n", 3, "a second commodity 'EUR'"},
        {header + "2026-01-01,A:x,(B:y),1,x\n", 2, "not an account name: '(B:y)'"},
        {header + "2026-01-01,A:x,B:y,\"1\"x,x\n", 2, "text after a closing quote"},
        {header + "2026-01-01,A:x,B:y,1,\"never closed\n", 2, "a quote that is never closed"},
    };
    for (const auto& c : cases) {
        try {
            read_csv_transactions(c.text, "t.csv");
            // Reached only when nothing was thrown; it does not end the test, so the remaining
            // cases still run.
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const Refusal& r) {
            EXPECT_EQ(r.line(), c.line) << c.text << r.what();
            EXPECT_NE(r.problem().find(c.problem), std::string::npos) << c.text << r.what();
        }
    }
}

// The accounts file writes and reads back as the same accounts; a row it
// cannot take is refused with its line.
TEST(AccountsFile, RoundTripAndRefusals) {
    // Names are held in code page 437, while the file is UTF-8: byte 0x90 is written as É and must
    // come back as 0x90.
    const std::vector<ChartAccount> accounts = {
        {1, 'A', "CASH ON HAND", "Assets:Cash on Hand", 0},
        {17, 'I', "SALES, \"NEW\"", "Income:Sales", 0},
        {38, 'H', "CAF\x90 ", "", 0},  // code page 437 E acute, a trailing space kept
    };
    const std::string text = accounts_file_text(accounts);
    EXPECT_EQ(text,
              "number,type,name,account\n1,A,CASH ON HAND,Assets:Cash on Hand\n17,I,\"SALES, \"\"NEW\"\"\",Income:Sales\n"
              "38,H,\"CAFÉ \",\n");
    std::vector<ChartAccount> back = read_accounts_file(text, "ACCOUNTS.csv");
    // Reading fills in the line of each row; it is set back to 0 to match the accounts above.
    for (auto& a : back) a.line = 0;
    EXPECT_EQ(back, accounts);

    const std::string header = "number,type,name,account\n";
    const struct {
        std::string text;
        int line;
        const char* problem;
    } cases[] = {
        {"nr,type,name,account\n", 1, "the first line must be the header number,type,name,account"},
        {header + "0,A,X,Assets:X\n", 2, "the account number '0' is not 1-1000"},
        {header + "1,A,X,Assets:X\n1,A,Y,Assets:Y\n", 3, "account number 1 is given twice"},
        {header + "1,a,X,Assets:X\n", 2, "the type 'a' is none of the letters"},
        {header + "1,A,ABCDEFGHIJKLMNOPQRSTUVWXYZ,Assets:X\n", 2, "longer than 25 characters"},
        {header + "1,A,CAFÉ ☕,Assets:X\n", 2, "has '☕', which code page 437 has not"},
        {header + "1,A,X,Assets:X\n2,A,Y,Assets:X\n", 3, "the account 'Assets:X' has two numbers"},
        {header + "1,A,X,Assets::X\n", 2, "not a journal account name"},
    };
    for (const auto& c : cases) {
        try {
            read_accounts_file(c.text, "ACCOUNTS.csv");
            ADD_FAILURE() << "taken: " << c.text;
        } catch (const Refusal& r) {
            EXPECT_EQ(r.line(), c.line) << c.text << r.what();
            EXPECT_NE(r.problem().find(c.problem), std::string::npos) << c.text << r.what();
        }
    }
}

}  // namespace
