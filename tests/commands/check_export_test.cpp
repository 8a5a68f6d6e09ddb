// quorvel check and quorvel export as commands: statuses, messages on stderr,
// the journal to standard output or a file, and the books never written.
#include "commands/check.h"
#include "commands/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/ledger_files.h"
#include "tests/commands/books_support.h"

using namespace test_support;

namespace {

// Clean books give status 0; a damaged record is named with its file and
// record on stderr and gives status 1; usage errors status 2. The sample's
// transaction file holds two records that every report passes over.
TEST(CheckCommand, StatusesAndMessages) {
    TempDir dir;
    dir.copy_sample("11-11.ACC");
    dir.copy_sample("11-11.TRN");
    CommandRun run = quorvel(dir, "check --ledger 11-11");
    EXPECT_EQ(run.status, 1) << run.err;
    // The summary still goes to standard output when the status is 1, and its count matches the
    // lines on stderr: one for record 41, one for record 98.
    EXPECT_EQ(run.out, "11-11.ACC: 43 account records, 11-11.TRN: 147 transaction records: 2 problems\n");
    EXPECT_EQ(run.err,
              "quorvel check: 11-11.TRN record 41: the date ' 1/09/11' begins with a space: a report passes the "
              "record over as an empty slot, with its amount '256.33'\n"
              "quorvel check: 11-11.TRN record 98: the date ' 1/19/11' begins with a space: a report passes the "
              "record over as an empty slot, with its amount '210.22'\n");
    dir.write("CLEAN.ACC", dir.read("11-11.ACC"));
    // A transaction record is 53 bytes, so 40 * 53 = 2120 bytes keep records 1 to 40 and stop just
    // before record 41, the first that check names.
    dir.write("CLEAN.TRN", dir.read("11-11.TRN").substr(0, 40 * 53));
    run = quorvel(dir, "check --ledger CLEAN");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "CLEAN.ACC: 43 account records, CLEAN.TRN: 40 transaction records: nothing a report would misread\n");
    EXPECT_EQ(run.err, "");

