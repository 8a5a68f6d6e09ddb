#include "platform/printer_device.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "engine/printer_channel.h"
#include "platform/failure.h"
#include "tests/support/fifo_spooler.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::FilePrinter;
using test_support::FifoSpooler;
using test_support::TempDir;
using std::chrono::milliseconds;

// The notices a printer gives its watcher, in order.
struct Notices {
    explicit Notices(FilePrinter& printer) {
        printer.watch_stalls([this](const std::string& notice) { seen.push_back(notice); });
    }
    std::vector<std::string> seen;
};

// A printout of `size` bytes that a reader can tell apart anywhere.
std::string printout_of(std::size_t size) {
    std::string bytes(size, ' ');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (i * 7 + i / 26) % 26);
    return bytes;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Sets one of the printer's environment variables (QUORVEL_PRINTER by
// default) for a while, null for unset, and puts the old value back.
class PrinterVariable {
public:
    explicit PrinterVariable(const char* value, const char* name = "QUORVEL_PRINTER") : name_(name) {
        if (const char* old = std::getenv(name_)) old_ = old;
        set(value);
    }
    ~PrinterVariable() { set(old_ ? old_->c_str() : nullptr); }
    void set(const char* value) const {
        if (value != nullptr)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

int failure_number(FilePrinter& printer, std::string_view bytes, int location = 551) {
    try {
        printer.send(bytes, location);
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.error_location, location);
        return failure.error_number;
    }
    return 0;
}

// The patience comes from QUORVEL_PRINTER_NOTICE and QUORVEL_PRINTER_TIMEOUT in seconds, fractions
// allowed; anything that is not a number of seconds from 0 to a day leaves the default.
TEST(PrinterPatience, FromTheEnvironment) {
    const platform::PrinterPatience defaults;
    EXPECT_EQ(defaults.notice, milliseconds(3000));
    EXPECT_EQ(defaults.limit, milliseconds(120000));
    const struct {
        const char* value;
        milliseconds expected;
    } cases[] = {{nullptr, defaults.limit}, {"", defaults.limit},  {"30", milliseconds(30000)},
                 {"0.25", milliseconds(250)}, {"0", milliseconds(0)}, {"-1", defaults.limit},
                 {"2 min", defaults.limit}, {"1e3", defaults.limit}, {"inf", defaults.limit},
                 {"90000", defaults.limit}};
    const PrinterVariable notice("1.5", "QUORVEL_PRINTER_NOTICE");
    const PrinterVariable limit(nullptr, "QUORVEL_PRINTER_TIMEOUT");
    for (const auto& c : cases) {
        limit.set(c.value);
        const platform::PrinterPatience patience = platform::printer_patience();
        EXPECT_EQ(patience.limit, c.expected) << (c.value ? c.value : "unset");
        EXPECT_EQ(patience.notice, milliseconds(1500));
    }
    EXPECT_EQ(platform::seconds_text(milliseconds(120000)), "120 seconds");
    EXPECT_EQ(platform::seconds_text(milliseconds(1000)), "1 second");
    EXPECT_EQ(platform::seconds_text(milliseconds(250)), "0.25 seconds");
}

// The destination is $QUORVEL_PRINTER when it is set and not empty, else LPT1.PRN.
TEST(PrinterDestination, FromTheEnvironment) {
    {
        PrinterVariable unset(nullptr);
        EXPECT_EQ(platform::printer_destination(), "LPT1.PRN");
    }
    {
        PrinterVariable empty("");
        EXPECT_EQ(platform::printer_destination(), "LPT1.PRN");
    }
    {
        PrinterVariable device("/dev/usb/lp0");
        EXPECT_EQ(platform::printer_destination(), "/dev/usb/lp0");
    }
}

// Append mode adds to what the file holds; nothing is opened or created before the first send.
TEST(FilePrinter, AppendsAndOpensLazily) {
    TempDir dir;
    {
        FilePrinter printer("LPT1.PRN", FilePrinter::Mode::append);
        EXPECT_FALSE(dir.exists("LPT1.PRN"));
        printer.send("first\r\n", 551);
    }
    FilePrinter printer("LPT1.PRN", FilePrinter::Mode::append);
    printer.send("second", 551);
    EXPECT_EQ(dir.read("LPT1.PRN"), "first\r\nsecond");
}

// Truncate mode empties the file at its first opening only; later sends append.
TEST(FilePrinter, TruncatesAtTheFirstOpeningOnly) {
    TempDir dir;
    dir.write("OUT.PRN", "old report");
    FilePrinter printer("OUT.PRN", FilePrinter::Mode::truncate);
    EXPECT_EQ(dir.read("OUT.PRN"), "old report");
    printer.send("A", 551);
    printer.send("B", 552);
    EXPECT_EQ(dir.read("OUT.PRN"), "AB");
}

// Each send is written through at once: another reader sees it before the printer is closed.
TEST(FilePrinter, WritesThroughAtOnce) {
    TempDir dir;
    FilePrinter printer("LPT1.PRN", FilePrinter::Mode::append);
    printer.send("\x0f", 555);
    EXPECT_EQ(dir.read("LPT1.PRN"), "\x0f");
    printer.send(std::string(100000, 'x'), 551);
    EXPECT_EQ(dir.read("LPT1.PRN").size(), 100001u);
}

// A printer with no room (/dev/full) is Out of paper, reported by the operation that sent.
TEST(FilePrinter, FullDeviceIsOutOfPaper) {
    FilePrinter printer("/dev/full", FilePrinter::Mode::append);
    engine::PrinterChannel channel(printer);
    channel.begin_printout("");
    try {
        channel.print_line("heading");
        channel.flush();
        FAIL() << "no failure";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.error_number, platform::error::out_of_paper);
        EXPECT_EQ(failure.error_location, 552);
    }
    EXPECT_EQ(failure_number(printer, "again", 554), platform::error::out_of_paper);
}

