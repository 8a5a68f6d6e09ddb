// Every command's outputs, tried as an attacker would: an output spelled as a
// file the command reads (./, an absolute path, sub/../, a hard link, other
// capitals), a link to nothing, standard output or error appended to the
// books, an output that is an input of the same command, and a link swapped
// in while the command runs. Each is refused before anything is written, with
// status 2 and both files named, and the books keep every byte. Then the
// limits: a file-size limit, memory that runs out, a full standard output and
// a reader that has gone are messages and failing statuses, never a signal,
// and leave no temporary file; and an import on a disk that fills part way
// leaves the old set of books whole.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/hardening/fault_support.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hardening::RunOptions;
using hardening::RunResult;

const char* const journal_text =
    "2011-11-05 Sale\n    Assets:Cash    100.00\n    Income:Sales\n\n"
    "2011-11-06 Rent\n    Expenses:Rent    40.00\n    Assets:Cash\n";
const char* const report_text = "PH,1\r\nPA,1,###,###.##\r\nLF\r\nPTX,THE END\r\nLF\r\n";
const char* const printout_text = "QUORVEL\r\nA PRINTOUT\r\n\f";

// The files of the test folder that no command may change.
const std::vector<std::string> kept_files = {"11-11.ACC", "11-11.TRN", "10-11.ACC", "J.journal",
                                             "R.REP",     "P.PRN",     "CHART.csv"};

// Files left behind with the temporary names of outputs.
std::vector<std::string> temporaries(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string().find(".new-") != std::string::npos)
            found.push_back(entry.path().string());
    return found;
}

// A journal of COUNT sales in cash, over the days of November 2011.
std::string sales_journal(int count) {
    std::string journal;
    for (int i = 0; i < count; ++i)
        journal += "2011-11-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) +
                   " Sale\n    Assets:Cash    " + std::to_string(i % 900 + 1) + ".00\n    Income:Sales\n\n";
    return journal;
}

void prepare(test_support::TempDir& dir) {
    dir.copy_sample("11-11.ACC");
    dir.copy_sample("11-11.TRN");
    dir.write("10-11.ACC", dir.read("11-11.ACC"));
    dir.write("J.journal", journal_text);
    dir.write("R.REP", report_text);
    dir.write("P.PRN", printout_text);
    dir.write("CHART.csv", "number,type,name,account\n1,A,CASH,Assets:Cash\n");
    fs::create_directory("sub");
}

struct Attack {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(const fs::path&)> setup = [](const fs::path&) {};
    const char* append_stdout = nullptr;  // standard output appended to this file
    const char* append_stderr = nullptr;  // standard error appended to this file
    std::vector<std::string> told;        // in the message (stderr, or stdout when stderr is the file)
};

void hard_link(const char* from, const char* to) { fs::create_hard_link(from, to); }

