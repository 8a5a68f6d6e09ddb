// Attacks on the three files of a report run, through the batch mode: a
// scratch file that is a symlink or a hard link to the books or to a file
// elsewhere, dangling symlinks that would make the program create a file
// elsewhere, FIFOs and directories in place of the files, and a huge sparse
// leftover scratch file. Each run must end by itself (a time limit fails a
// hang), with the expected exit status, and leave the books and every other
// file byte for byte as they were. A ledger file cut while it is mapped is
// shown in process, where the cut can be made at a known step.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <tuple>

#include "engine/balances.h"
#include "engine/ledger_files.h"
#include "platform/failure.h"
#include "shell/report_screen.h"
#include "tests/hardening/fault_support.h"
#include "tests/support/failure_of.h"
#include "tests/support/first_counter_hook.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_device.h"

namespace {

namespace fs = std::filesystem;

constexpr int finished = 0;
constexpr int command_error = 3;
constexpr int run_time_failure = 4;

const char* const report_text = "PH,1\r\nPA,1,###,###.##\r\nLF\r\n";

// The sample books in a fresh directory, with a file outside it that no run
// may touch.
class LedgerAttacks : public ::testing::Test {
protected:
    void SetUp() override {
        dir.copy_sample("11-11.ACC");
        dir.copy_sample("11-11.TRN");
        dir.write("ATTACK.REP", report_text);
        fs::create_directory("elsewhere");
        dir.write("elsewhere/KEEP.DAT", "not the program's own");
        before = files();
    }
    std::map<std::string, std::string> files() const {
        return hardening::snapshot(dir.path(), {"11-11.ACC", "11-11.TRN", "elsewhere/KEEP.DAT"});
    }
    hardening::RunResult run() {
        hardening::RunOptions options;
        options.time_limit_seconds = 20;
        return hardening::run_program({"run", "--ledger", "11-11", "--report", "ATTACK", "--printer", "OUT.PRN"},
                                      options);
    }
    test_support::TempDir dir;
    std::map<std::string, std::string> before;
};

TEST_F(LedgerAttacks, RefusedAsRunTimeFailuresWithNothingWritten) {
    const struct {
        const char* what;
        std::function<void()> plant;
        const char* must_not_exist;  // a file that the run must not create, or null
        int status = run_time_failure;
    } cases[] = {
        {"scratch file a symlink to the account file", [] { fs::create_symlink("11-11.ACC", "LEDGTEMP.DAT"); }, nullptr},
        {"scratch file a symlink to a file elsewhere",
         [] { fs::create_symlink("elsewhere/KEEP.DAT", "LEDGTEMP.DAT"); }, nullptr},
        {"scratch file a hard link to the transaction file", [] { fs::create_hard_link("11-11.TRN", "LEDGTEMP.DAT"); },
         nullptr},
        {"scratch file a hard link to a file elsewhere",
         [] { fs::create_hard_link("elsewhere/KEEP.DAT", "LEDGTEMP.DAT"); }, nullptr},
        {"scratch file a dangling symlink", [] { fs::create_symlink("elsewhere/NEW.DAT", "LEDGTEMP.DAT"); },
         "elsewhere/NEW.DAT"},
        {"scratch file a FIFO", [] { ASSERT_EQ(mkfifo("LEDGTEMP.DAT", 0600), 0); }, nullptr},
        {"scratch file a directory", [] { fs::create_directory("LEDGTEMP.DAT"); }, nullptr},
        {"transaction file a dangling symlink",
         [] {
             fs::remove("11-11.TRN");
             fs::create_symlink("elsewhere/NEW.TRN", "11-11.TRN");
         },
         "elsewhere/NEW.TRN"},
        {"account file a symlink to the scratch file",
         [] {
             fs::rename("11-11.ACC", "LEDGTEMP.DAT");
             fs::create_symlink("LEDGTEMP.DAT", "11-11.ACC");
         },
         nullptr},
        {"transaction file a FIFO",
         [] {
             fs::remove("11-11.TRN");
             ASSERT_EQ(mkfifo("11-11.TRN", 0600), 0);
         },
         nullptr},
        {"account file a FIFO",
         [] {
             fs::remove("11-11.ACC");
             ASSERT_EQ(mkfifo("11-11.ACC", 0600), 0);
         },
         nullptr, 2},  // refused before the run, as the dialog refuses it: no account file
    };
    const std::string accounts = before.at("11-11.ACC");
    const std::string transactions = before.at("11-11.TRN");
    for (const auto& c : cases) {
        c.plant();
        const hardening::RunResult r = run();
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.signal, 0) << c.what << ": " << hardening::describe(r);
        EXPECT_EQ(r.exit_status, c.status) << c.what << ": " << hardening::describe(r);
        if (c.status == run_time_failure) {
            EXPECT_NE(r.err.find("run-time failure"), std::string::npos) << c.what << ": " << r.err;
        }
        if (c.must_not_exist != nullptr) {
            EXPECT_FALSE(fs::exists(c.must_not_exist)) << c.what;
        }
        // The books and the file elsewhere are as they were, whatever name reached them.
        std::error_code ignored;
        if (fs::is_symlink("11-11.ACC") && fs::is_regular_file("LEDGTEMP.DAT")) {
            EXPECT_EQ(dir.read("LEDGTEMP.DAT"), accounts) << c.what << ": the books were written";
        }
        if (fs::is_fifo("11-11.ACC") || fs::is_symlink("11-11.ACC")) fs::remove("11-11.ACC");
        if (fs::is_fifo("11-11.TRN") || fs::is_symlink("11-11.TRN")) fs::remove("11-11.TRN");
        if (!fs::exists("11-11.ACC")) dir.write("11-11.ACC", accounts);
        if (!fs::exists("11-11.TRN")) dir.write("11-11.TRN", transactions);
        EXPECT_EQ(files(), before) << c.what << ": a file changed";
        fs::remove_all("LEDGTEMP.DAT", ignored);
    }
}

