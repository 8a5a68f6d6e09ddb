#include "commands/run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/engine/report_fixture.h"

using namespace test_support;

namespace {

struct BatchRun {
    int status = -1;
    std::string out;
    std::string err;
};

// The built program run in the test's directory with the given arguments.
BatchRun quorvel(const TempDir& dir, const std::string& arguments, const std::string& environment = "") {
    const std::string command = environment + " " QUORVEL_BINARY_DIR "/quorvel " + arguments + " >stdout.txt 2>stderr.txt";
    const int raw = std::system(command.c_str());
    BatchRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = dir.read("stdout.txt");
    run.err = dir.read("stderr.txt");
    return run;
}

class BatchMode : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        write_ledger(dir, "11-11", {{1, "CASH", 'A', "100"}, {2, "SALES", 'I', "50"}},
                     {{"11-01-11", "1", "2", "25"}});
    }
};

// A last record cut short, as an editor that strips trailing spaces leaves
// it, is read with spaces in place of what it lacks, and a warning names the
// file, the record and the bytes; the report is the one of the whole books.
TEST_F(BatchMode, ALastRecordCutShortIsReadAndNamed) {
    TempDir books;
    books.copy_sample("11-11.ACC");
    books.copy_sample("11-11.TRN");
    books.copy_sample("BALANCE.REP");
    const std::string accounts = books.read("11-11.ACC"), transactions = books.read("11-11.TRN");
    const struct {
        std::size_t account_cut, transaction_cut;
        std::string warnings;
    } cases[] = {
        {0, 5, "quorvel run: warning: 11-11.TRN record 147 lacks 5 of its 53 bytes: read with spaces\n"},
        {9, 25, "quorvel run: warning: 11-11.ACC record 43 lacks 9 of its 36 bytes: read with spaces\n"
                "quorvel run: warning: 11-11.TRN record 147 lacks 25 of its 53 bytes: read with spaces\n"},
    };
    for (const auto& c : cases) {
        books.write("11-11.ACC", accounts.substr(0, accounts.size() - c.account_cut));
        books.write("11-11.TRN", transactions.substr(0, transactions.size() - c.transaction_cut));
        const BatchRun run = quorvel(books, "run --ledger 11-11 --report BALANCE --mode Y --printer OUT.PRN");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.warnings);
        EXPECT_NE(books.read("OUT.PRN").find("SAVINGS ACCOUNT                 28,020.83"), std::string::npos)
            << books.read("OUT.PRN");
    }
}

// The exit status tells the ending; stdout has the trace, the printer file
// exactly the bytes of the run.
TEST_F(BatchMode, EndingsAndExitStatus) {
    const std::string check = "Please check your report command file for errors.\n";
    const struct {
        const char* report;
        const char* mode;
        int status;
        std::string out;
        std::string printed;
        bool scratch_kept;
    } cases[] = {
        {"PH,1\r\nPA,1,####.##\r\nLF\r\n", "", 0, "PH  1  CASH                     \nPA  1  ####.##\nLF \n",
         "CASH                       25.00\r\n\f\r\n", false},
        {"PA,1,####.##\r\n", "--mode y", 0, "PA  1  ####.##\n", " 125.00\f\r\n", false},
        {"PA,1,####.##\r\n", "--mode=Y", 0, "PA  1  ####.##\n", " 125.00\f\r\n", false},
        {"LF\r\nXX\r\n", "", 3, "LF \nXX COMMAND LINE ERROR OCCURS IN LINE # 2 \n" + check, "\r\n\f\r\n", true},
        {"LF\r\nAA,1", "", 4, "LF \nAA ", "\r\n", true},
        {"CON\r\nPTX,\xC9\xCD\xBB caf\x82\r\nNOR", "", 0, "CON \nPTX ╔═╗ café\nNOR \n", "\x0f\xC9\xCD\xBB caf\x82\x12\f\r\n",
         false},
    };
    for (const auto& c : cases) {
        dir.write("TEST.REP", c.report);
        dir.write("OUT.PRN", "left over from an earlier run");
        const BatchRun run = quorvel(dir, std::string("run --ledger 11-11 --report TEST --printer OUT.PRN ") + c.mode);
        EXPECT_EQ(run.status, c.status) << c.report;
        EXPECT_EQ(run.out, c.out) << c.report;
        EXPECT_EQ(dir.read("OUT.PRN"), c.printed) << c.report;
        EXPECT_EQ(dir.exists("LEDGTEMP.DAT"), c.scratch_kept) << c.report;
        if (c.status == 4) {
            EXPECT_NE(run.err.find("Input past end of file (error 62 in "), std::string::npos) << run.err;
        } else if (c.status == 3) {
            EXPECT_EQ(run.err, "quorvel run: TEST.REP line 2: XX is no command\n") << c.report;
        } else {
            EXPECT_EQ(run.err, "") << c.report;
        }
    }
}