TEST(OutputAttacks, EveryCommandRefusesToWriteWhatItReads) {
    const auto absolute = [](const char* name) { return (fs::current_path() / name).string(); };
    const std::vector<Attack> attacks = {
        // export
        {"export -o ./ a ledger", {"export", "--ledger", "11-11", "-o", "./11-11.ACC"}, {}, nullptr, nullptr,
         {"./11-11.ACC", "same file as 11-11.ACC"}},
        {"export -o sub/../ a ledger", {"export", "--ledger", "11-11", "-o", "sub/../11-11.TRN"}, {}, nullptr, nullptr,
         {"sub/../11-11.TRN", "11-11.TRN"}},
        {"export -o a hard link of a ledger", {"export", "--ledger", "11-11", "-o", "LINK.journal"},
         [](const fs::path&) { hard_link("11-11.ACC", "LINK.journal"); }, nullptr, nullptr,
         {"LINK.journal", "11-11.ACC"}},
        {"export -o another month in other capitals", {"export", "--ledger", "11-11", "-o", "10-11.acc"}, {}, nullptr,
         nullptr, {"10-11.acc", "10-11.ACC"}},
        {"export -o a symlink to nothing", {"export", "--ledger", "11-11", "-o", "DANGLING"},
         [](const fs::path&) { fs::create_symlink("NOWHERE", "DANGLING"); }, nullptr, nullptr,
         {"DANGLING", "a symbolic link to nothing"}},
        {"export -o the accounts file it reads",
         {"export", "--ledger", "11-11", "--accounts", "CHART.csv", "-o", "CHART.csv"}, {}, nullptr, nullptr,
         {"CHART.csv", "same file as CHART.csv"}},
        {"export >> a ledger", {"export", "--ledger", "11-11"}, {}, "11-11.ACC", nullptr,
         {"standard output", "11-11.ACC"}},
        // render
        {"render -o an absolute ledger", {"render", "P.PRN", "-o", "ABSOLUTE"}, {}, nullptr, nullptr,
         {"11-11.TRN"}},
        {"render -o a hard link of a ledger", {"render", "P.PRN", "-o", "LINK.PDF"},
         [](const fs::path&) { hard_link("11-11.TRN", "LINK.PDF"); }, nullptr, nullptr, {"LINK.PDF", "11-11.TRN"}},
        {"render -o its own input", {"render", "--text", "P.PRN", "-o", "sub/../P.PRN"}, {}, nullptr, nullptr,
         {"P.PRN"}},
        {"render -o - >> a ledger", {"render", "--text", "P.PRN", "-o", "-"}, {}, "11-11.ACC", nullptr,
         {"standard output", "11-11.ACC"}},
        // run
        {"run --printer ./ a ledger", {"run", "--ledger", "11-11", "--report", "R", "--printer", "./11-11.ACC"}, {},
         nullptr, nullptr, {"./11-11.ACC", "11-11.ACC"}},
        {"run --pdf sub/../ a ledger",
         {"run", "--ledger", "11-11", "--report", "R", "--printer", "OUT.PRN", "--pdf", "sub/../11-11.TRN"}, {},
         nullptr, nullptr, {"sub/../11-11.TRN", "11-11.TRN"}},
        {"run --pdf a hard link of another month",
         {"run", "--ledger", "11-11", "--report", "R", "--printer", "OUT.PRN", "--pdf", "LINK.PDF"},
         [](const fs::path&) { hard_link("10-11.ACC", "LINK.PDF"); }, nullptr, nullptr, {"LINK.PDF", "10-11.ACC"}},
        {"run --printer its own report file", {"run", "--ledger", "11-11", "--report", "R", "--printer", "R.REP"}, {},
         nullptr, nullptr, {"R.REP"}},
        {"run -p FILE >> a ledger", {"run", "--ledger", "11-11", "--report", "R", "--printer", "OUT.PRN"}, {},
         "11-11.TRN", nullptr, {"standard output", "11-11.TRN"}},
        {"run 2>> a ledger", {"run", "--ledger", "11-11", "--report", "R", "--printer", "OUT.PRN"}, {}, nullptr,
         "11-11.TRN", {"standard error", "11-11.TRN"}},
        // import
        {"import >> the books it replaces",
         {"import", "J.journal", "--month", "2011-11", "--force", "--accounts", "NEW.csv"}, {}, "11-11.TRN", nullptr,
         {"standard output", "11-11.TRN"}},
        {"import --accounts another month's books",
         {"import", "J.journal", "--month", "2011-12", "--accounts", "10-11.ACC"}, {}, nullptr, nullptr,
         {"10-11.ACC"}},
        {"import --accounts its own books", {"import", "J.journal", "--month", "2011-12", "--accounts", "12-11.acc"},
         {}, nullptr, nullptr, {"12-11.acc", "12-11.ACC"}},
        // check and sample
        {"check >> a ledger", {"check", "--ledger", "11-11"}, {}, "11-11.ACC", nullptr,
         {"standard output", "11-11.ACC"}},
        {"check 2>> a ledger", {"check", "--ledger", "11-11"}, {}, nullptr, "11-11.TRN",
         {"standard error", "11-11.TRN"}},
        {"sample >> a ledger", {"sample", "NEW"}, {}, "11-11.ACC", nullptr, {"standard output", "11-11.ACC"}},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        test_support::TempDir dir;
        prepare(dir);
        if (attack.setup) attack.setup(dir.path());
        const auto before = hardening::snapshot(dir.path(), kept_files);
        std::vector<std::string> arguments = attack.arguments;
        for (std::string& argument : arguments)
            if (argument == "ABSOLUTE") argument = absolute("11-11.TRN");
        RunOptions options;
        options.time_limit_seconds = 20;
        if (attack.append_stdout != nullptr) options.stdout_append_path = attack.append_stdout;
        if (attack.append_stderr != nullptr) options.stderr_append_path = attack.append_stderr;
        const RunResult r = hardening::run_program(arguments, options);
        EXPECT_FALSE(r.timed_out) << hardening::describe(r);
        EXPECT_EQ(r.signal, 0) << hardening::describe(r);
        EXPECT_EQ(r.exit_status, 2) << hardening::describe(r) << r.out;
        const std::string& message = attack.append_stderr != nullptr ? r.out : r.err;
        for (const std::string& text : attack.told) EXPECT_NE(message.find(text), std::string::npos) << message;
        EXPECT_EQ(hardening::snapshot(dir.path(), kept_files), before);
        EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
        EXPECT_FALSE(dir.exists("NEW")) << "sample made its folder";
        EXPECT_FALSE(dir.exists("12-11.ACC")) << "import wrote books";
        if (dir.exists("OUT.PRN")) {
            EXPECT_EQ(dir.read("OUT.PRN"), "") << "the printer was written";
        }
    }
}

