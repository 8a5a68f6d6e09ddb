// quorvel import: the books of a month from a journal or a CSV file, the
// accounts file kept from month to month, and every refusal with its message
// and status.
#include "commands/import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/commands/books_support.h"

using namespace test_support;

namespace {

const char* const journal =
    "2026-01-05 * Sales\n    Assets:Cash  $100.00\n    Income:Sales\n\n"
    "2026-02-03 * Rent\n    Expenses:Rent  $40.00\n    Assets:Cash\n";

// A journal makes MM-YY.ACC, MM-YY.TRN and ACCOUNTS.csv; the next month
// keeps the numbers and adds a new account after them.
TEST(ImportCommand, MonthAfterMonth) {
    TempDir dir;
    dir.write("books.journal", journal);
    CommandRun run = quorvel(dir, "import books.journal --month 2026-01");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "01-26.ACC: 3 account records; 01-26.TRN: 1 transaction records of 2026-01; ACCOUNTS.csv: 3 accounts\n");
    EXPECT_EQ(dir.read("ACCOUNTS.csv"), "number,type,name,account\n1,A,CASH,Assets:Cash\n2,I,SALES,Income:Sales\n3,E,RENT,Expenses:Rent\n");
    EXPECT_EQ(dir.read("01-26.TRN"), "01-05-26    1    2    100.00Sales                    ");

    dir.write("books.journal", std::string(journal) + "\n2026-02-10 Bank\n    Assets:Bank  $5\n    Assets:Cash\n");
    dir.write("ACCOUNTS.csv", "number,type,name,account\n1,A,CASH IN THE TILL,Assets:Cash\n2,I,SALES,Income:Sales\n"
                              "7,E,RENT,Expenses:Rent\n");
    run = quorvel(dir, "import books.journal --month 2026-02 --ledger FEB");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("ACCOUNTS.csv"), "number,type,name,account\n1,A,CASH IN THE TILL,Assets:Cash\n2,I,SALES,Income:Sales\n"
                                        "7,E,RENT,Expenses:Rent\n8,A,BANK,Assets:Bank\n");
    EXPECT_EQ(dir.read("FEB.ACC").substr(0, 36), "CASH IN THE TILL         A    100.00");
    EXPECT_EQ(dir.read("FEB.TRN"), "02-03-26    7    1     40.00Rent                     "
                                   "02-10-26    8    1      5.00Bank                     ");
}

// A CSV file, by its name, is a transaction a row; accounts by name or number.
TEST(ImportCommand, FromASpreadsheet) {
    TempDir dir;
    dir.write("ACCOUNTS.csv", "number,type,name,account\n5,A,CASH,Assets:Cash\n");
    dir.write("Bank.CSV", "date,debit,credit,amount,description\n2026-03-02,5,Income:Fees,\"$1,200.00\",\"Fees, March\"\n");
    const CommandRun run = quorvel(dir, "import Bank.CSV --month 2026-03 --accounts ACCOUNTS.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("03-26.TRN"), "03-02-26    5    6   1200.00Fees, March              ");
    EXPECT_EQ(dir.read("ACCOUNTS.csv"), "number,type,name,account\n5,A,CASH,Assets:Cash\n6,I,FEES,Income:Fees\n");
}

// The short forms work as the long ones, and after "--" a journal whose name
// begins with "-" is a file, not an option.
TEST(ImportCommand, ShortFormsAndDoubleDash) {
    TempDir dir;
    dir.write("-m.journal", journal);
    const CommandRun run = quorvel(dir, "import -m 2026-01 -l JAN -y 01 -f -- -m.journal");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("JAN.TRN"), "01-05-26    1    2    100.00Sales                    ");
}

