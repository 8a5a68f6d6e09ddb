// Journals in the styles people keep them, one feature each: every one that
// import takes prints, account for account in modes M and Y, the balances
// that ledger-cli and hledger give for it, and goes round through export and
// import again to books that print the same; every one it refuses is refused
// with its file, line and reason, and where the refusal says the two tools
// read it differently, they do. Then books made by hand go round: all 1000
// accounts in use with stored balances that do not balance, the type letters
// H S T G, printed names that the journal names would not give back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <filesystem>
#include <optional>
#include <ostream>

#include "engine/ledger_files.h"
#include "tests/commands/books_support.h"

using namespace test_support;

namespace {

// The name is relative to the current directory, where main.journal lies too. It needs a folder
// part such as 2024/, because the test creates that folder first and create_directories fails on
// an empty path.
struct File {
    const char* name;
    std::string text;
};

// One journal and what import must make of it. A null refusal means that import takes the journal
// and its figures are compared with the tools; otherwise the run must fail with exactly that
// message. probe and probe_from count for refused journals alone, note and decimal_mark for
// accepted ones. The table fills the fields by position, so their order is part of its layout.
struct Style {
    const char* feature;
    std::string journal;            // main.journal
    std::vector<File> more = {};    // included files
    const char* refusal = nullptr;  // the whole message, when refused
    // The refusal says the tools read it differently: the balance of this
    // account (from this date) shows they do.
    const char* probe = nullptr;
    // Empty takes the whole journal. The posting dates row needs 2024-03-01: its $10 is in a
    // transaction of 2024-03-02 with a posting date of 2024-02-27, so from March on ledger-cli
    // counts it and hledger does not. Over the whole journal both would give the same balance.
    const char* probe_from = "";
    // The note on code page 437 counts 4 characters: the dash, the euro sign and the cup twice, in
    // the description and in the account; the accented e is in the page and is not counted. The
    // -70.00 in another note is the 2022 income that was never moved into equity.
    const char* note = nullptr;     // a line that import's standard error holds
    char decimal_mark = '.';
};

const std::string opening =
    "2023-12-31 * Opening\n    Assets:Bank  $5,000.00\n    Liabilities:Card  $-200.00\n    Equity:Owner\n\n";
// The movements of the imported month: Bank +1250, Sales -1250, Rent +800, Card -800. Styles built
// on it also cover both status marks, a code in parentheses and a tag.
const std::string march =
    "2024-03-02 * (101) Sales\n    Assets:Bank  $1,250.00\n    Income:Sales\n\n"
    "2024-03-09 ! Rent  ; paid late\n    Expenses:Rent  $800.00  ; tag: office\n    Liabilities:Card\n\n";

const Style styles[] = {
    {"plain", opening + "2024-02-10 Feb sales\n    Assets:Bank  $300\n    Income:Sales\n\n" + march},
    {"prices and commodities",
     "commodity $\n    format $1,000.00\ncommodity EUR\nP 2024-01-01 EUR $1.10\n" + opening + march,
     {}, nullptr, nullptr, "", "main.journal: passed over 1 P price lines"},
    {"hledger account types, inherited",
     "account Bank  ; type: A\naccount Card  ; type: L\naccount Owner  ; type: E\naccount Sales  ; type: R\n"
     "account Costs  ; type: X\naccount Till  ; type: C\naccount Trading  ; type: V\n"
     "2023-12-31 Opening\n    Bank:Checking  $900\n    Till  $100\n    Card:Visa  $-50\n    Owner\n\n"
     "2024-03-03 Sale\n    Till  $40\n    Sales:Shop\n\n2024-03-04 Paper\n    Costs:Office  $15\n    Card:Visa\n\n"
     "2024-03-05 Swap\n    Trading  $1\n    Bank:Checking\n"},
    {"payees and tags", "payee Landlord\ntag office\n" + opening + march},
    {"decimal comma",
     "decimal-mark ,\n2023-12-31 Opening\n    Assets:Bank  $5.000,00\n    Equity:Owner\n\n"
     "2024-03-02 Sales\n    Assets:Bank  $1.250,75\n    Income:Sales\n",
     {}, nullptr, nullptr, "", nullptr, ','},
    {"default commodity", "D $1,000.00\n" + opening + march},
    {"year directive", "Y 2024\n" + opening + "03/02 Sales\n    Assets:Bank  $10\n    Income:Sales\n\n3-4 More\n    Assets:Bank  $5\n    Income:Sales\n"},
    {"aliases", "alias bank=Assets:Bank\nalias rent=Expenses:Rent\n" + opening +
                    "2024-03-02 Sales\n    bank  $10\n    Income:Sales\n\n2024-03-03 Rent\n    rent  $4\n    bank:petty\n"},
    {"apply account", opening + "apply account Assets\n2024-03-02 Sales\n    Till  $10\n    Bank\nend apply account\n" + march},
    {"periodic transactions", "~ monthly\n    Expenses:Rent  $800\n    Assets:Bank\n\n" + opening + march},
    {"effective dates", opening + "2024-03-02=2024-04-05 Sales\n    Assets:Bank  $10\n    Income:Sales\n\n"
                                  "2024-02-28=2024-03-01 Late\n    Expenses:Rent  $3\n    Assets:Bank\n"},
    {"includes, a glob below the folder",
     "include 2024/*.journal\n" + opening, {{"2024/02.journal", "2024-02-02 x\n    Assets:Bank  $1\n    Income:Sales\n"},
                                            {"2024/03.journal", march}}},
    {"virtual postings", opening + "2024-03-02 Sales\n    Assets:Bank  $10\n    Income:Sales\n    [Assets:Reserve]  $2\n"
                                   "    [Assets:Bank]  $-2\n    (Expenses:Budget)  $-50\n"},
    {"balance assertions", opening + "2024-03-02 Sales\n    Assets:Bank  $10 = $5,010.00\n    Income:Sales\n\n"
                                     "2024-03-03 Check\n    Assets:Bank  $0 = $5010\n    Income:Sales  $0\n"},
    {"characters outside code page 437", opening + "2024-03-02 COFFEE \xE2\x80\x94 \xE2\x82\xAC" "20 \xE2\x98\x95\n"
                                                   "    Expenses:Caf\xC3\xA9 \xE2\x98\x95  $20\n    Assets:Bank\n",
     {}, nullptr, nullptr, "", "4 characters outside code page 437 written as ? or a close spelling"},
    {"earlier years never closed", "2022-06-01 Old sales\n    Assets:Bank  $70\n    Income:Sales\n\n" + opening + march,
     {}, nullptr, nullptr, "", "were never closed into equity; export will post -70.00 to Equity:Opening Difference"},

    // Refused.
    {"a second commodity", opening + "2024-03-02 x\n    Assets:Bank  10 EUR\n    Income:Sales\n", {},
     "main.journal:7: a second commodity 'EUR' (the file's is '$'): one commodity only"},
    {"costs", opening + "2024-03-02 x\n    Assets:Bank  $10 @ 0.9 EUR\n    Income:Sales\n", {},
     "main.journal:7: costs (@, @@) bring in a second commodity: '$10 @ 0.9 EUR'"},
    {"lots", opening + "2024-03-02 x\n    Assets:Bank  $10 {0.9 EUR}\n    Income:Sales\n", {},
     "main.journal:7: lot prices ({}) are not read: '$10 {0.9 EUR}'"},
    {"automated transactions", "= /Income/\n    (Expenses:Tax)  0.1\n\n" + opening + march, {},
     "main.journal:1: automated transactions (=) are read differently: ledger-cli always applies them, hledger only with --auto",
     "Expenses:Tax"},
    {"a thousand without its cents", opening + "2024-03-02 x\n    Assets:Bank  $1,250\n    Income:Sales\n", {},
     "main.journal:7: the amount '$1,250' is a thousand times more to ledger-cli than to hledger, which takes its comma "
     "for a decimal mark: write the cents (1250.00), or declare decimal-mark .",
     "Assets:Bank"},
    {"posting dates", opening + "2024-03-02 x\n    Assets:Bank  $10  ; date: 2024-02-27\n    Income:Sales\n", {},
     "main.journal:7: posting dates (date:) are read by hledger only; ledger-cli reads [DATE]", "Assets:Bank", "2024-03-01"},
    {"a failing balance assertion", opening + "2024-03-02 x\n    Assets:Bank  $10\n    Income:Sales\n\n"
                                              "2024-03-03 check\n    Assets:Bank  $0 = $5,000.00\n    Income:Sales  $0\n", {},
     "main.journal:11: the balance assertion fails: Assets:Bank is 5010.00 here, not 5000.00 (its last posting before: "
     "main.journal:7)"},
    {"a default commodity that ledger-cli does not give", "D $1,000.00\n" + opening + "2024-03-02 x\n    Assets:Bank  10\n    Income:Sales\n",
     {}, "main.journal:8: a second commodity none (the file's is '$'): D gives an amount without one its commodity in hledger, not in ledger-cli",
     "Assets:Bank"},
    {"an alias inside apply account", "alias till=Assets:Till\n" + opening + "apply account Shop\n2024-03-02 x\n    till  $1\n    Income:Sales\n",
     {}, "main.journal:9: an alias inside apply account: ledger-cli applies the alias first, hledger the prefix first", "Assets:Till"},
    {"a lone tab", opening + "2024-03-02 x\n    Assets:Bank\t$10\n    Income:Sales\n", {},
     "main.journal:7: a single tab between the account and the amount, which hledger reads as part of the account's name: "
     "put two spaces (or a space and a tab) there",
     "Assets:Bank"},
    {"an include outside the folder", "include ../other.journal\n" + opening, {},
     "main.journal:1: include takes a path below the journal's own folder, not '../other.journal'"},
    {"an include that comes round", opening + "include 2024/a.journal\n",
     {{"2024/a.journal", "include b.journal\n"}, {"2024/b.journal", "\ninclude a.journal\n"}},
     "2024/b.journal:2: include 'a.journal': 2024/a.journal comes round again, a cycle of includes"},
};

// An account's balance as a tool prints it, its digit-group commas and the
// spaces left out, commodities in order; "refused" when the tool refuses the
// journal.
std::string probed(const std::string& tool, const std::string& account, const std::string& from) {
    const std::string period = std::string(from).empty() ? "" : " -b " + std::string(from);
    // The shell runs either command in the current directory, where the test has written
    // main.journal. The account stands in single quotes, so it must not hold one itself; the
    // quotes also pass the \n of the format unchanged to ledger-cli, which ends the line with it.
    const std::string command =
        tool == "ledger" ? "ledger -f main.journal bal '" + account + "' --flat --no-total --format '%(scrub(display_total))\\n'" + period
                         : "hledger -f main.journal bal '" + account + "' --flat --no-total -O csv" + period;
    std::FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return "refused";
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    // The output is read to its end before pclose gives the exit status. A refusal by one tool
    // differs from a balance that the other prints and so counts as a difference; refusals by both
    // are equal and fail the test. A tool that is not installed would look the same as one that
    // refuses.
    if (pclose(pipe) != 0) return "refused";
    if (tool == "hledger") {  // "account","balance" rows: the balance, its commodities joined by ", "
        std::string amounts;
        std::istringstream lines(out);
        // The header row is skipped and the second field cut out. For "Assets:Bank","$10.00" the
        // separator is found at 12, so the text starts at 15 and is 22 - 12 - 4 = 6 characters
        // long: $10.00, without its closing quote.
        for (std::string line; std::getline(lines, line);)
            if (const std::size_t middle = line.find("\",\""); middle != std::string::npos && !line.starts_with("\"account\""))
                amounts += line.substr(middle + 3, line.size() - middle - 4) + "\n";
        out = amounts;
        // This must come before the commas are erased below: a comma with a space after it parts
        // two commodities, while one inside a number has no space. Afterwards each commodity has
        // its own line.
        for (std::size_t at; (at = out.find(", ")) != std::string::npos;) out.replace(at, 2, "\n");
    }
    std::vector<std::string> parts;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::erase_if(line, [](char c) { return c == ',' || c == ' '; });
        if (!line.empty()) parts.push_back(line);
    }
    // Sorting keeps the order in which a tool prints its commodities from counting as a
    // difference. An account without a balance gives an empty string, not "refused".
    std::sort(parts.begin(), parts.end());
    std::string joined;
    for (const std::string& p : parts) joined += p + " ";
    return joined;
}