// Usage errors and missing files end with status 2 and a message naming the problem.
TEST_F(BatchMode, UsageErrors) {
    dir.write("TEST.REP", "LF\r\n");
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"run", "--ledger MM-YY is required"},
        {"run --ledger 11-11", "--report NAME is required"},
        {"run --ledger 11-12 --report TEST", "no account file 11-12.ACC"},
        {"run --ledger 11-11 --report BALANCE", "no report file BALANCE.REP"},
        {"run --ledger 11-11 --report TEST.TXT", "no report file TEST.TXT.REP"},
        {"run --ledger 11-11 --report TEST --mode Q", "--mode is M (month) or Y (year to date), not 'Q'"},
        {"run --ledger 11-11 --report TEST --colour", "unknown argument '--colour'"},
        {"run --ledger 11-11 --report", "--report needs a value"},
        {"run --ledger 11-11 -r", "-r needs a value"},
        {"run --ledger=11-11 --report=", "--report needs a value"},
        {"run -l 11-11 -r TEST -x", "unknown argument '-x'"},
        {"run -l 11-11 -r TEST extra", "unexpected argument 'extra'"},
        {"run -l 11-11 -r TEST -- --mode", "unexpected argument '--mode'"},
        {"run -l 11-11 -r TEST --printer - --pdf OUT.PDF", "--pdf needs a printer file, not -"},
    };
    for (const auto& c : cases) {
        const BatchRun run = quorvel(dir, c.arguments, "QUORVEL_PRINTER=OUT.PRN");
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.arguments;
        EXPECT_FALSE(dir.exists("OUT.PRN")) << c.arguments;
    }
    const BatchRun help = quorvel(dir, "run --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: quorvel run --ledger MM-YY --report NAME")) << help.out;
}

// Short options and -- work as the long ones do; --printer - sends the
// printout to standard output and the trace to standard error.
TEST_F(BatchMode, ShortOptionsAndThePrinterOnStandardOutput) {
    dir.write("TEST.REP", "PTX,hello\r\nLF\r\n");
    const BatchRun file = quorvel(dir, "run -l 11-11 -r TEST -m y -p OUT.PRN --");
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(dir.read("OUT.PRN"), "hello\r\n\f\r\n");
    EXPECT_EQ(file.out, "PTX hello\nLF \n");
    const BatchRun piped = quorvel(dir, "run --ledger 11-11 --report TEST --printer -", "QUORVEL_PRINTER=LPT.PRN");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "hello\r\n\f\r\n");
    EXPECT_EQ(piped.err, "PTX hello\nLF \n");
    EXPECT_FALSE(dir.exists("LPT.PRN"));
    EXPECT_FALSE(dir.exists("-"));
}

// A command error is named on standard error with the report file's line on
// which the refused command began, whatever ends the lines, and its problem.
TEST_F(BatchMode, CommandErrorsNameTheLineAndTheProblem) {
    const struct {
        const char* report;
        const char* message;
    } cases[] = {
        {"LF\nLF\rXX\r\n", "line 3: XX is no command"},
        {"AA,1,\r\n2\r\nlf", "line 3: lf is no command"},
        {"REM,a, b\r\n\r\nPA,1,no hash\r\n", "line 3: PA: a format without #"},
        {"AA,0,1", "line 1: AA: a number below 1"},
        {"PTL,1,#\r\nSTL,1,\r\n0\r\n", "line 2: STL: a number below 1"},
        {"PH,0.4", "line 1: PH: a number below 1"},
    };
    for (const auto& c : cases) {
        dir.write("TEST.REP", c.report);
        const BatchRun run = quorvel(dir, "run --ledger 11-11 --report TEST --printer OUT.PRN");
        EXPECT_EQ(run.status, 3) << c.report;
        EXPECT_EQ(run.err, std::string("quorvel run: TEST.REP ") + c.message + "\n") << c.report;
    }
}

