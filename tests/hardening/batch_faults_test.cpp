// Faults met by a report run in the batch mode: a printer that refuses bytes,
// a disk that fills while the scratch file is written, a scratch file that
// cannot be created, read-only ledger files, binary and enormous report
// files. Each lands where a run-time failure lands (exit status 4 and the
// failure's name on stderr) or the report runs; the program never dies of a
// signal and the ledger files stay byte for byte as they were.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/hardening/fault_support.h"
#include "tests/support/fifo_spooler.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hardening::RunOptions;
using hardening::RunResult;

constexpr int finished = 0;
constexpr int command_error = 3;
constexpr int run_time_failure = 4;

// Prints an account's name and balance, then a total: every kind of printer output.
const char* const report_text =
    "PH,1\r\nPA,1,###,###.##\r\nLF\r\nAA,1,10\r\nAA,2,10\r\nPTL,10,TOTAL ###,###.##\r\nLF\r\n";

class BatchFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir.copy_sample("11-11.ACC");
        dir.copy_sample("11-11.TRN");
        dir.write("FAULTS.REP", report_text);
        before = ledger();
    }
    std::map<std::string, std::string> ledger() const {
        return hardening::snapshot(dir.path(), {"11-11.ACC", "11-11.TRN"});
    }
    RunResult run(const std::string& printer, const RunOptions& options = {}, const std::string& report = "FAULTS") {
        return hardening::run_program({"run", "--ledger", "11-11", "--report", report, "--printer", printer}, options);
    }
    void expect_failure(const RunResult& r, int error_number, const std::string& what) {
        EXPECT_EQ(r.signal, 0) << what << ": " << hardening::describe(r);
        EXPECT_EQ(r.exit_status, run_time_failure) << what << ": " << hardening::describe(r);
        EXPECT_NE(r.err.find(platform::error_name(error_number)), std::string::npos)
            << what << ": stderr does not name " << platform::error_name(error_number) << ": " << r.err;
        EXPECT_EQ(ledger(), before) << what << ": a ledger file changed";
    }
    test_support::TempDir dir;
    std::map<std::string, std::string> before;
};

// The printer of the interactive program ($QUORVEL_PRINTER) is opened at the
// first byte, so the failure comes at the report's first print, after the
// balances: the scratch file stays, as after any failure during a report.
TEST_F(BatchFaults, APrinterThatRefusesBytesEndsTheRunAsARunTimeFailure) {
    fs::create_directory(dir.path() / "PRINTER.DIR");
    ASSERT_EQ(mkfifo((dir.path() / "PRINTER.FIFO").c_str(), 0644), 0);
    const struct {
        std::string destination;
        int error_number;
    } cases[] = {
        {"/dev/full", platform::error::out_of_paper},
        // A pipe that no one reads: waited for as a printer not ready, for the
        // time limit set below, never for ever.
        {(dir.path() / "PRINTER.FIFO").string(), platform::error::device_timeout},
        {(dir.path() / "PRINTER.DIR").string(), platform::error::bad_file_name},
        {(dir.path() / "NO-SUCH-DIR" / "LPT1.PRN").string(), platform::error::path_not_found},
        // Opens for root but refuses every byte; refused at the opening for anyone else.
        {"/proc/version", hardening::running_as_root() ? platform::error::device_fault : platform::error::permission_denied},
    };
    for (const auto& c : cases) {
        fs::remove(dir.path() / "LEDGTEMP.DAT");
        RunOptions options;
        options.environment = {"QUORVEL_PRINTER=" + c.destination, "QUORVEL_PRINTER_TIMEOUT=0.5"};
        const RunResult r = hardening::run_program({"run", "--ledger", "11-11", "--report", "FAULTS"}, options);
        expect_failure(r, c.error_number, c.destination);
        EXPECT_TRUE(dir.exists("LEDGTEMP.DAT")) << c.destination;
        // The trace shows the commands up to the one whose print was refused.
        EXPECT_NE(r.out.find("PH"), std::string::npos) << c.destination << ": " << r.out;
        EXPECT_EQ(r.out.find("PA"), std::string::npos) << c.destination << ": " << r.out;
    }
}