// The figure a report prints for each account of the chart, from a tool.
std::vector<books::Cents> tool_figures(const std::string& tool, const std::vector<Account>& chart, int last, char mode,
                                       char decimal_mark) {
    const auto month = tool_balances(tool, "main.journal", "2024-03-01", "2024-04-01", decimal_mark);
    const auto to_date = tool_balances(tool, "main.journal", "", "2024-04-01", decimal_mark);
    const auto in_year = tool_balances(tool, "main.journal", "2024-01-01", "2024-04-01", decimal_mark);
    // Slot number - 1 belongs to an account, and a number that the chart skips keeps 0. last must
    // be the highest number in the chart, or the write below would run past the end; the caller
    // takes it from the last row, so the chart has to be in ascending order.
    std::vector<books::Cents> out(static_cast<std::size_t>(last), 0);
    for (const Account& a : chart) {
        // In mode Y the letters A, L and C carry their balance from the start of the journal,
        // while the others start again on 2024-01-01. In the plain style, signs apart, Bank is
        // 5000 + 300 + 1250 = 6550 to date, Sales is 300 + 1250 = 1550 in the year, and in mode M
        // both are 1250.
        const bool balance_sheet = a.type_letter == 'A' || a.type_letter == 'L' || a.type_letter == 'C';
        const auto& b = mode == 'M' ? month : balance_sheet ? to_date : in_year;
        const auto it = b.find(a.account);
        out[static_cast<std::size_t>(a.number - 1)] = signed_by_type(a.type_letter, it == b.end() ? 0 : it->second);
    }
    return out;
}