// Existing books stay unless --force replaces them; a refusal writes nothing.
TEST(ImportCommand, ExistingBooksAndRefusals) {
    TempDir dir;
    dir.write("books.journal", journal);
    dir.write("01-26.acc", "old");
    CommandRun run = quorvel(dir, "import books.journal --month 2026-01");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorvel import: 01-26.acc: exists; --force replaces it\n");
    EXPECT_EQ(dir.read("01-26.acc"), "old");
    EXPECT_FALSE(dir.exists("01-26.TRN"));
    EXPECT_FALSE(dir.exists("ACCOUNTS.csv"));
    run = quorvel(dir, "import books.journal --month 2026-01 --force");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("01-26.acc").size(), 3u * 36u);  // the name on disk, replaced
    EXPECT_FALSE(dir.exists("01-26.ACC"));                // not a second file beside it
    // A directory in place of the books is not replaced, even with --force.
    ASSERT_EQ(mkdir("02-26.TRN", 0700), 0);
    run = quorvel(dir, "import books.journal --month 2026-02 --force");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("quorvel import: cannot open 02-26.TRN: Is a directory;")) << run.err;
    EXPECT_FALSE(dir.exists("02-26.ACC"));  // refused before anything is written
}

// Each refused input: its message on stderr, naming the file and line, and
// status 1 (one found while the books are written says that nothing was
// changed); usage errors status 2; nothing written in either case.
TEST(ImportCommand, RefusedInputsAndUsage) {
    const struct {
        const char* file;
        std::string text;
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"a.journal", "2026-01-01 x\n    Assets:Cash  $1\n    Income:Sales  $-2\n", "--month 2026-01", 1,
         "quorvel import: a.journal:1: the transaction does not balance: its postings add up to -1.00\n"},
        {"a.journal", "include ../b.journal\n", "--month 2026-01", 1, "quorvel import: a.journal:1: include takes a path below the journal's own folder, not '../b.journal'\n"},
        {"a.journal", "2026-01-01 x\n    Cash:Drawer  $1\n    Assets:Cash\n", "--month 2026-01", 1,
         "quorvel import: a.journal:2: the account 'Cash:Drawer' has no type: its top level 'Cash' is none of Assets, Liabilities, Equity, Income, Expenses; give it a row in ACCOUNTS.csv or a type: tag\n"},
        {"a.journal", "2026-01-01 x\n    Assets:Cash  $10,000,000.01\n    Income:Sales\n", "--month 2026-01", 1,
         "quorvel import: a.journal:1: the amount 10000000.01 has no 10-character text to the cent; nothing was changed\n"},
        {"a.journal", "; " + std::string(std::size_t{2} << 20, 'x') + "\n", "--month 2026-01", 1,
         "quorvel import: a.journal: has a line longer than 1 MiB: not a journal\n"},
        {"a.csv", "date,debit,credit,amount\n", "--month 2026-01", 1,
         "quorvel import: a.csv:1: the first line must be the header date,debit,credit,amount,description\n"},
        {"a.csv", "date,debit,credit,amount,description\n2026-01-05,7,Income:Sales,$1.00,x\n", "--month 2026-01", 1,
         "quorvel import: a.csv:2: account number 7 is not in ACCOUNTS.csv\n"},
        {"a.csv", "date,debit,credit,amount,description\n2026-01-05,Cash:Drawer,Income:Sales,$1.00,x\n", "--month 2026-01", 1,
         "quorvel import: a.csv:2: the account 'Cash:Drawer' has no type"},
        {"a.csv", "date,debit,credit,amount,description\n\n2026-01-05,Assets:Cash,Income:Sales,\"$10,000,000.01\",x\n", "--month 2026-01", 1,
         "quorvel import: a.csv:3: the amount 10000000.01 has no 10-character text to the cent; nothing was changed\n"},
        {"a.journal", "", "--month 2026-01 --accounts missing/ACCOUNTS.csv", 0, ""},
        {"a.journal", "", "", 2, "quorvel import: --month YYYY-MM is required\nTry 'quorvel import --help'.\n"},
        {"a.journal", "", "--month 2026-13", 2, "quorvel import: --month is YYYY-MM, not '2026-13'\n"},
        {"a.journal", "", "--month 2026-01 --year-start 13", 2, "quorvel import: --year-start is a month 01-12, not '13'\n"},
        {"a.journal", "", "--month 2026-01 --ledger ../x", 2, "quorvel import: --ledger takes a name such as 11-11, not '../x'\n"},
        {"a.journal", "", "--month 2026-01 --colour", 2, "quorvel import: unknown argument '--colour'\n"},
        {"a.journal", "", "--month 2026-01 b.journal", 2, "quorvel import: one FILE only, not 2\n"},
        {"a.journal", "", "--month", 2, "quorvel import: --month needs a value\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write(c.file, c.text);
        const CommandRun run = quorvel(dir, std::string("import ") + c.file + " " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << ": " << run.err;
        EXPECT_TRUE(run.err.starts_with(c.message)) << c.arguments << ": " << run.err;
        if (c.status != 0) {
            EXPECT_FALSE(dir.exists("01-26.ACC") || dir.exists("01-26.TRN") || dir.exists("ACCOUNTS.csv")) << c.arguments;
        }
    }
    TempDir dir;
    const CommandRun missing = quorvel(dir, "import nowhere.journal --month 2026-01");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "quorvel import: nowhere.journal: no such file\n");
    ASSERT_EQ(mkfifo("pipe.journal", 0600), 0);
    const CommandRun fifo = quorvel(dir, "import pipe.journal --month 2026-01");  // must not wait for a writer
    EXPECT_EQ(fifo.status, 1);
    EXPECT_EQ(fifo.err, "quorvel import: pipe.journal: is not a regular file\n");
    const CommandRun help = quorvel(dir, "import --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: quorvel import FILE --month YYYY-MM")) << help.out;
}