// The PDF of a run is laid out after the run: a symbolic link to the books
// put in its place meanwhile is never followed, and the link is left alone.
// The run is held in the middle by a trace that no one reads until the link
// is there.
TEST(OutputAttacks, APdfNameSwappedForALinkDuringTheRun) {
    test_support::TempDir dir;
    prepare(dir);
    std::string long_report;
    for (int i = 0; i < 20000; ++i) long_report += "PTX,A LINE OF THE TRACE THAT FILLS THE PIPE\r\nLF\r\n";
    dir.write("LONG.REP", long_report);
    dir.write("OUT.PDF", "an old PDF");
    const auto before = hardening::snapshot(dir.path(), kept_files);

    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(err[1]);
        close(out[0]);
        close(out[1]);
        const std::string program = hardening::quorvel_program();
        execl(program.c_str(), program.c_str(), "run", "--ledger", "11-11", "--report", "LONG", "--printer",
              "OUT.PRN", "--pdf", "OUT.PDF", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    // The first bytes of the trace: the checks of the outputs are done.
    pollfd ready{out[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 20000), 1);
    fs::remove("OUT.PDF");
    fs::create_symlink("11-11.ACC", "OUT.PDF");
    char buffer[65536];
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    close(out[0]);
    std::string message;
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 4) << status << message;
    EXPECT_NE(message.find("cannot write OUT.PDF: it is the same file as 11-11.ACC"), std::string::npos) << message;
    EXPECT_EQ(hardening::snapshot(dir.path(), kept_files), before);
    EXPECT_TRUE(fs::is_symlink("OUT.PDF"));
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
}

