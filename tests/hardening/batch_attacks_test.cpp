// Attacks on a report run through the batch mode, as a careful attacker would
// try them: outputs that lead into the books or the report file, inputs that
// are FIFOs or devices, standard output closed, full or gone, a file-size
// limit. Each run has a time limit, so a hang fails; each ends with its own
// exit status and message, never a signal; and the ledger files hold the same
// bytes afterwards as before.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/hardening/fault_support.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using hardening::RunOptions;
using hardening::RunResult;

constexpr int finished = 0;
constexpr int refused = 2;
constexpr int run_time_failure = 4;

const char* const report_text = "PH,1\r\nPA,1,###,###.##\r\nLF\r\nPTX,THE END\r\nLF\r\n";

struct Attack {
    const char* name;
    std::function<void()> setup;       // run in the test's directory
    std::vector<std::string> extra;    // arguments after --ledger 11-11
    RunOptions options;
    int status;
    std::vector<std::string> err;      // each must appear on stderr
    const char* printer_holds = nullptr;  // a text the printer file must hold afterwards
    const char* absent = nullptr;         // a name that must not be there afterwards
};

void fifo(const char* name) { ASSERT_EQ(::mkfifo(name, 0644), 0) << name; }
void link_to(const char* target, const char* name) { fs::create_symlink(target, name); }

// The ledger files and the report file that are regular files, byte for byte
// (one that the attack made a FIFO is left out: reading it would block).
std::map<std::string, std::string> books(const fs::path& dir) {
    std::vector<std::string> names;
    for (const char* name : {"11-11.ACC", "11-11.TRN", "12-11.ACC", "ATTACK.REP"})
        if (fs::is_regular_file(dir / name)) names.emplace_back(name);
    return hardening::snapshot(dir, names);
}

RunOptions with_environment(std::string setting) {
    RunOptions options;
    options.environment = {std::move(setting)};
    return options;
}