// A failure on standard error names the file and the system's reason beside
// BASIC's error number and location; one without a file of its own names the
// report file and the line of its command.
TEST_F(BatchMode, FailureMessagesNameTheFileAndTheReason) {
    const struct {
        const char* report;
        const char* printer;
        const char* message;
    } cases[] = {
        {"LF\r\n", "NO-DIR/OUT.PRN",
         "quorvel run: run-time failure: cannot open NO-DIR/OUT.PRN: No such file or directory; Path not found (error 76 in 558)"},
        {"LF\r\n", "/dev/full", "quorvel run: run-time failure: cannot write /dev/full: No space left on device; Out of paper (error 27 in "},
        {"LF\r\n\r\nAA,1,1001\r\n", "OUT.PRN",
         "quorvel run: run-time failure: TEST.REP line 3: Subscript out of range (error 9 in "},
        {"LF\r\nAA,1,\r\n", "OUT.PRN", "quorvel run: run-time failure: TEST.REP line 2: Input past end of file (error 62 in "},
    };
    for (const auto& c : cases) {
        dir.write("TEST.REP", c.report);
        const BatchRun run = quorvel(dir, std::string("run --ledger 11-11 --report TEST --printer ") + c.printer);
        EXPECT_EQ(run.status, 4) << c.printer;
        EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
    }
}

// A printer that runs out of paper part way through the printer's block (a
// file-size limit: the write takes what fits, then fails) stops the run at the
// command whose bytes it did not take, as if each command's bytes had gone on
// their own: that command's location in the message, the printer file with
// exactly the bytes that fitted, and the trace ending where that command
// printed, never showing a later command. A later failure of another kind
// (a total beyond 1000) does not hide the printer's, which came first.
TEST_F(BatchMode, APrinterFullPartWayStopsAtTheCommandWhoseBytesDidNotFit) {
    const std::string report = "PTX,HEADING\r\nLF\r\nPA,1,###.##\r\nFF\r\nCON\r\nPTX,TAIL\r\nNOR\r\nLF\r\n";
    // Each command's trace row, and what of it stands before its bytes are printed.
    const std::string ruler = "FF " + std::string(79, '=') + "\n";
    const std::vector<std::string> rows = {"PTX HEADING\n", "LF \n", "PA  1  ###.##\n", ruler,
                                           "CON \n",        "PTX TAIL\n", "NOR \n", "LF \n"};
    const std::vector<std::string> before = {"PTX ", "LF \n", "PA  1  ###.##\n", ruler, "CON \n", "PTX ", "NOR \n", "LF \n"};
    dir.write("TEST.REP", report);
    const BatchRun whole = quorvel(dir, "run --ledger 11-11 --report TEST --printer WHOLE.PRN");
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::string printout = dir.read("WHOLE.PRN");
    ASSERT_EQ(printout.size(), 29u) << printout;  // HEADING, CR LF, the 6 of ###.##, 12 CR LF, 15, TAIL, 18, CR LF, 12 CR LF
    // dash counts ulimit -f in blocks of 512 bytes; the scratch file (10000 bytes) fits.
    constexpr std::size_t limit = 20 * 512;
    const struct {
        std::size_t room;  // bytes of the printout that fit
        std::size_t command;  // the command that fails (8: the form feed at the end)
        int location;
        const char* report = nullptr;  // another report that begins as TEST.REP
    } cases[] = {
        {0, 0, 551},  {4, 0, 551},  {7, 1, 552},  {8, 1, 552},  {9, 2, 553},  {14, 2, 553}, {15, 3, 554},
        {17, 3, 554}, {18, 4, 555}, {19, 5, 551}, {22, 5, 551}, {23, 6, 556}, {24, 7, 552}, {25, 7, 552},
        {26, 8, 554}, {28, 8, 554},
        {7, 1, 552, "PTX,HEADING\r\nLF\r\nAA,1,1001\r\n"},
    };
    for (const auto& c : cases) {
        dir.write("TEST.REP", c.report != nullptr ? c.report : report);
        dir.write("LPT1.PRN", std::string(limit - c.room, 'p'));
        const BatchRun run =
            quorvel(dir, "run --ledger 11-11 --report TEST", "ulimit -f " + std::to_string(limit / 512) + "; QUORVEL_PRINTER=LPT1.PRN");
        EXPECT_EQ(run.status, 4) << c.room;
        EXPECT_EQ(run.err, "quorvel run: run-time failure: cannot write LPT1.PRN: File too large; Out of paper (error 27 in " +
                               std::to_string(c.location) + ")\n")
            << c.room;
        EXPECT_EQ(dir.read("LPT1.PRN"), std::string(limit - c.room, 'p') + printout.substr(0, c.room)) << c.room;
        std::string trace;
        for (std::size_t i = 0; i < c.command && i < rows.size(); ++i) trace += rows[i];
        if (c.command < before.size()) trace += before[c.command];
        EXPECT_EQ(run.out, trace) << c.room;
    }
}