// "-" reads the journal from standard input, a pipe as well as a file, and
// its messages name the line as -:LINE; includes are found beside the
// current directory.
TEST(ImportCommand, FromStandardInput) {
    TempDir dir;
    dir.write("books.journal", journal);
    CommandRun run = quorvel(dir, "import - --month 2026-01 <books.journal");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("01-26.TRN"), "01-05-26    1    2    100.00Sales                    ");
    dir.write("part.journal", "2026-02-03 * Rent\n    Expenses:Rent  $40.00\n    Assets:Cash\n");
    const int piped = std::system("printf 'include part.journal\\n2026-02-04 x\\n    Assets:Cash  $1\\n' | " QUORVEL_BINARY_DIR
                                  "/quorvel import - --month 2026-02 2>stderr.txt");
    EXPECT_TRUE(WIFEXITED(piped) && WEXITSTATUS(piped) == 1);
    EXPECT_EQ(dir.read("stderr.txt"), "quorvel import: -:2: the transaction does not balance: its postings add up to 1.00\n");
    run = quorvel(dir, "import - --month 2026-02 --force <books.journal");
    ASSERT_EQ(run.status, 0) << run.err;
    run = quorvel(dir, "import - --month 2026-02 --force < .");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorvel import: -: is not a regular file\n");
}

// A signal that ends the import while it writes the new books leaves neither
// the books nor the new file it was writing them to.
TEST(ImportCommand, ASignalLeavesNothingBehind) {
    TempDir dir;
    std::string big;
    for (int i = 0; i < 400000; ++i)
        big += "2026-01-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) + " x\n    Assets:Cash  $1.25\n    Income:Sales\n";
    dir.write("big.journal", big);
    ASSERT_EQ(std::system(QUORVEL_BINARY_DIR "/quorvel import big.journal --month 2026-01 >/dev/null 2>&1 & echo $! >pid"), 0);
    const std::string pid = dir.read("pid").substr(0, dir.read("pid").find('\n'));
    const auto new_file = [] {
        for (const auto& entry : std::filesystem::directory_iterator("."))
            if (entry.path().filename().string().find(".new-") != std::string::npos) return true;
        return false;
    };
    bool seen = false;
    for (int k = 0; k < 6000 && !seen; ++k) {  // at most a minute
        seen = new_file();
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(seen) << "the import never began to write";
    ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
    for (int k = 0; k < 6000 && std::system(("kill -0 " + pid + " 2>/dev/null").c_str()) == 0; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(new_file());
    EXPECT_FALSE(dir.exists("01-26.ACC") || dir.exists("01-26.TRN") || dir.exists("ACCOUNTS.csv"));
}

}  // namespace