TEST(BatchAttacks, TheBooksAreNeverWrittenAndNothingHangs) {
    RunOptions to_full;
    to_full.stdout_path = "/dev/full";
    RunOptions reader_gone;
    reader_gone.stdout_reader_gone = true;
    RunOptions closed;
    closed.close_stdout = true;
    RunOptions size_limit;  // SIGXFSZ at its default: the program must ignore it itself
    size_limit.file_size_limit = 20;
    size_limit.keep_sigxfsz_default = true;
    const std::string bad_name = platform::error_name(platform::error::bad_file_name);

    const Attack attacks[] = {
        // Outputs that reach a file the run reads: refused before anything is emptied.
        {"--printer a symlink to the account file", [] { link_to("11-11.ACC", "LINK.PRN"); },
         {"--report", "ATTACK", "--printer", "LINK.PRN"}, {}, refused, {"LINK.PRN", "11-11.ACC"}},
        {"--printer a hard link to the transaction file", [] { fs::create_hard_link("11-11.TRN", "HARD.PRN"); },
         {"--report", "ATTACK", "--printer", "HARD.PRN"}, {}, refused, {"HARD.PRN", "11-11.TRN"}},
        {"--printer the account file by another spelling", [] {},
         {"--report", "ATTACK", "--printer", "./11-11.ACC"}, {}, refused, {"./11-11.ACC", "11-11.ACC"}},
        {"--printer the report file", [] {}, {"--report", "ATTACK", "--printer", "ATTACK.REP"}, {}, refused,
         {"ATTACK.REP", "the same file"}},
        {"--printer a link to a leftover scratch file",
         [] {
             std::ofstream("LEDGTEMP.DAT") << "          ";
             link_to("LEDGTEMP.DAT", "SCRATCH.PRN");
         },
         {"--report", "ATTACK", "--printer", "SCRATCH.PRN"}, {}, refused, {"SCRATCH.PRN", "LEDGTEMP.DAT"}},
        {"QUORVEL_PRINTER a symlink to the account file", [] { link_to("11-11.ACC", "LPT1.PRN"); },
         {"--report", "ATTACK"}, with_environment("QUORVEL_PRINTER=LPT1.PRN"), refused, {"LPT1.PRN", "11-11.ACC"}},
        {"LPT1.PRN a symlink to the books of another month",
         [] {
             fs::copy_file("11-11.ACC", "12-11.ACC");
             link_to("12-11.ACC", "LPT1.PRN");
         },
         {"--report", "ATTACK"}, with_environment("QUORVEL_PRINTER="), refused, {"LPT1.PRN", "12-11.ACC"}},
        {"--pdf a symlink to the transaction file", [] { link_to("11-11.TRN", "OUT.PDF"); },
         {"--report", "ATTACK", "--printer", "OUT.PRN", "--pdf", "OUT.PDF"}, {}, refused, {"OUT.PDF", "11-11.TRN"}},
        {"--pdf the printer file it is made from", [] {},
         {"--report", "ATTACK", "--printer", "OUT.PRN", "--pdf", "./OUT.PRN"}, {}, refused, {"./OUT.PRN", "OUT.PRN"}},
        // A link to a device stays a printer; a link to nothing is not followed.
        {"--printer a symlink to a device", [] { link_to("/dev/null", "DEVICE.PRN"); },
         {"--report", "ATTACK", "--printer", "DEVICE.PRN"}, {}, finished, {}},
        {"--printer a symlink to a missing transaction file",
         [] {
             fs::remove("11-11.TRN");
             link_to("11-11.TRN", "DANGLING.PRN");
         },
         {"--report", "ATTACK", "--printer", "DANGLING.PRN"}, {}, refused, {"DANGLING.PRN", "a symbolic link to nothing"}},
        // A path through a file, not a folder: Path not found, as a missing folder is.
        {"--printer a path through the account file", [] {},
         {"--report", "ATTACK", "--printer", "11-11.ACC/x"}, {}, run_time_failure,
         {"cannot open 11-11.ACC/x", "Path not found (error 76"}},
        // A printer under the name of books not yet there: refused, and the
        // file made for it taken away again.
        {"--printer named as books that are not there", [] {},
         {"--report", "ATTACK", "--printer", "12-11.acc"}, {}, run_time_failure,
         {"cannot open 12-11.acc", "ledger file"}, nullptr, "12-11.acc"},
        {"QUORVEL_PRINTER named as books that are not there", [] {}, {"--report", "ATTACK"},
         with_environment("QUORVEL_PRINTER=09-11.TRN"), run_time_failure, {"cannot open 09-11.TRN", "ledger file"},
         nullptr, "09-11.TRN"},
        // Inputs and outputs that would block for ever: refused at once, or
        // waited for as a printer not ready up to the time limit.
        {"--printer a FIFO that no one reads", [] { fifo("PIPE.PRN"); },
         {"--report", "ATTACK", "--printer", "PIPE.PRN"}, with_environment("QUORVEL_PRINTER_TIMEOUT=0.5"),
         run_time_failure, {"cannot open PIPE.PRN: nothing read it for 0.5 seconds",
                            platform::error_name(platform::error::device_timeout)}},
        {"--pdf a FIFO", [] { fifo("PIPE.PDF"); },
         {"--report", "ATTACK", "--printer", "OUT.PRN", "--pdf", "PIPE.PDF"}, {}, refused,
         {"PIPE.PDF", "not a regular file"}},
        {"--pdf made from a printer that is a FIFO", [] { fifo("PIPE.PRN"); },
         {"--report", "ATTACK", "--printer", "PIPE.PRN", "--pdf", "OUT.PDF"}, {}, refused,
         {"PIPE.PRN", "not a regular file"}},
        {"the report file a FIFO", [] { fifo("PIPE.REP"); }, {"--report", "PIPE", "--printer", "OUT.PRN"}, {},
         refused, {"PIPE.REP", "not a regular file"}},
        {"the report file a symlink to a device", [] { link_to("/dev/zero", "ZERO.REP"); },
         {"--report", "ZERO", "--printer", "OUT.PRN"}, {}, refused, {"ZERO.REP", "not a regular file"}},
        {"the account file a FIFO",
         [] {
             fs::remove("11-11.ACC");
             fifo("11-11.ACC");
         },
         {"--report", "ATTACK", "--printer", "OUT.PRN"}, {}, refused, {"11-11.ACC", "not a regular file"}},
        {"the transaction file a FIFO",
         [] {
             fs::remove("11-11.TRN");
             fifo("11-11.TRN");
         },
         {"--report", "ATTACK", "--printer", "OUT.PRN"}, {}, run_time_failure, {bad_name}},
        {"the scratch file a FIFO", [] { fifo("LEDGTEMP.DAT"); }, {"--report", "ATTACK", "--printer", "OUT.PRN"},
         {}, run_time_failure, {bad_name}},
        // Standard output: closed is /dev/null; full or gone is a failure, after
        // the printer received what it was sent.
        {"standard output closed", [] {}, {"--report", "ATTACK", "--printer", "OUT.PRN"}, closed, finished, {},
         "THE END"},
        {"standard output full", [] {}, {"--report", "ATTACK", "--printer", "OUT.PRN"}, to_full, run_time_failure,
         {"cannot write the trace", platform::error_name(platform::error::disk_full)}},
        {"standard output a pipe whose reader has gone", [] {}, {"--report", "ATTACK", "--printer", "OUT.PRN"},
         reader_gone, run_time_failure, {"cannot write the trace"}},
        // A file-size limit is a failed write, not SIGXFSZ: Disk full for the
        // scratch file, Out of paper for the printer file.
        {"the scratch file meets the file-size limit", [] {}, {"--report", "ATTACK", "--printer", "OUT.PRN"},
         size_limit, run_time_failure, {platform::error_name(platform::error::disk_full)}},
        {"the printer file meets the file-size limit",
         [] { std::ofstream("LEDGTEMP.DAT") << std::string(10000, ' '); },
         {"--report", "ATTACK", "--printer", "OUT.PRN"}, size_limit, run_time_failure,
         {platform::error_name(platform::error::out_of_paper)}},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        test_support::TempDir dir;
        dir.copy_sample("11-11.ACC");
        dir.copy_sample("11-11.TRN");
        dir.write("ATTACK.REP", report_text);
        attack.setup();
        const auto before = books(dir.path());
        RunOptions options = attack.options;
        options.time_limit_seconds = 20;
        std::vector<std::string> arguments = {"run", "--ledger", "11-11"};
        arguments.insert(arguments.end(), attack.extra.begin(), attack.extra.end());
        const RunResult r = hardening::run_program(arguments, options);
        EXPECT_FALSE(r.timed_out) << hardening::describe(r);
        EXPECT_EQ(r.signal, 0) << hardening::describe(r);
        EXPECT_EQ(r.exit_status, attack.status) << hardening::describe(r);
        for (const std::string& text : attack.err) EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        const auto after = books(dir.path());
        for (const auto& [name, bytes] : after)
            if (!before.contains(name)) {
                EXPECT_EQ(bytes, "") << name << " was made with bytes in it";
            }
        for (const auto& [name, bytes] : before) EXPECT_EQ(after.at(name), bytes) << name << " changed";
        if (attack.absent != nullptr) {
            EXPECT_FALSE(dir.exists(attack.absent)) << attack.absent << " was left behind";
        }
        if (attack.printer_holds != nullptr) {
            EXPECT_NE(dir.read("OUT.PRN").find(attack.printer_holds), std::string::npos);
        }
        if (attack.status == refused && dir.exists("OUT.PRN")) {
            EXPECT_EQ(dir.read("OUT.PRN"), "");
        }
    }
}