// The names that stay legitimate: books reached through symlinks, a
// leftover scratch file of our own.
TEST_F(LedgerAttacks, BooksThroughSymlinksStillGiveTheReport) {
    fs::rename("11-11.ACC", "elsewhere/BOOKS.ACC");
    fs::rename("11-11.TRN", "elsewhere/BOOKS.TRN");
    fs::create_symlink("elsewhere/BOOKS.ACC", "11-11.ACC");
    fs::create_symlink("elsewhere/BOOKS.TRN", "11-11.TRN");
    const hardening::RunResult r = run();
    EXPECT_EQ(r.exit_status, finished) << hardening::describe(r);
    EXPECT_EQ(dir.read("elsewhere/BOOKS.ACC"), before.at("11-11.ACC"));
    EXPECT_EQ(dir.read("elsewhere/BOOKS.TRN"), before.at("11-11.TRN"));
}

// A leftover scratch file of a gigabyte, sparse, with stale records beyond
// account 1000: the run cuts it to its 1000 records at once (no gigabyte is
// allocated, so a small disk is no obstacle) and accounts above 1000 read 0.
TEST_F(LedgerAttacks, AHugeLeftoverScratchFileIsCutToItsRecords) {
    {
        const int fd = open("LEDGTEMP.DAT", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "  12345.67", 10, 10000), 10);  // a stale record 1001
        ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
        close(fd);
    }
    // PA of account 1001 must print 0; the unknown command ends the run with a
    // command error, which leaves the scratch file on disk to be looked at.
    dir.write("ATTACK.REP", "PA,1001,######.##\r\nLF\r\nXX\r\n");
    const hardening::RunResult r = run();
    EXPECT_EQ(r.exit_status, command_error) << hardening::describe(r);
    EXPECT_EQ(fs::file_size("LEDGTEMP.DAT"), 10000u);
    const std::string printout = dir.read("OUT.PRN");
    EXPECT_NE(printout.find("0.00"), std::string::npos) << printout;
    EXPECT_EQ(printout.find("12345.67"), std::string::npos) << printout;
    EXPECT_EQ(files(), before);
}

