// quorvel render: arguments, exit status, messages, and the files it writes.
#include "commands/render.h"

#include "render/render_file.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result run(std::vector<std::string> args) {
    args.insert(args.begin(), "render");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = commands::render_command(static_cast<int>(args.size()), argv.data());
    Result result{status, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    return result;
}

const char two_pages[] = "\x12\r\nFirst  \x0f" "condensed\x12\r\n\f\r\nSecond \x82\r\n\f\r\n";
const char two_pages_text[] = "\nFirst  condensed\n\f\nSecond é\n";

// Bad arguments print the usage on stderr with status 2; --help prints it on stdout with status 0.
TEST(RenderCommand, Arguments) {
    TempDir dir;
    dir.write("IN.PRN", "x");
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"IN.PRN"}, 2},                        // neither -o nor --text
        {{"IN.PRN", "-o"}, 2},                  // -o without its file
        {{"IN.PRN", "-o", "A", "-o", "B"}, 2},  // two outputs
        {{"IN.PRN", "OTHER.PRN", "--text"}, 2}, // two inputs
        {{"IN.PRN", "--pdf", "A"}, 2},          // unknown option
        {{"--text", "-o", "A"}, 2},             // no input
    };
    for (const auto& c : cases) {
        const Result result = run(c.args);
        EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.args);
        EXPECT_NE(result.err.find("usage: quorvel render"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_FALSE(dir.exists("A"));
    const Result help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: quorvel render"), std::string::npos);
}

// The text form goes to standard output, or to the -o file; the PDF goes to the -o file.
TEST(RenderCommand, WritesTextAndPdf) {
    TempDir dir;
    dir.write("IN.PRN", two_pages);
    const Result to_stdout = run({"IN.PRN", "--text"});
    EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
    EXPECT_EQ(to_stdout.out, two_pages_text);
    const Result to_file = run({"--text", "-o", "OUT.TXT", "IN.PRN"});
    EXPECT_EQ(to_file.status, 0) << to_file.err;
    EXPECT_EQ(to_file.out, "");
    EXPECT_EQ(dir.read("OUT.TXT"), two_pages_text);
    const Result pdf = run({"IN.PRN", "-o", "OUT.PDF"});
    EXPECT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_EQ(dir.read("OUT.PDF").substr(0, 5), "%PDF-");
    // A file name that is not UTF-8 (a DOS name in code page 437) still titles the PDF.
    dir.write("\x81" "BER.PRN", two_pages);
    const Result dos_name = run({"\x81" "BER.PRN", "-o", "DOS.PDF"});
    EXPECT_EQ(dos_name.status, 0) << dos_name.err;
    EXPECT_EQ(dir.read("DOS.PDF").substr(0, 5), "%PDF-");
}

// An input that cannot be read is status 2, an output that cannot be written 1, each with a message naming
// the file; a missing input leaves an existing output alone, and a failed output is not left half written.
TEST(RenderCommand, FileFailures) {
    TempDir dir;
    dir.write("IN.PRN", two_pages);
    dir.write("KEEP.PDF", "old");
    std::filesystem::create_directory(dir.path() / "FOLDER.PRN");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{"MISSING.PRN", "-o", "KEEP.PDF"}, 2, "cannot read MISSING.PRN: File not found"},
        {{"MISSING.PRN", "--text", "-o", "KEEP.PDF"}, 2, "cannot read MISSING.PRN: File not found"},
        {{"FOLDER.PRN", "-o", "NEW.PDF"}, 2, "cannot read FOLDER.PRN"},
        {{"FOLDER.PRN", "--text", "-o", "NEW.TXT"}, 2, "cannot read FOLDER.PRN"},
        {{"IN.PRN", "-o", "NO/SUCH/DIR.PDF"}, 1, "cannot write NO/SUCH/DIR.PDF: File not found"},
        {{"IN.PRN", "--text", "-o", "NO/SUCH/DIR.TXT"}, 1, "cannot write NO/SUCH/DIR.TXT"},
        {{"IN.PRN", "-o", "/dev/full"}, 1, "cannot write /dev/full: Disk full"},
        {{"IN.PRN", "--text", "-o", "/dev/full"}, 1, "cannot write /dev/full: Disk full"},
    };
    for (const auto& c : cases) {
        const Result result = run(c.args);
        EXPECT_EQ(result.status, c.status) << testing::PrintToString(c.args);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(dir.read("KEEP.PDF"), "old");
    EXPECT_FALSE(dir.exists("NEW.PDF"));
    EXPECT_FALSE(dir.exists("NEW.TXT"));
    struct stat device {};
    ASSERT_EQ(stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "the device is never removed";

    // For the batch mode, the same failures come as platform::Failure.
    try {
        render::render_pdf_file("MISSING.PRN", "OUT.PDF");
        ADD_FAILURE() << "no failure";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.error_number, platform::error::file_not_found);
        EXPECT_EQ(failure.error_location, render::location::read_printout);
    }
}

}  // namespace