// Limits in every command that writes a file: the file-size limit (with
// SIGXFSZ at its default, so the program must ignore it itself) is "File too
// large" with the file's name, memory that runs out is a message, and the
// output is neither cut nor left as a temporary file.
TEST(OutputAttacks, LimitsAreMessagesAndLeaveNoFileBehind) {
    const std::string big_journal = sales_journal(100000);
    // A CSV file is read whole: under the memory limit it cannot be.
    std::string big_csv = "date,debit,credit,amount,description\n";
    for (int i = 0; i < 300000; ++i)
        big_csv += "2011-11-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) +
                   ",Assets:Cash,Income:Sales," + std::to_string(i % 900 + 1) + ".00,Sale\n";
    std::string big_printout;
    for (int i = 0; i < 2000; ++i) big_printout += "A LINE OF A LONG PRINTOUT\r\n";
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool memory;  // a memory limit, else a file-size limit
        int status;
        const char* told;
        const char* output;  // must not exist afterwards, or keep old_bytes
        const char* old_bytes = nullptr;
    } limits[] = {
        {"export -o under the size limit", {"export", "--ledger", "11-11", "-o", "OUT.journal"}, false, 1,
         "File too large", "OUT.journal"},
        {"import under the size limit", {"import", "BIG.journal", "--month", "2011-11", "--ledger", "09-11"}, false,
         1, "File too large", "09-11.TRN"},
        {"render under the size limit", {"render", "BIG.PRN", "-o", "OUT.PDF"}, false, 1, "File too large", "OUT.PDF"},
        {"render over an old PDF under the size limit", {"render", "BIG.PRN", "-o", "OLD.PDF"}, false, 1,
         "File too large", "OLD.PDF", "an old PDF"},
        {"sample under the size limit", {"sample", "NEW"}, false, 1, "File too large", "NEW"},
        {"import out of memory", {"import", "BIG.csv", "--month", "2011-12"}, true, 1, "out of memory", "12-11.ACC"},
    };
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit.name);
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer needs more address space than any limit leaves, and
        // ends the program itself where memory runs out.
        if (limit.memory) continue;
#endif
        test_support::TempDir dir;
        prepare(dir);
        dir.write("BIG.journal", big_journal);
        dir.write("BIG.csv", big_csv);
        dir.write("BIG.PRN", big_printout);
        if (limit.old_bytes != nullptr) dir.write(limit.output, limit.old_bytes);
        const auto before = hardening::snapshot(dir.path(), kept_files);
        RunOptions options;
        options.time_limit_seconds = 20;
        if (limit.memory) options.memory_limit = rlim_t{40} << 20;
        else options.file_size_limit = 1000;
        options.keep_sigxfsz_default = true;
        const RunResult r = hardening::run_program(limit.arguments, options);
        EXPECT_EQ(r.signal, 0) << hardening::describe(r);
        EXPECT_EQ(r.exit_status, limit.status) << hardening::describe(r);
        EXPECT_NE(r.err.find(limit.told), std::string::npos) << r.err;
        if (limit.old_bytes != nullptr) {
            EXPECT_EQ(dir.read(limit.output), limit.old_bytes);
        } else {
            EXPECT_FALSE(dir.exists(limit.output));
        }
        EXPECT_EQ(hardening::snapshot(dir.path(), kept_files), before);
        EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
    }
}

