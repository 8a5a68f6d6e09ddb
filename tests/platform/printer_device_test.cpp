#include "platform/printer_device.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/printer_channel.h"
#include "platform/failure.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::FilePrinter;
using test_support::TempDir;

// Sets QUORVEL_PRINTER for one test and puts the old value back.
class PrinterVariable {
public:
    explicit PrinterVariable(const char* value) {
        if (const char* old = std::getenv("QUORVEL_PRINTER")) old_ = old;
        if (value != nullptr)
            setenv("QUORVEL_PRINTER", value, 1);
        else
            unsetenv("QUORVEL_PRINTER");
    }
    ~PrinterVariable() {
        if (old_)
            setenv("QUORVEL_PRINTER", old_->c_str(), 1);
        else
            unsetenv("QUORVEL_PRINTER");
    }

private:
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
    try {
        channel.print_line("heading");
        FAIL() << "no failure";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.error_number, platform::error::out_of_paper);
        EXPECT_EQ(failure.error_location, 552);
    }
    EXPECT_EQ(failure_number(printer, "again", 554), platform::error::out_of_paper);
}

// A refused write fails its send and keeps every byte written before it, a part of that send included.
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
    int number = failure_number(printer, "abcde", 552);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(number, platform::error::out_of_paper);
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

// A pipe nobody reads is a Device timeout; a reader that goes away is a Device fault, not the end of
// the program (SIGPIPE); the bytes sent before stay with the reader, and the next send reopens.
TEST(FilePrinter, PipeDestination) {
    TempDir dir;
    ASSERT_EQ(mkfifo("PIPE", 0600), 0);
    FilePrinter printer("PIPE", FilePrinter::Mode::append);
    engine::PrinterChannel channel(printer);
    EXPECT_EQ(failure_number(printer, "nobody"), platform::error::device_timeout);

    int reader = open("PIPE", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    channel.print_text("Cash");
    channel.print_line("");
    close(reader);
    try {
        channel.form_feed();
        FAIL() << "no failure";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.error_number, platform::error::device_fault);
        EXPECT_EQ(failure.error_location, 554);
    }

    reader = open("PIPE", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    channel.normal_pitch();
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

// After start_printout the next send opens the destination afresh: a printer
// file moved away keeps what it had, and the next printout makes a new one.
TEST(FilePrinter, EachPrintoutOpensTheDestinationAfresh) {
    TempDir dir;
    FilePrinter printer("LPT1.PRN", FilePrinter::Mode::append);
    printer.send("first", 551);
    std::filesystem::rename("LPT1.PRN", "MOVED.PRN");
    printer.send(" more", 551);  // the same printout goes on where it was
    printer.start_printout();
    printer.send("second", 551);
    EXPECT_EQ(dir.read("MOVED.PRN"), "first more");
    EXPECT_EQ(dir.read("LPT1.PRN"), "second");
    std::filesystem::remove("LPT1.PRN");
    printer.start_printout();
    printer.send("third", 551);
    EXPECT_EQ(dir.read("LPT1.PRN"), "third");
}

}  // namespace