    // The appended record becomes number 148 and has two flaws, a credit account above 1000 and an
    // amount with a letter in it. Problems are counted by flaw, not by record, so the summary goes
    // from 2 to 2 + 2 = 4.
    dir.write("11-11.TRN", dir.read("11-11.TRN") + engine::transaction_record_bytes({"11-30-11", "    1", " 1500", "12x4.5", "X"}));
    run = quorvel(dir, "check --ledger 11-11");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.ends_with(
        "quorvel check: 11-11.TRN record 148: the credit account '1500' is not an account number 1-1000\n"
        "quorvel check: 11-11.TRN record 148: the amount '12x4.5' reads only in part: a report reads 12.00\n"))
        << run.err;
    EXPECT_EQ(run.out, "11-11.ACC: 43 account records, 11-11.TRN: 148 transaction records: 4 problems\n");

    // Status 2 stands for a command line that cannot be used, status 1 for a good one whose books
    // are not there. After "--" an argument that begins with "-" is a plain one, so -x is
    // unexpected rather than unknown.
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"check", 2, "quorvel check: --ledger MM-YY is required\n"},
        {"check --ledger 12-11", 1, "quorvel check: 12-11.ACC: no such account file\n"},
        {"check --ledger", 2, "quorvel check: --ledger needs a value\n"},
        {"check --ledger 11-11 extra", 2, "quorvel check: unexpected argument 'extra'\n"},
        {"check -l 11-11 -- -x", 2, "quorvel check: unexpected argument '-x'\nTry 'quorvel check --help'.\n"},
        {"check -l 12-11", 1, "quorvel check: 12-11.ACC: no such account file\n"},
    };
    for (const auto& c : cases) {
        run = quorvel(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_TRUE(run.err.starts_with(c.message)) << c.arguments << ": " << run.err;
    }
    // Asking for a month without books must leave the folder as it was, with no empty transaction
    // file made by the lookup.
    EXPECT_FALSE(dir.exists("12-11.TRN"));
    run = quorvel(dir, "check --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("usage: quorvel check --ledger MM-YY")) << run.out;
}

// The journal goes to standard output, or to a file with -o; never over the
// books themselves; the warnings to stderr.
TEST(ExportCommand, OutputsAndRefusals) {
    TempDir dir;
    dir.copy_sample("11-11.ACC");
    dir.copy_sample("11-11.TRN");
    // Taken before the first export, these bytes are compared again near the end, after the runs
    // that succeed and those that are refused.
    const std::string acc = dir.read("11-11.ACC"), trn = dir.read("11-11.TRN");
    CommandRun run = quorvel(dir, "export --ledger 11-11");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("; The books 11-11.ACC and 11-11.TRN, 2011-11, as a journal.\n")) << run.out;
    // The opening entry is dated 2011-10-31, the day before the month starts, so the stored
    // balances come ahead of November without counting as its movement.
    EXPECT_NE(run.out.find("\n2011-10-31 Opening balances  ; opening: the stored balances\n"), std::string::npos);
    EXPECT_NE(run.err.find("quorvel export: warning: 11-11.ACC: account 41 (Type T:TOTAL ASSETS) has type letter T"),
              std::string::npos) << run.err;
    const std::string to_stdout = run.out;
    // The name 11-11 already gives 2011-11, so naming the month changes nothing and the file must
    // equal the first run's standard output byte for byte. That output was kept apart because run
    // is overwritten here.
    run = quorvel(dir, "export --ledger 11-11 --month 2011-11 -o OUT.journal");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(dir.read("OUT.journal"), to_stdout);

    // 11-11.trn differs from the books' name in case alone and is still refused as the same file,
    // with status 2. BOOKS holds no month to take from the name, so it needs --month.
    const struct {
        const char* arguments;
        int status;
        const char* message;
    } cases[] = {
        {"export --ledger 11-11 -o 11-11.trn", 2,
         "quorvel export: cannot write 11-11.trn: it is the same file as 11-11.TRN, which is only read; nothing was written"},
        {"export", 2, "quorvel export: --ledger MM-YY is required\n"},
        {"export --ledger BOOKS", 2, "quorvel export: 'BOOKS' names no month: give --month YYYY-MM\n"},
        {"export --ledger 11-11 --month 11-2011", 2, "quorvel export: --month is YYYY-MM, not '11-2011'\n"},
        {"export --ledger 10-11", 1, "quorvel export: 10-11.ACC: no such account file\n"},
        {"export --ledger 11-11 -x", 2, "quorvel export: unknown argument '-x'\nTry 'quorvel export --help'.\n"},
        {"export -l 11-11 -- extra", 2, "quorvel export: unexpected argument 'extra'\n"},
        {"export -l 10-11", 1, "quorvel export: 10-11.ACC: no such account file\n"},
    };
    for (const auto& c : cases) {
        run = quorvel(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_TRUE(run.err.starts_with(c.message)) << c.arguments << ": " << run.err;
    }
    // An accounts file names the accounts as the journal did, where the type letters agree.
    dir.write("ACCOUNTS.csv", "number,type,name,account\n1,E,CASH,Expenses:Cash\n2,A,BANK,Assets:Bank:Checking\n");
    // Row 1 gives account 1 the letter E, but the books have it under Assets, so the row gives way
    // to the printed name CASH ON HAND. Row 2 agrees and its journal name is used; the printed
    // name goes into a name: tag, since Checking alone would not give back FIRST NATIONAL
    // CHECKING.
    run = quorvel(dir, "export --ledger 11-11 --accounts ACCOUNTS.csv");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\naccount Assets:CASH ON HAND  ; number: 1\naccount Assets:Bank:Checking  ; number: 2, name: \"FIRST NATIONAL CHECKING\"\n"),
              std::string::npos) << run.out;
    EXPECT_TRUE(run.err.starts_with("quorvel export: warning: ACCOUNTS.csv:2: account 1 has another type letter in "
                                    "11-11.ACC; exported under its printed name\n")) << run.err;
    ASSERT_EQ(mkfifo("PIPE", 0600), 0);  // never opened, so nothing waits on it
    run = quorvel(dir, "export --ledger 11-11 -o PIPE");
    // A target that is not a regular file gives status 1, unlike the books' own name, which gives
    // 2. The message is searched for, not compared whole, as warnings about the books may stand
    // before it.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("quorvel export: cannot write PIPE: not a regular file; not replaced;"), std::string::npos)
        << run.err;
    EXPECT_EQ(dir.read("11-11.ACC"), acc);
    EXPECT_EQ(dir.read("11-11.TRN"), trn);
    run = quorvel(dir, "export --help");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("usage: quorvel export --ledger MM-YY")) << run.out;
}

}  // namespace