// Names are found without regard to case, and the report name is completed
// with .REP as the dialog completes it.
TEST_F(BatchMode, NamesAsTheDialogTakesThem) {
    dir.write("Trial.rep", "LF\r\n");
    for (const char* name : {"trial", "TRIAL", "Trial.rep", "TRIAL.REP"}) {
        const BatchRun run = quorvel(dir, std::string("run --ledger 11-11 --report ") + name + " --printer OUT.PRN");
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(dir.read("OUT.PRN"), "\r\n\f\r\n") << name;
    }
}

// Without --printer the bytes are appended to the interactive program's printer;
// --pdf lays out only what this run printed.
TEST_F(BatchMode, DefaultPrinterAndPdf) {
    dir.write("TEST.REP", "PTX,second run\r\nLF\r\n");
    dir.write("LPT.PRN", "first run\r\n\f\r\n");
    const BatchRun run = quorvel(dir, "run --ledger 11-11 --report TEST --pdf OUT.PDF", "QUORVEL_PRINTER=LPT.PRN");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("LPT.PRN"), "first run\r\n\f\r\nsecond run\r\n\f\r\n");
    ASSERT_TRUE(dir.exists("OUT.PDF"));
    EXPECT_TRUE(dir.read("OUT.PDF").starts_with("%PDF"));
    ASSERT_EQ(std::system("pdftotext -layout OUT.PDF PAGES.TXT"), 0);
    const std::string pages = dir.read("PAGES.TXT");
    EXPECT_NE(pages.find("second run"), std::string::npos) << pages;
    EXPECT_EQ(pages.find("first run"), std::string::npos) << pages;
}

// --pdf renders the printout whatever the ending of the run.
TEST_F(BatchMode, PdfAfterAFailure) {
    dir.write("TEST.REP", "PTX,before the failure\r\nAA,1,1001\r\n");
    const BatchRun run = quorvel(dir, "run --ledger 11-11 --report TEST --printer OUT.PRN --pdf OUT.PDF");
    EXPECT_EQ(run.status, 4);
    ASSERT_EQ(std::system("pdftotext -layout OUT.PDF PAGES.TXT"), 0);
    EXPECT_NE(dir.read("PAGES.TXT").find("before the failure"), std::string::npos);
}

}  // namespace

// A UTF-8 report prints in code page 437 and is traced in UTF-8; each character
// with no code page 437 form prints as "?" and is named with its line on
// stderr, the first 20 of them.
TEST_F(BatchMode, Utf8ReportFiles) {
    std::string many;
    for (int i = 0; i < 25; ++i) many += "\xe2\x82\xac";
    dir.write("TEST.REP", "PTX,Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale\r\nLF\r\nPTX,5 \xe2\x82\xac\r\nREM," + many + "\r\n");
    const BatchRun run = quorvel(dir, "run --ledger 11-11 --report TEST --printer OUT.PRN");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("OUT.PRN"), "Soci\x82t\x82 G\x82n\x82rale\r\n5 ?\f\r\n");
    EXPECT_EQ(run.out, "PTX Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale\nLF \nPTX 5 ?\nREM \n");
    const std::string named =
        "quorvel run: warning: TEST.REP line 3: \"\xe2\x82\xac\" (U+20AC) has no code page 437 form; printed as \"?\"\n";
    std::string expected = named;
    for (int i = 0; i < 19; ++i) expected += std::string(named).replace(named.find("line 3"), 6, "line 4");
    expected += "quorvel run: warning: TEST.REP: further characters with no code page 437 form not named\n";
    EXPECT_EQ(run.err, expected);
}