// A refused write fails its send and keeps every byte written before it, a part of that send included,
// and says how many of that send's bytes it took.
TEST(FilePrinter, RefusedWriteKeepsWhatWasWritten) {
    TempDir dir;
    FilePrinter printer("LPT1.PRN", FilePrinter::Mode::append);
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_limit;
    small.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &small);
    printer.send("12345678", 551);
    int number = 0;
    std::size_t taken = 0;
    try {
        printer.send("abcde", 552);
    } catch (const platform::PrinterRefusal& refusal) {
        number = refusal.error_number;
        taken = refusal.taken;
        EXPECT_EQ(refusal.error_location, 552);
    }
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(number, platform::error::out_of_paper);
    EXPECT_EQ(taken, 2u);  // the refusal counts what the send got in
    EXPECT_EQ(dir.read("LPT1.PRN"), "12345678ab");
    printer.send("!", 553);
    EXPECT_EQ(dir.read("LPT1.PRN"), "12345678ab!");
}

// Destinations that cannot be opened fail with their own numbers and leave what was there untouched.
TEST(FilePrinter, DestinationsThatCannotBeOpened) {
    TempDir dir;
    std::filesystem::create_directory("SPOOL");
    FilePrinter directory("SPOOL", FilePrinter::Mode::append);
    EXPECT_EQ(failure_number(directory, "x"), platform::error::bad_file_name);

    FilePrinter missing("NO-SUCH-DIR/LPT1.PRN", FilePrinter::Mode::append);
    EXPECT_EQ(failure_number(missing, "x"), platform::error::path_not_found);
    dir.write("NOT-A-DIR", "");
    FilePrinter through_a_file("NOT-A-DIR/LPT1.PRN", FilePrinter::Mode::append);
    EXPECT_EQ(failure_number(through_a_file, "x"), platform::error::path_not_found);

    dir.write("LOCKED.PRN", "earlier lines\r\n");
    chmod("LOCKED.PRN", 0444);
    FilePrinter locked("LOCKED.PRN", FilePrinter::Mode::truncate);
    // Permissions do not bind the super-user: try the opening as nobody.
    bool as_root = geteuid() == 0;
    if (as_root) {
        chmod(dir.path().c_str(), 0755);
        ASSERT_EQ(seteuid(65534), 0);
    }
    int number = failure_number(locked, "x");
    if (as_root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(number, platform::error::permission_denied);
    EXPECT_EQ(dir.read("LOCKED.PRN"), "earlier lines\r\n");
}

// After a failed opening the next send tries again, as a printer may have been switched on since.
TEST(FilePrinter, RetriesTheOpeningAtTheNextSend) {
    TempDir dir;
    FilePrinter printer("PRINTER/OUT.PRN", FilePrinter::Mode::append);
    EXPECT_EQ(failure_number(printer, "lost"), platform::error::path_not_found);
    std::filesystem::create_directory("PRINTER");
    printer.send("printed", 551);
    EXPECT_EQ(dir.read("PRINTER/OUT.PRN"), "printed");
}

// A pipe nobody reads (and no time to wait for a reader) is a Device timeout; a reader that goes away
// is a Device fault, not the end of the program (SIGPIPE); the bytes sent before stay with the reader,
// and the next send reopens.
TEST(FilePrinter, PipeDestination) {
    TempDir dir;
    ASSERT_EQ(mkfifo("PIPE", 0600), 0);
    FilePrinter printer("PIPE", FilePrinter::Mode::append, {std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
    engine::PrinterChannel channel(printer);
    channel.begin_printout("");
    EXPECT_EQ(failure_number(printer, "nobody"), platform::error::device_timeout);

    int reader = open("PIPE", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    channel.print_text("Cash");
    channel.print_line("");
    channel.flush();
    close(reader);
    try {
        channel.form_feed();
        channel.flush();
        FAIL() << "no failure";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.error_number, platform::error::device_fault);
        EXPECT_EQ(failure.error_location, 554);
    }

    reader = open("PIPE", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    channel.normal_pitch();
    channel.flush();
    char buffer[16] = {};
    EXPECT_EQ(read(reader, buffer, sizeof buffer), 1);
    EXPECT_EQ(buffer[0], '\x12');
    close(reader);
}

// The destination is opened, then compared by identity with the protected
// files: a symbolic link, a hard link or another spelling of a protected file
// is refused (Permission denied) with the file as it was, while a link to a
// device or to another file prints. A link to nothing is refused, as following
// it would create a file wherever it points.
TEST(FilePrinter, NeverWritesAProtectedFile) {
    TempDir dir;
    dir.write("11-11.ACC", "books");
    dir.write("OTHER.PRN", "");
    std::filesystem::create_symlink("11-11.ACC", "LINK.PRN");
    std::filesystem::create_hard_link("11-11.ACC", "HARD.PRN");
    std::filesystem::create_symlink("/dev/null", "DEVICE.PRN");
    std::filesystem::create_symlink("OTHER.PRN", "FINE.PRN");
    std::filesystem::create_symlink("11-11.TRN", "DANGLING.PRN");
    const platform::ProtectedFiles books = [] {
        return std::vector<platform::ProtectedFile>{{"11-11.ACC", *platform::regular_file_identity("11-11.ACC")}};
    };
    const struct {
        const char* destination;
        FilePrinter::Mode mode;
        int error_number;
    } cases[] = {
        {"LINK.PRN", FilePrinter::Mode::truncate, platform::error::permission_denied},
        {"LINK.PRN", FilePrinter::Mode::append, platform::error::permission_denied},
        {"HARD.PRN", FilePrinter::Mode::truncate, platform::error::permission_denied},
        {"./11-11.ACC", FilePrinter::Mode::append, platform::error::permission_denied},
        {"DANGLING.PRN", FilePrinter::Mode::append, platform::error::bad_file_name},
        {"DEVICE.PRN", FilePrinter::Mode::truncate, 0},
        {"FINE.PRN", FilePrinter::Mode::truncate, 0},
    };
    for (const auto& c : cases) {
        FilePrinter printer(c.destination, c.mode);
        printer.protect(books);
        EXPECT_EQ(failure_number(printer, "\x12"), c.error_number) << c.destination;
        EXPECT_EQ(dir.read("11-11.ACC"), "books") << c.destination;
    }
    EXPECT_FALSE(dir.exists("11-11.TRN"));
    EXPECT_EQ(dir.read("OTHER.PRN"), "\x12");
}

// Each printout opens the destination at its first byte and lets it go at its
// end: a printer file moved away keeps what it had, and the next printout
// makes a new one; within a printout the file stays the one opened.
TEST(FilePrinter, EachPrintoutOpensTheDestinationAfresh) {
    TempDir dir;
    FilePrinter printer("LPT1.PRN", FilePrinter::Mode::append);
    printer.begin_printout("", 558);
    EXPECT_FALSE(dir.exists("LPT1.PRN"));
    printer.send("first", 551);
    std::filesystem::rename("LPT1.PRN", "MOVED.PRN");
    printer.send(" more", 551);  // the same printout goes on where it was
    printer.end_printout(559);
    printer.begin_printout("", 558);
    printer.send("second", 551);
    printer.end_printout(559);
    EXPECT_EQ(dir.read("MOVED.PRN"), "first more");
    EXPECT_EQ(dir.read("LPT1.PRN"), "second");
    std::filesystem::remove("LPT1.PRN");
    printer.begin_printout("", 558);
    printer.send("third", 551);
    EXPECT_EQ(dir.read("LPT1.PRN"), "third");
}

// A spooler that reads each printout to its end gets it whole, one job per
// printout however many sends it takes, and the next printout waits for the
// spooler to open the FIFO again (a printer not ready yet) instead of failing.
// (A printout begun before the spooler has read the end of the one before
// joins it in one stream: a FIFO cannot tell the reader's two openings apart.)
TEST(FilePrinter, AFifoSpoolerGetsEachPrintoutWhole) {
    TempDir dir;
    ASSERT_EQ(mkfifo("SPOOL", 0600), 0);
    FifoSpooler spooler("SPOOL");
    FilePrinter printer("SPOOL", FilePrinter::Mode::append, {milliseconds(2000), milliseconds(10000)});
    const std::string big = printout_of(300000);
    printer.begin_printout("", 558);
    const std::string heading = "\x12HEADING\r\n";
    printer.send(heading, 552);
    // The spooler reads the first send before the next comes.
    const auto start = std::chrono::steady_clock::now();
    while (spooler.reading() < heading.size() && seconds_since(start) < 10)
        std::this_thread::sleep_for(milliseconds(1));
    ASSERT_EQ(spooler.reading(), heading.size());
    printer.send(big, 551);
    printer.send("\f\r\n", 554);
    printer.end_printout(559);
    std::size_t printouts = 1;
    for (const char* next : {"SECOND\r\n", "THIRD\r\n"}) {
        ASSERT_EQ(spooler.jobs(printouts, milliseconds(10000)).size(), printouts);
        printer.begin_printout("", 558);
        printer.send(next, 552);
        printer.end_printout(559);
        ++printouts;
    }
    const std::vector<std::string> jobs = spooler.jobs(3, milliseconds(10000));
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0], "\x12HEADING\r\n" + big + "\f\r\n");
    EXPECT_EQ(jobs[1], "SECOND\r\n");
    EXPECT_EQ(jobs[2], "THIRD\r\n");
}

// A FIFO that no one opens for reading is a printer that is not ready: it is
// waited for, said to be not responding after the notice time, and a failure
// (Device timeout, naming the FIFO) after the limit; one whose reader comes
// within the limit prints.
TEST(FilePrinter, APrinterNotReadyIsWaitedForUntilTheLimit) {
    TempDir dir;
    ASSERT_EQ(mkfifo("SPOOL", 0600), 0);
    {
        FilePrinter printer("SPOOL", FilePrinter::Mode::append, {milliseconds(100), milliseconds(500)});
        Notices notices(printer);
        const auto start = std::chrono::steady_clock::now();
        try {
            printer.send("lost", 551);
            FAIL() << "no failure";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.error_number, platform::error::device_timeout);
            EXPECT_EQ(platform::failure_cause(failure), "cannot open SPOOL: nothing read it for 0.5 seconds");
        }
        EXPECT_GE(seconds_since(start), 0.5);
        EXPECT_LT(seconds_since(start), 5.0);
        EXPECT_EQ(notices.seen, (std::vector<std::string>{
                                    "The printer is not responding; waiting up to 0.5 seconds: SPOOL", ""}));
    }
    std::optional<FifoSpooler> spooler;
    FilePrinter printer("SPOOL", FilePrinter::Mode::append, {milliseconds(100), milliseconds(10000)});
    std::thread late([&spooler] {
        std::this_thread::sleep_for(milliseconds(300));
        spooler.emplace("SPOOL");
    });
    printer.begin_printout("", 558);
    printer.send("printed", 551);
    printer.end_printout(559);
    late.join();
    EXPECT_EQ(spooler->jobs(1, milliseconds(10000)), std::vector<std::string>{"printed"});
}

// A spooler that reads slowly but keeps reading gets every byte with no word;
// one that pauses past the notice time is said to be not responding and then
// to go on, and still gets every byte; one that stops reading fails the send
// with Device timeout after the limit, keeping what it took.
TEST(FilePrinter, SlowAndStalledSpoolers) {
    const std::string bytes = printout_of(1 << 20);
    const std::string notice = "The printer is not responding; waiting up to 1.5 seconds: SPOOL";
    const struct {
        const char* name;
        FifoSpooler::Pace pace;
        int resume_after_ms;  // a stalled spooler reads again after this, or never (-1)
        bool printed;
        std::vector<std::string> notices;
    } cases[] = {
        {"slow", {milliseconds(2), 16384}, -1, true, {}},
        {"paused", {milliseconds(0), 65536, 100000}, 600, true, {notice, ""}},
        {"stalled", {milliseconds(0), 65536, 100000}, -1, false, {notice, ""}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ASSERT_EQ(mkfifo("SPOOL", 0600), 0);
        FifoSpooler spooler("SPOOL", c.pace);
        FilePrinter printer("SPOOL", FilePrinter::Mode::append, {milliseconds(300), milliseconds(1500)});
        Notices notices(printer);
        std::thread resumer;
        if (c.resume_after_ms >= 0)
            resumer = std::thread([&spooler, &c] {
                std::this_thread::sleep_for(milliseconds(c.resume_after_ms));
                spooler.resume();
            });
        printer.begin_printout("", 558);
        const auto start = std::chrono::steady_clock::now();
        const int number = failure_number(printer, bytes, 551);
        const double took = seconds_since(start);
        printer.end_printout(559);
        if (resumer.joinable()) resumer.join();
        EXPECT_EQ(notices.seen, c.notices) << c.name;
        if (c.printed) {
            EXPECT_EQ(number, 0) << c.name;
            const std::vector<std::string> jobs = spooler.jobs(1, milliseconds(10000));
            ASSERT_EQ(jobs.size(), 1u) << c.name;
            EXPECT_TRUE(jobs[0] == bytes) << c.name << ": " << jobs[0].size() << " bytes";
        } else {
            EXPECT_EQ(number, platform::error::device_timeout) << c.name;
            EXPECT_GE(took, 1.5) << c.name;
            EXPECT_LT(took, 6.0) << c.name;
        }
    }
}

}  // namespace