// A trace that cannot be written is noticed after the printer has everything
// it was sent before: the printer file holds the report's first line.
TEST(BatchAttacks, AFullStandardOutputKeepsWhatThePrinterReceived) {
    test_support::TempDir dir;
    dir.copy_sample("11-11.ACC");
    dir.copy_sample("11-11.TRN");
    std::string report;
    for (int i = 0; i < 2000; ++i) report += "PTX,LINE OF THE REPORT\r\nLF\r\n";  // a trace beyond any stdio buffer
    dir.write("LONG.REP", report);
    RunOptions options;
    options.stdout_path = "/dev/full";
    options.time_limit_seconds = 20;
    const RunResult r = hardening::run_program({"run", "--ledger", "11-11", "--report", "LONG", "--printer", "OUT.PRN"},
                                               options);
    EXPECT_EQ(r.exit_status, run_time_failure) << hardening::describe(r);
    const std::string printed = dir.read("OUT.PRN");
    EXPECT_EQ(printed.rfind("LINE OF THE REPORT\r\n", 0), 0u) << printed.substr(0, 40);
    EXPECT_EQ(printed.find('\f'), std::string::npos) << "a failed run sends no form feed";
    EXPECT_TRUE(dir.exists("LEDGTEMP.DAT"));
}

}  // namespace