// The account file cut to nothing while a long report reads the account
// names from its map: the run ends at once with device I/O error at the
// account file's location (status 4), where it used to die of SIGBUS.
TEST_F(LedgerAttacks, AnAccountFileCutDuringTheReportIsAFailure) {
    std::string report;
    for (int i = 0; i < 300000; ++i) report += "PH," + std::to_string(i % 40 + 1) + "\r\n";
    dir.write("ATTACK.REP", report);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int out = open("TRACE.OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("ERRORS.OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        const std::string program = hardening::quorvel_program();
        execl(program.c_str(), program.c_str(), "run", "--ledger", "11-11", "--report", "ATTACK", "--printer",
              "OUT.PRN", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the printout has begun (each command is written through at once),
    // the report is reading names; cut the file then.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto printed = [] {
        struct stat st {};
        return stat("OUT.PRN", &st) == 0 ? st.st_size : 0;
    };
    while (printed() < 4096 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(truncate("11-11.ACC", 0), 0);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the run did not end";
    }
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), run_time_failure) << dir.read("ERRORS.OUT");
    const std::string errors = dir.read("ERRORS.OUT");
    EXPECT_NE(errors.find(platform::error_name(platform::error::device_io_error)), std::string::npos) << errors;
    EXPECT_NE(errors.find(std::to_string(engine::location_accounts_cut)), std::string::npos) << errors;
}

using test_support::failure_of;

// Opened by the engine itself, a FIFO in place of either book is refused at
// its own opening step at once, never waited on.
TEST(LedgerFilesOpen, AFifoInPlaceOfABookIsRefusedAtOnce) {
    for (const char* fifo : {"11-11.ACC", "11-11.TRN"}) {
        test_support::TempDir dir;
        dir.write("11-11.ACC", "");
        dir.write("11-11.TRN", "");
        fs::remove(fifo);
        ASSERT_EQ(mkfifo(fifo, 0600), 0);
        engine::LedgerFiles files;
        EXPECT_EQ(failure_of([&] { engine::open_ledger_files(files, "11-11"); }),
                  std::make_pair(platform::error::bad_file_name, fifo[6] == 'A' ? 101 : 102))
            << fifo;
    }
}

// A mapped file cut shorter during a run: the pages that are gone raise no
// signal; the next read or write of that file fails with device I/O error at
// the file's own location, and the balance computation stops at the update
// that met the cut.
TEST(LedgerFileCut, IsAFailureWithItsOwnLocationNotASignal) {
    test_support::TempDir dir;
    std::string accounts;
    for (int n = 1; n <= 1000; ++n) accounts += engine::account_record_bytes({"ACCOUNT", 'A', "     10.00"});
    dir.write("11-11.ACC", accounts);
    std::string transactions;
    for (int i = 0; i < 10; ++i) transactions += engine::transaction_record_bytes({"11/05/11", "  999", "", "5", ""});
    dir.write("11-11.TRN", transactions);

    engine::LedgerFiles files;
    engine::open_ledger_files(files, "11-11");
    ASSERT_EQ(truncate("11-11.ACC", 0), 0);
    EXPECT_EQ(failure_of([&] { engine::read_account(files, 999); }),
              std::make_pair(platform::error::device_io_error, engine::location_accounts_cut));
    engine::close_ledger_files(files);

    // Cut before the balance computation reads it: the first update fails,
    // and stores nothing from the page that is gone.
    dir.write("11-11.ACC", accounts);
    {
        engine::LedgerFiles cut;
        engine::open_ledger_files(cut, "11-11");
        ASSERT_EQ(truncate("11-11.ACC", 0), 0);
        test_support::VirtualDevice device;
        screen::Console console{device};
        shell::ConsoleReportScreen report_screen{console};
        engine::TotalsRegister totals;
        EXPECT_EQ(failure_of([&] { engine::compute_balances(cut, engine::ReportMode::month, totals, report_screen); }),
                  std::make_pair(platform::error::device_io_error, engine::location_accounts_cut));
        EXPECT_EQ(dir.read("LEDGTEMP.DAT"), std::string(10000, ' '));
    }

    // The scratch file, cut after the balances were computed into its map:
    // the report's reads fail, and so do writes.
    dir.write("11-11.ACC", accounts);
    engine::open_ledger_files(files, "11-11");
    test_support::VirtualDevice device;
    screen::Console console{device};
    shell::ConsoleReportScreen report_screen{console};
    engine::TotalsRegister totals;
    engine::compute_balances(files, engine::ReportMode::month, totals, report_screen);
    EXPECT_EQ(engine::read_scratch(files, 999), " 50       ");
    ASSERT_EQ(truncate("LEDGTEMP.DAT", 0), 0);
    EXPECT_EQ(failure_of([&] { engine::read_scratch(files, 999); }),
              std::make_pair(platform::error::device_io_error, engine::location_scratch_cut));
    EXPECT_EQ(failure_of([&] { engine::write_scratch(files, 1, " 5"); }),
              std::make_pair(platform::error::device_io_error, engine::location_scratch_cut));
    engine::close_ledger_files(files);
    EXPECT_EQ(dir.read("11-11.ACC"), accounts);

    // A cut that leaves no page missing is found at the end of the pass.
    engine::open_ledger_files(files, "11-11");
    ASSERT_EQ(truncate("11-11.TRN", 53 * 5), 0);
    EXPECT_EQ(failure_of([&] { engine::compute_balances(files, engine::ReportMode::month, totals, report_screen); }),
              std::make_pair(platform::error::device_io_error, engine::location_transactions_cut));
    engine::close_ledger_files(files);
}