// --printer empties its file when the printout begins, once the scratch file
// is the run's own; a path that cannot be opened stops the run before any
// balance is computed: the scratch file is left empty.
TEST_F(BatchFaults, APrinterFileThatCannotBeEmptiedFailsBeforeTheRun) {
    const RunResult r = run((dir.path() / "NO-SUCH-DIR" / "LPT1.PRN").string());
    expect_failure(r, platform::error::path_not_found, "missing directory");
    EXPECT_NE(r.err.find("cannot open " + (dir.path() / "NO-SUCH-DIR" / "LPT1.PRN").string()), std::string::npos)
        << r.err;
    EXPECT_EQ(dir.read("LEDGTEMP.DAT"), "");
}

// A printer file that may not be written stops the run before any balance is computed.
// Root writes through permission bits, so as root the program runs as nobody,
// in a directory nobody may write: only the printer file's bits refuse.
TEST_F(BatchFaults, APrinterFileWithoutWritePermission) {
    dir.write("LPT1.PRN", "");
    hardening::open_to_nobody(dir.path());
    fs::permissions(dir.path() / "LPT1.PRN", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    RunOptions options;
    options.as_nobody = true;
    const RunResult r = run("LPT1.PRN", options);
    expect_failure(r, platform::error::permission_denied, "read-only printer file");
    EXPECT_NE(r.err.find("cannot open LPT1.PRN"), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("LEDGTEMP.DAT"), "") << "the balances were computed";
    EXPECT_EQ(dir.read("LPT1.PRN"), "");
}

// Whether a run holds an exclusive lock on `path`, as /proc/locks lists the
// locks of every process (asking for the lock would race with the run's own).
bool locked_by_a_run(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    std::ifstream locks("/proc/locks");
    std::string inode = ":";
    inode.append(std::to_string(st.st_ino)).append(" ");
    for (std::string line; std::getline(locks, line);)
        if (line.find("FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
    return false;
}

// A FIFO that a spooler reads to its end, as the printer of the interactive
// program ($QUORVEL_PRINTER, appended to) or as --printer (emptied first),
// gets the whole printout byte for byte as one job: the same bytes a run alone
// prints into a file.
TEST_F(BatchFaults, AFifoPrinterWithASpoolerGetsThePrintoutWhole) {
    ASSERT_EQ(run("ALONE.PRN").exit_status, finished);
    const std::string alone = dir.read("ALONE.PRN");
    ASSERT_FALSE(alone.empty());
    ASSERT_EQ(mkfifo((dir.path() / "SPOOL").c_str(), 0644), 0);
    for (const bool named : {false, true}) {
        test_support::FifoSpooler spooler((dir.path() / "SPOOL").string());
        RunOptions options;
        options.environment = {"QUORVEL_PRINTER=SPOOL"};
        const RunResult r = named ? run("SPOOL", options)
                                  : hardening::run_program({"run", "--ledger", "11-11", "--report", "FAULTS"}, options);
        EXPECT_EQ(r.exit_status, finished) << named << ": " << hardening::describe(r);
        EXPECT_EQ(spooler.jobs(1, std::chrono::milliseconds(10000)), std::vector<std::string>{alone}) << named;
    }
}

// Two runs in one folder: while one runs its report (here waiting for its
// printer's spooler, the scratch file locked), a second is refused before it
// writes anything, its printer file untouched and the scratch file left to
// the first, whose printout is then byte for byte the one of a run alone.
TEST_F(BatchFaults, ASecondRunInTheFolderIsRefusedWhileTheFirstRuns) {
    ASSERT_EQ(run("ALONE.PRN").exit_status, finished);
    const std::string alone = dir.read("ALONE.PRN");
    ASSERT_EQ(mkfifo((dir.path() / "SPOOL").c_str(), 0644), 0);
    dir.write("SECOND.PRN", "an earlier printout\r\n");
    RunResult first;
    std::thread first_run([&] {
        RunOptions options;
        options.environment = {"QUORVEL_PRINTER=SPOOL", "QUORVEL_PRINTER_TIMEOUT=30"};
        first = hardening::run_program({"run", "--ledger", "11-11", "--report", "FAULTS"}, options);
    });
    // The first run has the scratch file and waits for a spooler to read its printer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!locked_by_a_run(dir.path() / "LEDGTEMP.DAT") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool held = locked_by_a_run(dir.path() / "LEDGTEMP.DAT");
    const RunResult second = run("SECOND.PRN");
    std::optional<test_support::FifoSpooler> spooler;
    spooler.emplace((dir.path() / "SPOOL").string());
    first_run.join();
    ASSERT_TRUE(held) << "the first run never locked LEDGTEMP.DAT";
    EXPECT_EQ(second.exit_status, run_time_failure) << hardening::describe(second);
    EXPECT_TRUE(second.err.starts_with("quorvel run: run-time failure: cannot open LEDGTEMP.DAT: another run of the "
                                       "program is using it for its report; File already open (error 55 in 103)"))
        << second.err;
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(dir.read("SECOND.PRN"), "an earlier printout\r\n");
    EXPECT_EQ(first.exit_status, finished) << hardening::describe(first);
    EXPECT_EQ(spooler->jobs(1, std::chrono::milliseconds(10000)), std::vector<std::string>{alone});
    EXPECT_FALSE(dir.exists("LEDGTEMP.DAT"));
    EXPECT_EQ(ledger(), before);
}

// A file size limit met while the scratch file is written is disk full: the
// scratch file needs 10000 bytes, the limit stops it at 4096.
TEST_F(BatchFaults, AScratchFileThatMeetsTheFileSizeLimitIsDiskFull) {
    RunOptions options;
    options.file_size_limit = 4096;
    const RunResult r = run((dir.path() / "LPT1.PRN").string(), options);
    expect_failure(r, platform::error::disk_full, "file size limit");
    EXPECT_FALSE(dir.exists("LPT1.PRN") && !dir.read("LPT1.PRN").empty()) << "printed before the balances were done";
}

// A disk with 4 kB left: the scratch file's writes fail as disk full, never as
// a fault of the mapped file.
TEST_F(BatchFaults, AScratchFileOnADiskThatFillsIsDiskFull) {
    const fs::path disk = dir.path() / "SMALL";
    hardening::SmallDisk small(disk, 64);
    if (!small.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and a sandbox that allows it)";
    fs::copy_file(dir.path() / "11-11.ACC", disk / "11-11.ACC");
    fs::copy_file(dir.path() / "11-11.TRN", disk / "11-11.TRN");
    fs::copy_file(dir.path() / "FAULTS.REP", disk / "FAULTS.REP");
    small.fill_leaving(4096);
    const fs::path previous = fs::current_path();
    fs::current_path(disk);
    const RunResult r = run("/dev/null");
    fs::current_path(previous);
    EXPECT_EQ(r.signal, 0) << hardening::describe(r);
    EXPECT_EQ(r.exit_status, run_time_failure) << hardening::describe(r);
    EXPECT_NE(r.err.find(platform::error_name(platform::error::disk_full)), std::string::npos) << r.err;
    EXPECT_EQ(hardening::snapshot(disk, {"11-11.ACC", "11-11.TRN"}), before);
}

// A directory of the scratch file's name stands in its way.
TEST_F(BatchFaults, AScratchFileThatCannotBeCreated) {
    fs::create_directory(dir.path() / "LEDGTEMP.DAT");
    expect_failure(run("/dev/null"), platform::error::bad_file_name, "directory named LEDGTEMP.DAT");
    EXPECT_TRUE(fs::is_directory(dir.path() / "LEDGTEMP.DAT"));
}

// A read-only directory refuses the scratch file: permission denied. Both a
// directory without write permission (as nobody when the tests run as root,
// who passes over permission bits) and, where a tmpfs can be mounted, a
// read-only disk, which stops even root.
TEST_F(BatchFaults, AScratchFileInAReadOnlyDirectory) {
    for (const bool read_only_disk : {false, true}) {
        const fs::path ro = dir.path() / (read_only_disk ? "RODISK" : "RODIR");
        hardening::SmallDisk disk(ro, 256, read_only_disk);
        if (read_only_disk && !disk.mounted) {
            // Not allowed to mount here: the directory case above stands alone.
            std::printf("no tmpfs can be mounted here; the read-only disk case did not run\n");
            continue;
        }
        fs::create_directories(ro);
        for (const char* name : {"11-11.ACC", "11-11.TRN", "FAULTS.REP"}) fs::copy_file(dir.path() / name, ro / name);
        RunOptions options;
        if (read_only_disk) {
            ASSERT_TRUE(disk.make_read_only());
        } else {
            hardening::open_to_nobody(ro);
            fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
            options.as_nobody = true;
        }
        const fs::path previous = fs::current_path();
        fs::current_path(ro);
        const RunResult r = run("/dev/null", options);
        fs::current_path(previous);
        const char* what = read_only_disk ? "read-only disk" : "read-only directory";
        EXPECT_EQ(r.signal, 0) << what << ": " << hardening::describe(r);
        EXPECT_EQ(r.exit_status, run_time_failure) << what << ": " << hardening::describe(r);
        EXPECT_NE(r.err.find(platform::error_name(platform::error::permission_denied)), std::string::npos)
            << what << ": " << r.err;
        EXPECT_EQ(hardening::snapshot(ro, {"11-11.ACC", "11-11.TRN"}), before) << what;
        EXPECT_FALSE(fs::exists(ro / "LEDGTEMP.DAT")) << what;
        if (!read_only_disk) fs::permissions(ro, fs::perms::owner_all);  // so the directory can be removed
    }
}

// A ledger file that cannot be read stops check and export with its name and
// the system's reason on stderr, status 1 (as nobody when the tests run as
// root, since permission bits do not stop root).
TEST_F(BatchFaults, BooksCommandsNameALedgerFileTheyCannotRead) {
    hardening::open_to_nobody(dir.path());
    fs::permissions(dir.path() / "11-11.TRN", fs::perms::none);
    RunOptions options;
    options.as_nobody = true;
    for (const char* command : {"check", "export"}) {
        const RunResult r = hardening::run_program({command, "--ledger", "11-11"}, options);
        EXPECT_EQ(r.signal, 0) << command << ": " << hardening::describe(r);
        EXPECT_EQ(r.exit_status, 1) << command << ": " << hardening::describe(r);
        EXPECT_NE(r.err.find("quorvel " + std::string(command) + ": cannot open 11-11.TRN: Permission denied"),
                  std::string::npos)
            << command << ": " << r.err;
    }
    fs::permissions(dir.path() / "11-11.TRN", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ledger(), before);
}

// Ledger files that cannot be written give the same printout as writable ones:
// nothing asks to write them. Both ledger files without write permission (as
// nobody when the tests run as root, since permission bits do not stop root)
// and, where a tmpfs can be mounted, ledger files that are links into a
// read-only disk, which stops even root.
TEST_F(BatchFaults, ReadOnlyLedgerFilesStillGiveTheReport) {
    const RunResult writable = run((dir.path() / "WRITABLE.PRN").string());
    ASSERT_EQ(writable.exit_status, finished) << hardening::describe(writable);
    const std::string expected = dir.read("WRITABLE.PRN");
    ASSERT_FALSE(expected.empty());
    fs::remove(dir.path() / "WRITABLE.PRN");

    {
        hardening::open_to_nobody(dir.path());
        for (const char* name : {"11-11.ACC", "11-11.TRN"})
            fs::permissions(dir.path() / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        RunOptions options;
        options.as_nobody = true;
        const RunResult r = run((dir.path() / "READONLY.PRN").string(), options);
        EXPECT_EQ(r.exit_status, finished) << "read-only files: " << hardening::describe(r);
        EXPECT_EQ(dir.read("READONLY.PRN"), expected) << "read-only files";
        EXPECT_EQ(ledger(), before) << "read-only files";
        EXPECT_FALSE(dir.exists("LEDGTEMP.DAT")) << "read-only files";
        for (const char* name : {"11-11.ACC", "11-11.TRN"}) fs::permissions(dir.path() / name, fs::perms::owner_all);
    }

    const fs::path ro = dir.path() / "RO";
    hardening::SmallDisk disk(ro, 64);
    if (!disk.mounted) {
        std::printf("no tmpfs can be mounted here; the read-only disk case did not run\n");
        return;
    }
    for (const char* name : {"11-11.ACC", "11-11.TRN"}) {
        fs::copy_file(dir.path() / name, ro / name);
        fs::remove(dir.path() / name);
        fs::create_symlink(ro / name, dir.path() / name);
    }
    ASSERT_TRUE(disk.make_read_only());
    const RunResult r = run((dir.path() / "READONLY-DISK.PRN").string());
    EXPECT_EQ(r.exit_status, finished) << "read-only disk: " << hardening::describe(r);
    EXPECT_EQ(dir.read("READONLY-DISK.PRN"), expected) << "read-only disk";
    EXPECT_EQ(ledger(), before) << "read-only disk";
    EXPECT_FALSE(dir.exists("LEDGTEMP.DAT")) << "read-only disk";
}

// Binary report files end at their end, in a command error or in a run-time
// failure, never in a signal.
TEST_F(BatchFaults, BinaryReportFilesEndInAnyOfTheThreeWaysButNeverASignal) {
    std::mt19937 random(7);
    std::vector<std::string> reports;
    for (int i = 0; i < 12; ++i) {
        std::string bytes(1 + random() % 3000, '\0');
        for (char& b : bytes) b = static_cast<char>(random() % 256);
        reports.push_back(bytes);
    }
    // Valid commands with binary bytes in their arguments and text.
    reports.push_back(std::string("PTX,\0\x1a\xff\r\r\nAA,1\0,2\r\nLF\r\n", 22));
    reports.push_back(std::string("PA,1,#\0#\r\nPS,1\xff\r\n\x1a\x1a\x1a", 20));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        dir.write("BINARY.REP", reports[i]);
        RunOptions options;
        options.discard_stdout = true;
        const RunResult r = run("/dev/null", options, "BINARY");
        EXPECT_EQ(r.signal, 0) << "report " << i << ": " << hardening::describe(r);
        EXPECT_TRUE(r.exit_status == finished || r.exit_status == command_error || r.exit_status == run_time_failure)
            << "report " << i << ": " << hardening::describe(r);
        EXPECT_EQ(ledger(), before) << "report " << i;
    }
}

// One line of 100 MB, as a comment, as printed text, as an unknown
// command, and as a last line without a line end: each run ends as its
// commands say, and in memory that does not grow with the line (a text is
// printed in pieces, a comment skipped, a command item held up to its 255
// characters). A sparse file of 400 MB, one text line of NUL bytes without a
// line end, runs in the same memory.
TEST_F(BatchFaults, AReportLineOf100MegabytesFinishesInBoundedTimeAndMemory) {
    constexpr std::size_t line = 100'000'000;
#if defined(__SANITIZE_ADDRESS__)
    constexpr long memory_limit_kb = 96 * 1024;  // the sanitizer's shadow and a small quarantine (below)
#else
    constexpr long memory_limit_kb = 32 * 1024;
#endif
    const struct {
        const char* what;
        std::string head, tail;
        int exit_status;
        std::uintmax_t printed;  // bytes: the text, a line end from LF, the closing form feed and line end
    } cases[] = {
        {"comment", "REM,", "\r\nLF\r\n", finished, 2 + 3},
        {"printed text", "PTX,", "\r\nLF\r\n", finished, line + 2 + 3},
        {"unknown command", "XX", "\r\n", command_error, 3},
        {"no line end", "PTX,", "", finished, line + 3},
    };
    RunOptions options;
    options.discard_stdout = true;
    options.time_limit_seconds = 120;
    // The sanitizer keeps freed blocks in quarantine, up to 256 MB unless told
    // otherwise, which would count every piece of a streamed text as held.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    options.environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizer != nullptr ? sanitizer : "") +
                                  ":quarantine_size_mb=16");
    for (const auto& c : cases) {
        {
            // Written a megabyte at a time: the peak memory of the child counts
            // what this process holds when it forks.
            std::ofstream out(dir.path() / "HUGE.REP", std::ios::binary);
            const std::string megabyte(1'000'000, 'A');
            out << c.head;
            for (std::size_t i = 0; i < line / megabyte.size(); ++i) out << megabyte;
            out << c.tail;
        }
        const fs::path printout = dir.path() / "HUGE.PRN";
        const RunResult r = run(printout.string(), options, "HUGE");
        EXPECT_EQ(r.exit_status, c.exit_status) << c.what << ": " << hardening::describe(r);
        EXPECT_LT(r.peak_rss_kb, memory_limit_kb) << c.what;
        EXPECT_EQ(fs::file_size(printout), c.printed) << c.what;
        EXPECT_EQ(ledger(), before) << c.what;
    }
    fs::remove(dir.path() / "HUGE.PRN");

    dir.write("HUGE.REP", "PTX,");
    fs::resize_file(dir.path() / "HUGE.REP", 4 + (std::uintmax_t{400} << 20));
    const RunResult r = run("/dev/null", options, "HUGE");
    EXPECT_EQ(r.exit_status, finished) << hardening::describe(r);
    EXPECT_LT(r.peak_rss_kb, memory_limit_kb);
    fs::remove(dir.path() / "HUGE.REP");
}

// A million empty items on one line are a million blank commands, run through
// in bounded time.
TEST_F(BatchFaults, AMillionEmptyItemsOnOneLineRunAsAMillionBlankCommands) {
    dir.write("COMMAS.REP", std::string(1'000'000, ',') + "\r\nPTX,END\r\n");
    RunOptions options;
    options.discard_stdout = true;
    const RunResult r = run((dir.path() / "COMMAS.PRN").string(), options, "COMMAS");
    EXPECT_EQ(r.exit_status, finished) << hardening::describe(r);
    EXPECT_EQ(dir.read("COMMAS.PRN"), "END\x0c\r\n");
}

}  // namespace