// What a set of books prints: each record's name and type letter, and each
// account's figure in modes M and Y.
struct Printed {
    // 26 bytes of a record: the name in 25 and the type letter in the last. The stored balance is
    // left out, so two sets of books that store different balances are still equal if their names
    // and figures come out the same.
    std::vector<std::string> names;
    std::vector<books::Cents> month, year;
    bool operator==(const Printed&) const = default;
};

// Lets a failed comparison show the accounts line by line. at() throws when there are fewer
// figures than names, instead of reading past the end.
std::ostream& operator<<(std::ostream& out, const Printed& p) {
    for (std::size_t n = 0; n < p.names.size(); ++n)
        out << "\n" << n + 1 << " " << p.names[n] << " M " << p.month.at(n) << " Y " << p.year.at(n);
    return out;
}

Printed printed(const TempDir& dir, const std::string& ledger, int last) {
    Printed p;
    const std::string acc = dir.read(ledger + ".ACC");
    for (int n = 0; n < last; ++n) {
        const std::size_t at = static_cast<std::size_t>(n) * engine::account_record_length;
        // The account file may end before last; records beyond its end read as 26 blanks and so
        // compare equal to records that are there but blank.
        p.names.push_back(at < acc.size() ? acc.substr(at, 26) : std::string(26, ' '));
    }
    p.month = printed_balances(dir, ledger, last, 'M');
    p.year = printed_balances(dir, ledger, last, 'Y');
    return p;
}