// The transaction file cut by another program while the balances are being
// computed from it: the run of records that finds the cut, during its updates
// or after them, fails as if it had been read short, before any of its
// updates. The scratch file and the counter are those of the runs before it.
TEST(LedgerFileCut, ARunFoundCutIsUndone) {
    test_support::TempDir dir;
    std::string accounts;
    for (int n = 1; n <= 4; ++n) accounts += engine::account_record_bytes({"ACCOUNT", "AILE"[n - 1], "     10.00"});
    dir.write("11-11.ACC", accounts);
    // Whole cents, which the balances hold back, and amounts only the general
    // path reads, on both sides of the cut.
    const auto run = static_cast<off_t>(engine::detail::run_records);
    std::string transactions;
    for (off_t i = 0; i < 2 * run + 100; ++i) {
        const std::string amount = i % 7 == 0 ? "     1.005" : "     12.34";
        transactions += engine::transaction_record_bytes(
            {"11/05/11", "    " + std::to_string(1 + i % 4), "    " + std::to_string(1 + (i + 1) % 4), amount, ""});
    }
    const auto compute = [&](const std::string& books, off_t cut_to) {
        dir.write("11-11.TRN", books);
        std::remove("LEDGTEMP.DAT");
        test_support::VirtualDevice device;
        screen::Console console{device};
        shell::ConsoleReportScreen console_screen{console};
        const auto cut = [&] { EXPECT_EQ(truncate("11-11.TRN", cut_to), 0); };
        test_support::FirstCounterHook report_screen{console_screen, cut_to >= 0 ? std::function<void()>(cut) : nullptr};
        engine::LedgerFiles files;
        engine::open_ledger_files(files, "11-11");
        engine::TotalsRegister totals;
        const auto failure = failure_of([&] { engine::compute_balances(files, engine::ReportMode::month, totals, report_screen); });
        engine::close_ledger_files(files);
        return std::make_tuple(failure, dir.read("LEDGTEMP.DAT"), console.row_text(12));
    };
    // What the first run of records alone leaves.
    const auto [no_failure, first_run_scratch, first_run_counter] =
        compute(transactions.substr(0, static_cast<std::size_t>(53 * run)), -1);
    ASSERT_EQ(no_failure.first, 0);
    const struct {
        const char* what;
        off_t cut_to;
    } cases[] = {
        {"pages of the next run gone", 53 * run + 4096 * 8},
        {"the next run's last records gone, no page missing", 53 * (2 * run - 10)},
        {"everything after the first run gone", 53 * run},
        {"a record cut in two", 53 * (run + 2000) + 20},
    };
    for (const auto& c : cases) {
        const auto [failure, scratch, counter] = compute(transactions, c.cut_to);
        EXPECT_EQ(failure, std::make_pair(platform::error::device_io_error, engine::location_transactions_cut)) << c.what;
        EXPECT_EQ(scratch, first_run_scratch) << c.what;
        EXPECT_EQ(counter, first_run_counter) << c.what;
    }
    EXPECT_EQ(dir.read("11-11.ACC"), accounts);
}

}  // namespace