// Standard output that does not take what is written fails the command; a
// reader that has gone ends it quietly, with no temporary file left. A
// product asked for on a standard output that was closed is refused before
// anything is done, since it would be lost while the command said it was
// done (the run's trace there is only dropped, as on /dev/null); so is a
// journal or printout to be read from a closed standard input, which would
// read as empty.
TEST(OutputAttacks, StandardStreamsThatFailOrAreClosed) {
    enum class Output { full, reader_gone, closed, input_closed };
    const struct {
        std::vector<std::string> arguments;
        Output output;
        int status;
    } cases[] = {
        {{"check", "--ledger", "11-11"}, Output::full, 1},
        {{"sample", "NEW"}, Output::full, 1},
        {{"export", "--ledger", "11-11"}, Output::full, 1},
        {{"import", "J.journal", "--month", "2011-12"}, Output::full, 1},
        {{"render", "--text", "P.PRN"}, Output::full, 1},
        {{"export", "--ledger", "11-11"}, Output::reader_gone, 1},
        {{"export", "--ledger", "11-11"}, Output::closed, 2},
        {{"render", "--text", "P.PRN"}, Output::closed, 2},
        {{"render", "-o", "-", "P.PRN"}, Output::closed, 2},
        {{"run", "--ledger", "11-11", "--report", "R", "--printer", "-"}, Output::closed, 2},
        {{"run", "--ledger", "11-11", "--report", "R", "--printer", "OUT.PRN"}, Output::closed, 0},
        {{"import", "-", "--month", "2011-12"}, Output::input_closed, 2},
        {{"render", "--text", "-"}, Output::input_closed, 2},
    };
    const char* const shown[] = {" > /dev/full", " | reader gone", " >&-", " <&-"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back() + shown[static_cast<int>(c.output)]);
        test_support::TempDir dir;
        prepare(dir);
        RunOptions options;
        options.time_limit_seconds = 20;
        if (c.output == Output::reader_gone) options.stdout_reader_gone = true;
        else if (c.output == Output::closed) options.close_stdout = true;
        else if (c.output == Output::input_closed) options.close_stdin = true;
        else options.stdout_path = "/dev/full";
        const RunResult r = hardening::run_program(c.arguments, options);
        EXPECT_EQ(r.signal, 0) << hardening::describe(r);
        EXPECT_EQ(r.exit_status, c.status) << hardening::describe(r);
        switch (c.output) {
        case Output::reader_gone:
            EXPECT_EQ(r.err.find("standard output"), std::string::npos) << r.err;
            break;
        case Output::full: {
            EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
            // Told once, by the command or at its end, not by both.
            const std::string told = "cannot write standard output";
            const std::size_t first = r.err.find(told);
            EXPECT_EQ(r.err.find(told, first + 1), std::string::npos) << r.err;
            break;
        }
        case Output::closed:
            if (c.status == 0) {
                EXPECT_NE(dir.read("OUT.PRN").find("THE END"), std::string::npos);
            } else {
                EXPECT_NE(r.err.find("standard output is closed"), std::string::npos) << r.err;
                EXPECT_NE(r.err.find("would be lost"), std::string::npos) << r.err;
                EXPECT_FALSE(fs::exists("LEDGTEMP.DAT"));
            }
            break;
        case Output::input_closed:
            EXPECT_NE(r.err.find("standard input is closed"), std::string::npos) << r.err;
            EXPECT_TRUE(r.out.empty()) << r.out;
            EXPECT_FALSE(fs::exists("12-11.ACC"));
            EXPECT_FALSE(fs::exists("12-11.TRN"));
            break;
        }
        EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
    }
}

// An import that replaces a set of books on a disk with little room: either
// the whole new set is in place, or the old set is exactly as it was, with no
// temporary file beside it and a message that nothing was changed.
TEST(OutputAttacks, AnImportReplacesTheBooksWholeOrNotAtAll) {
    test_support::TempDir dir;
    std::string journal;
    for (int i = 0; i < 300; ++i)
        journal += "2011-11-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) + " Sale " +
                   std::to_string(i) + "\n    Assets:Cash    " + std::to_string(i + 1) + ".00\n    Income:Sales\n\n";
    bool any_whole = false;
    bool any_refused = false;
    for (const int room_kb : {4, 8, 12, 16, 20, 24, 32, 64}) {
        SCOPED_TRACE(std::to_string(room_kb) + " kB left");
        const fs::path disk = dir.path() / ("DISK" + std::to_string(room_kb));
        hardening::SmallDisk small(disk, 256);
        if (!small.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and a sandbox that allows it)";
        fs::current_path(disk);
        dir.write((disk / "11-11.ACC").string(), "the old accounts");
        dir.write((disk / "11-11.TRN").string(), "the old transactions");
        dir.write((disk / "ACCOUNTS.csv").string(), "number,type,name,account\n");
        dir.write((disk / "J.journal").string(), journal);
        const auto before = hardening::snapshot(disk, {"11-11.ACC", "11-11.TRN", "ACCOUNTS.csv"});
        small.fill_leaving(static_cast<std::size_t>(room_kb) * 1024);
        RunOptions options;
        options.time_limit_seconds = 20;
        const RunResult r = hardening::run_program({"import", "J.journal", "--month", "2011-11", "--force"}, options);
        EXPECT_EQ(r.signal, 0) << hardening::describe(r);
        const auto after = hardening::snapshot(disk, {"11-11.ACC", "11-11.TRN", "ACCOUNTS.csv"});
        if (r.exit_status == 0) {
            any_whole = true;
            EXPECT_EQ(after.at("11-11.TRN").size(), 300u * 53u);
            EXPECT_NE(after.at("ACCOUNTS.csv"), before.at("ACCOUNTS.csv"));
            EXPECT_NE(after.at("11-11.ACC"), before.at("11-11.ACC"));
        } else {
            any_refused = true;
            EXPECT_EQ(r.exit_status, 1) << hardening::describe(r);
            EXPECT_NE(r.err.find("nothing was changed"), std::string::npos) << r.err;
            EXPECT_EQ(after, before);
        }
        EXPECT_EQ(temporaries(disk), std::vector<std::string>{});
        fs::current_path(dir.path());
    }
    EXPECT_TRUE(any_whole) << "no room was enough: the rows show nothing";
    EXPECT_TRUE(any_refused) << "every room was enough: the rows show nothing";
}