TEST(JournalStyles, EachStyleAgreesWithBothToolsAndGoesRound) {
    if (!require_tool("ledger") || !require_tool("hledger")) return;
    for (const Style& style : styles) {
        SCOPED_TRACE(style.feature);
        // A new folder for each style, since books left by the one before would make import refuse
        // to write without --force.
        TempDir dir;
        dir.write("main.journal", style.journal);
        for (const File& f : style.more) {
            std::filesystem::create_directories(std::filesystem::path(f.name).parent_path());
            dir.write(f.name, f.text);
        }
        const CommandRun run = quorvel(dir, "import main.journal --month 2024-03");
        if (style.refusal != nullptr) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, std::string("quorvel import: ") + style.refusal + "\n");
            EXPECT_FALSE(dir.exists("03-24.ACC") || dir.exists("03-24.TRN") || dir.exists("ACCOUNTS.csv"));
            if (style.probe != nullptr) {
                const std::string ledger = probed("ledger", style.probe, style.probe_from);
                EXPECT_NE(ledger, probed("hledger", style.probe, style.probe_from)) << "both tools read " << style.probe;
            }
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        if (style.note != nullptr) {
            EXPECT_NE((run.err + run.out).find(style.note), std::string::npos) << run.err << run.out;
        }
        const std::vector<Account> chart = chart_of(dir);
        const int last = chart.back().number;
        const Printed made = printed(dir, "03-24", last);
        for (const std::string tool : {"ledger", "hledger"}) {
            EXPECT_EQ(made.month, tool_figures(tool, chart, last, 'M', style.decimal_mark)) << tool << " month";
            EXPECT_EQ(made.year, tool_figures(tool, chart, last, 'Y', style.decimal_mark)) << tool << " year";
        }
        // And round: the export read by both tools, imported afresh.
        ASSERT_EQ(quorvel(dir, "export --ledger 03-24 -o back.journal").status, 0);
        const std::string exported = dir.read("back.journal");
        // The tools look for back.journal in the current directory, so they run while dir is the
        // one in use, before again is made. Exit status 0 shows that they can read the export;
        // whether the figures survive is left to the import below.
        for (const char* tool : {"ledger", "hledger"})
            EXPECT_EQ(std::system((std::string(tool) + " -f back.journal bal >/dev/null 2>&1").c_str()), 0) << tool;
        TempDir again;
        again.write("back.journal", exported);
        // ACCOUNTS.csv is not carried over, so the numbers, printed names and type letters must
        // come out of the exported journal itself.
        const CommandRun back = quorvel(again, "import back.journal --month 2024-03");
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(printed(again, "03-24", last), made);
    }
}

}  // namespace

