#include "platform/failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>

#include "platform/files.h"
#include "platform/printer_device.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform;

// The system's reasons as BASIC's error numbers: a file that is not there is
// File not found, a path through a missing folder or through a file is Path
// not found; the printer takes a missing file as a missing path.
TEST(ErrorNumbers, FromTheSystemsReasons) {
    const struct {
        int errno_value;
        int file;
        int printer;
    } cases[] = {
        {ENOENT, error::file_not_found, error::path_not_found},
        {ENOTDIR, error::path_not_found, error::path_not_found},
        {EISDIR, error::bad_file_name, error::bad_file_name},
        {EACCES, error::permission_denied, error::permission_denied},
        {ENOSPC, error::disk_full, error::out_of_paper},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_from_errno(c.errno_value), c.file) << c.errno_value;
        EXPECT_EQ(printer_error_from_errno(c.errno_value), c.printer) << c.errno_value;
    }
}

// A message for standard error: the file and the system's reason when the
// failure came from a system call, else the subject the caller gives, and
// always BASIC's name, number and location.
TEST(FailureMessage, NamesTheFileTheReasonAndTheError) {
    const auto thrown = [](auto throwing) {
        try {
            throwing();
        } catch (const Failure& failure) {
            return failure;
        }
        ADD_FAILURE() << "nothing thrown";
        return Failure(0, 0);
    };
    const struct {
        Failure failure;
        const char* subject;
        const char* message;
    } cases[] = {
        {thrown([] { fail_on_file(error::file_not_found, 101, ENOENT, "open", "/x/out.prn"); }), "",
         "cannot open /x/out.prn: No such file or directory; File not found (error 53 in 101)"},
        {thrown([] { fail_on_file(error::bad_file_name, 301, 0, "open", "T.REP"); }), "the report",
         "cannot open T.REP: not a regular file; Bad file name (error 64 in 301)"},
        {thrown([] { fail_on_file(error::device_timeout, 551, 0, "write", "LPT1.PRN"); }), "",
         "cannot write LPT1.PRN: Device timeout (error 24 in 551)"},
        {thrown([] { fail(error::subscript_out_of_range, 501); }), "T.REP line 3",
         "T.REP line 3: Subscript out of range (error 9 in 501)"},
        {thrown([] { fail(error::overflow, 115); }), "", "Overflow (error 6 in 115)"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure_message(c.failure, c.subject), c.message);
}

// The file operations and the printer fill in the file and the system's reason.
TEST(FailureMessage, FilesAndThePrinterNameTheirFile) {
    test_support::TempDir dir;
    const auto message_of = [](auto throwing) {
        try {
            throwing();
        } catch (const Failure& failure) {
            return failure_message(failure);
        }
        return std::string("nothing thrown");
    };
    SequentialFile file;
    EXPECT_EQ(message_of([&] { file.open("MISSING.REP", 301); }),
              "cannot open MISSING.REP: No such file or directory; File not found (error 53 in 301)");
    EXPECT_EQ(message_of([] { delete_file("GONE.DAT", 121); }),
              "cannot remove GONE.DAT: No such file or directory; File not found (error 53 in 121)");
    FilePrinter full("/dev/full", FilePrinter::Mode::append);
    EXPECT_EQ(message_of([&] { full.send("x", 551); }),
              "cannot write /dev/full: No space left on device; Out of paper (error 27 in 551)");
    FilePrinter nowhere("NO-DIR/LPT1.PRN", FilePrinter::Mode::append);
    EXPECT_EQ(message_of([&] { nowhere.send("x", 551); }),
              "cannot open NO-DIR/LPT1.PRN: No such file or directory; Path not found (error 76 in 551)");
}

}  // namespace