// sample on a disk that fills part way leaves no half folder, and can be
// asked again once there is room.
TEST(OutputAttacks, ASampleOnAFullDiskLeavesNoHalfFolder) {
    test_support::TempDir dir;
    const fs::path disk = dir.path() / "DISK";
    hardening::SmallDisk small(disk, 1024);
    if (!small.mounted) GTEST_SKIP() << "cannot mount a tmpfs here (needs root and a sandbox that allows it)";
    small.fill_leaving(16 * 1024);
    RunOptions options;
    options.time_limit_seconds = 20;
    RunResult r = hardening::run_program({"sample", (disk / "books").string()}, options);
    EXPECT_EQ(r.signal, 0) << hardening::describe(r);
    EXPECT_EQ(r.exit_status, 1) << hardening::describe(r);
    EXPECT_NE(r.err.find("nothing was copied"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(disk / "books"));
    EXPECT_EQ(temporaries(disk), std::vector<std::string>{});
    fs::remove(disk / "FILLER");
    r = hardening::run_program({"sample", (disk / "books").string()}, options);
    EXPECT_EQ(r.exit_status, 0) << hardening::describe(r);
    EXPECT_TRUE(fs::exists(disk / "books" / "11-11.ACC"));
}

// An import ended by SIGTERM while it writes: the old set or the new set, whole,
// and no temporary file beside it, whenever the signal comes.
TEST(OutputAttacks, AnImportEndedByASignalLeavesOneWholeSet) {
    test_support::TempDir dir;
    const std::string journal = sales_journal(100000);
    dir.write("J.journal", journal);
    for (const int delay_ms : {0, 50, 100, 200, 400}) {
        SCOPED_TRACE(std::to_string(delay_ms) + " ms after the first temporary file");
        dir.write("11-11.ACC", "the old accounts");
        dir.write("11-11.TRN", "the old transactions");
        std::error_code ignored;
        fs::remove("ACCOUNTS.csv", ignored);
        const pid_t child = fork();
        if (child == 0) {
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
            signal(SIGTERM, SIG_DFL);
            const std::string program = hardening::quorvel_program();
            execl(program.c_str(), program.c_str(), "import", "J.journal", "--month", "2011-11", "--force",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 20000 && temporaries(dir.path()).empty(); ++i) usleep(100);
        usleep(static_cast<useconds_t>(delay_ms) * 1000);
        kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>{});
        const bool old_set = dir.read("11-11.ACC") == "the old accounts" &&
                             dir.read("11-11.TRN") == "the old transactions" && !dir.exists("ACCOUNTS.csv");
        const bool new_set = dir.read("11-11.TRN").size() == 100000u * 53u && dir.exists("ACCOUNTS.csv");
        EXPECT_TRUE(old_set || new_set) << "status " << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
        }
    }
}

}  // namespace