namespace {

std::string account_record(const std::string& name, char letter, const std::string& stored) {
    return engine::account_record_bytes({name, letter, stored});
}
std::string transaction_record(const std::string& date, int debit, int credit, const std::string& amount,
                               const std::string& description) {
    // 0 gives five blanks, a side without an account; 12 gives three blanks and "12". A number may
    // have at most five digits, since the padding is 5 minus its length and must not go below
    // zero.
    const auto field = [](int n) { return n == 0 ? std::string(5, ' ') : std::string(5 - std::to_string(n).size(), ' ') + std::to_string(n); };
    return engine::transaction_record_bytes({date, field(debit), field(credit), amount, description});
}

// month must be the one that ledger names, such as 2024-03 for 03-24: the import back is given the
// month alone, and the test then reads the result under ledger.
struct MadeBooks {
    const char* what;
    std::string ledger;
    std::string month;
    std::string accounts, transactions;
    std::string accounts_file = {};  // ACCOUNTS.csv, given to export
};

std::vector<MadeBooks> made_books() {
    std::vector<MadeBooks> out;
    {
        MadeBooks b{"all 1000 accounts in use, stored balances that do not balance", "03-24", "2024-03", "", ""};
        const char letters[] = "ALCIE";
        // Letters go by n % 5, so account 1 gets L and account 5 gets A. Every seventh account has
        // no stored balance: account 7 is blank, account 8 holds 8.25.
        for (int n = 1; n <= 1000; ++n)
            b.accounts += account_record("ACCOUNT " + std::to_string(n), letters[n % 5], n % 7 == 0 ? "" : std::to_string(n) + ".25");
        // 999 records, with record n between accounts n and n + 1, so accounts 1 to 1000 are all
        // used. The day is n % 28 + 1 and gets a 0 in front when n % 28 is below 9: n = 8 gives
        // 03-09-24, n = 9 gives 03-10-24.
        for (int n = 1; n < 1000; ++n)
            b.transactions += transaction_record("03-" + std::string(n % 28 < 9 ? "0" : "") + std::to_string(n % 28 + 1) + "-24",
                                                 n, n + 1, std::to_string(n % 90 + 1) + ".50", "ROUND " + std::to_string(n));
        out.push_back(b);
    }
    // Each of H, S, T and G has both a stored balance and a record that posts to it. Records 3 and
    // 4 have 0 on one side, so they post to a single account, while an ordinary journal
    // transaction has to balance; export must bridge that without changing the figures.
    out.push_back({"the type letters H S T G, with records and stored balances", "03-24", "2024-03",
                   account_record("CASH", 'A', "1000") + account_record("SHOP", 'H', "12.50") +
                       account_record("SUBTOTAL", 'S', "-3") + account_record("TOTAL", 'T', "7.25") +
                       account_record("GROSS", 'G', "100") + account_record("SALES", 'I', "40"),
                   transaction_record("03-01-24", 2, 1, "5.00", "HEADING") + transaction_record("03-02-24", 1, 3, "2.00", "S") +
                       transaction_record("03-03-24", 4, 0, "1.00", "ONE SIDE T") +
                       transaction_record("03-04-24", 0, 5, "9.00", "ONE SIDE G") + transaction_record("03-05-24", 1, 6, "4.00", "SALE")});
    // Two accounts share the name CASH, one name starts with blanks, and one holds a colon and a
    // semicolon, which in a journal part account levels and start a comment. The accounts file
    // names numbers 1 and 6; the other four must get their journal names from the export.
    out.push_back({"printed names that the journal names would not give", "03-24", "2024-03",
                   account_record("SAVINGS ACCOUNT", 'A', "500") + account_record("  INDENTED", 'A', "") +
                       account_record("CASH", 'A', "20") + account_record("CASH", 'A', "30") +
                       account_record("FEES: BANK; MISC", 'E', "") + account_record("OWNER", 'C', "-550"),
                   transaction_record("03-02-24", 5, 1, "3.00", "FEES") + transaction_record("03-03-24", 2, 3, "1.00", "MOVE"),
                   "number,type,name,account\n1,A,SAVINGS ACCOUNT,Assets:Savings\n6,C,OWNER,Equity:Owner\n"});
    // These stored balances do balance: 100 + 30 on the debit side against 80 + 50 on the credit
    // side.
    out.push_back({"the first month of the fiscal year, income and expenses stored", "01-24", "2024-01",
                   account_record("BANK", 'A', "100") + account_record("SALES", 'I', "80") + account_record("RENT", 'E', "30") +
                       account_record("OWNER", 'C', "50"),
                   transaction_record("01-05-24", 1, 2, "10.00", "SALE")});
    return out;
}

// Every set of books that check passes exports to a journal both tools read,
// and imports back to books that print the same: every record's name and
// type letter, every account's figure in modes M and Y.
TEST(JournalStyles, BooksThatCheckPassesGoRound) {
    if (!require_tool("ledger") || !require_tool("hledger")) return;
    for (const MadeBooks& b : made_books()) {
        SCOPED_TRACE(b.what);
        // Declared outside the block below because they must outlast dir, which is gone before
        // again is made.
        std::string exported;
        Printed before;
        const int last = static_cast<int>(b.accounts.size() / engine::account_record_length);
        {
            TempDir dir;
            dir.write(b.ledger + ".ACC", b.accounts);
            dir.write(b.ledger + ".TRN", b.transactions);
            const CommandRun check = quorvel(dir, "check --ledger " + b.ledger);
            ASSERT_EQ(check.status, 0) << check.err;
            before = printed(dir, b.ledger, last);
            std::string options;
            if (!b.accounts_file.empty()) {
                dir.write("ACCOUNTS.csv", b.accounts_file);
                options = " --accounts ACCOUNTS.csv";
            }
            const CommandRun out = quorvel(dir, "export --ledger " + b.ledger + options + " -o back.journal");
            ASSERT_EQ(out.status, 0) << out.err;
            for (const char* tool : {"ledger", "hledger"})
                EXPECT_EQ(std::system((std::string(tool) + " -f back.journal bal >/dev/null 2>&1").c_str()), 0) << tool;
            exported = dir.read("back.journal");
        }
        TempDir again;
        again.write("back.journal", exported);
        const CommandRun back = quorvel(again, "import back.journal --month " + b.month);
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(printed(again, b.ledger, last), before) << exported.substr(0, 2000);
    }
}

}  // namespace

namespace {

// Books with values below the cent, which check names: export rounds them,
// says so, and writes a journal that both tools read.
TEST(JournalStyles, ValuesBelowTheCentAreRoundedWithAWarning) {
    if (!require_tool("ledger") || !require_tool("hledger")) return;
    TempDir dir;
    dir.write("03-24.ACC", account_record("BANK", 'A', "1.006") + account_record("OWNER", 'C', "0.333"));
    dir.write("03-24.TRN", transaction_record("03-02-24", 1, 2, "2.001", "X"));
    const CommandRun check = quorvel(dir, "check --ledger 03-24");
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.err.find("03-24.ACC record 1: the stored balance '1.006' is below the cent"), std::string::npos) << check.err;
    const CommandRun out = quorvel(dir, "export --ledger 03-24 -o back.journal");
    ASSERT_EQ(out.status, 0) << out.err;
    // The difference is taken from the rounded balances: 1.01 - 0.33 = 0.68, where 1.006 - 0.333 =
    // 0.673 would have given 0.67.
    EXPECT_EQ(out.err,
              "quorvel export: warning: 03-24.ACC: record 1: the stored balance 1.006 is below the cent; exported as 1.01\n"
              "quorvel export: warning: 03-24.ACC: record 2: the stored balance 0.333 is below the cent; exported as 0.33\n"
              "quorvel export: warning: 03-24.ACC: the stored balances do not balance: 0.68 is posted to Equity:Opening Difference\n"
              "quorvel export: warning: 03-24.TRN: record 1: the amount 2.001 is below the cent; exported as 2.00\n");
    for (const char* tool : {"ledger", "hledger"})
        EXPECT_EQ(std::system((std::string(tool) + " -f back.journal bal >/dev/null 2>&1").c_str()), 0) << tool;
}

// A record dated outside the books' month counts in a report's month but
// not in the journal's: export says so, with the first of them.
TEST(JournalStyles, RecordsOutsideTheirMonthAreNamed) {
    TempDir dir;
    dir.write("03-24.ACC", account_record("BANK", 'A', "") + account_record("SALES", 'I', ""));
    // April stands before February, so "first: record 2" means the first in the file, not the
    // earliest date. Neither tool is run here, so the test does not ask for them.
    dir.write("03-24.TRN", transaction_record("03-02-24", 1, 2, "1", "IN") + transaction_record("04-01-24", 1, 2, "2", "APRIL") +
                               transaction_record("02-28-24", 1, 2, "3", "FEBRUARY"));
    const CommandRun out = quorvel(dir, "export --ledger 03-24");
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.err, "quorvel export: warning: 03-24.TRN: 2 records dated outside 2024-03 (first: record 2): in the journal "
                       "they fall outside the month, and a report counts them in it\n");
}

}  // namespace
