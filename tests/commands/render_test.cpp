// quorvel render, run as the user runs it: arguments, standard streams, exit
// status, messages, and the files it writes or refuses to write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using test_support::TempDir;

struct Result {
    int status;
    std::string out;
    std::string err;
};

// The built program in the test's directory: `command` is the shell text after
// "quorvel render", redirections included; a run that hangs fails.
Result render(const TempDir& dir, const std::string& command) {
    const std::string line = "timeout 20 " QUORVEL_BINARY_DIR "/quorvel render >>stdout.txt 2>stderr.txt " + command;
    dir.write("stdout.txt", "");
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("stdout.txt"), dir.read("stderr.txt")};
}

const char two_pages[] = "\x12\r\nFirst  \x0f" "condensed\x12\r\n\f\r\nSecond \x82\r\n\f\r\n";
const char two_pages_text[] = "\nFirst  condensed\n\f\nSecond é\n";

// Bad arguments are named on stderr, with where to find the usage, status 2;
// -h and --help print the usage on stdout with status 0.
TEST(RenderCommand, Arguments) {
    TempDir dir;
    dir.write("IN.PRN", two_pages);
    const char* const wrong[] = {
        "",                              // no input
        "IN.PRN",                        // neither -o nor --text
        "IN.PRN -o",                     // -o without its file
        "IN.PRN -o A -o B",              // two outputs
        "IN.PRN OTHER.PRN --text",       // two inputs
        "IN.PRN --pdf A",                // unknown option
        "-x IN.PRN -o A",                // unknown short option
        "--text -o A",                   // no input
        "IN.PRN -o A --paper legal",     // no such paper
        "IN.PRN -o A --paper",           // --paper without its value
        "IN.PRN --text -o A --fit",      // fitting is for the PDF
        "IN.PRN --text -o A --paper=a4", // and so is the paper
        "-- --text IN.PRN -o A",         // after --, --text is a second input
    };
    for (const char* args : wrong) {
        const Result result = render(dir, args);
        EXPECT_EQ(result.status, 2) << args;
        EXPECT_TRUE(result.err.starts_with("quorvel render: ")) << args << ": " << result.err;
        EXPECT_TRUE(result.err.ends_with("\nTry 'quorvel render --help'.\n")) << args << ": " << result.err;
        EXPECT_EQ(result.out, "") << args;
    }
    EXPECT_FALSE(dir.exists("A"));
    for (const char* help : {"--help", "-h", "IN.PRN -h"}) {
        const Result result = render(dir, help);
        EXPECT_EQ(result.status, 0) << help;
        EXPECT_NE(result.out.find("usage: quorvel render"), std::string::npos) << help;
        EXPECT_NE(result.out.find("--paper letter|a4"), std::string::npos) << help;
    }
}

// The text goes to standard output or the -o file, the PDF to the -o file; "-" is a standard stream
// either way, and "--" lets a file name begin with "-".
TEST(RenderCommand, WritesTextAndPdf) {
    TempDir dir;
    dir.write("IN.PRN", two_pages);
    dir.write("-DASH.PRN", two_pages);
    const struct {
        const char* command;
        const char* output;  // where the result lands: "" for standard output
        bool pdf;
    } cases[] = {
        {"IN.PRN --text", "", false},
        {"--text -o OUT.TXT IN.PRN", "OUT.TXT", false},
        {"--text -o - IN.PRN", "", false},
        {"--text - <IN.PRN", "", false},
        {"--text -o OUT.TXT -- -DASH.PRN", "OUT.TXT", false},
        {"IN.PRN -o OUT.PDF", "OUT.PDF", true},
        {"--output=OUT.PDF --paper=a4 --fit IN.PRN", "OUT.PDF", true},
        {"IN.PRN -o -", "", true},
        {"- -o - <IN.PRN", "", true},
        {"- -o OUT.PDF <IN.PRN", "OUT.PDF", true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir.path() / "OUT.TXT");
        std::filesystem::remove(dir.path() / "OUT.PDF");
        const Result result = render(dir, c.command);
        EXPECT_EQ(result.status, 0) << c.command << ": " << result.err;
        EXPECT_EQ(result.err, "") << c.command;
        const std::string written = *c.output != '\0' ? dir.read(c.output) : result.out;
        if (*c.output != '\0') {
            EXPECT_EQ(result.out, "") << c.command;
        }
        if (c.pdf) {
            EXPECT_TRUE(written.starts_with("%PDF-")) << c.command;
            EXPECT_NE(written.find("%%EOF"), std::string::npos) << c.command;
        } else {
            EXPECT_EQ(written, two_pages_text) << c.command;
        }
    }
    // A file name that is not UTF-8 (a DOS name in code page 437) still titles the PDF.
    dir.write("\x81" "BER.PRN", two_pages);
    const Result dos_name = render(dir, "\"$(printf '\\201')BER.PRN\" -o DOS.PDF");
    EXPECT_EQ(dos_name.status, 0) << dos_name.err;
    EXPECT_EQ(dir.read("DOS.PDF").substr(0, 5), "%PDF-");
}

// An input that cannot be read is status 2, an output that cannot be written 1, each with a message
// naming the file and the system's reason; a missing input leaves an existing output alone, a failed
// output is not left half written, a FIFO output that nobody reads is refused at once, and a FIFO
// input that nobody writes is an empty printout.
TEST(RenderCommand, FileFailures) {
    TempDir dir;
    dir.write("IN.PRN", two_pages);
    dir.write("KEEP.PDF", "old");
    std::filesystem::create_directory(dir.path() / "FOLDER.PRN");
    ASSERT_EQ(::mkfifo((dir.path() / "FIFO.PDF").c_str(), 0644), 0);
    const struct {
        const char* command;
        int status;
        const char* message;
    } cases[] = {
        {"MISSING.PRN -o KEEP.PDF", 2, "quorvel render: cannot open MISSING.PRN: No such file or directory\n"},
        {"MISSING.PRN --text -o KEEP.PDF", 2, "quorvel render: cannot open MISSING.PRN: No such file or directory\n"},
        {"FOLDER.PRN -o NEW.PDF", 2, "quorvel render: cannot read FOLDER.PRN: Is a directory\n"},
        {"FOLDER.PRN --text -o NEW.TXT", 2, "quorvel render: cannot read FOLDER.PRN: Is a directory\n"},
        {"- -o NEW.PDF <FOLDER.PRN", 2, "quorvel render: cannot read standard input: Is a directory\n"},
        {"/dev/zero -o NEW.PDF", 2, "quorvel render: cannot read /dev/zero: not a file or a pipe\n"},
        {"IN.PRN -o NO/SUCH/DIR.PDF", 1, "quorvel render: cannot open NO/SUCH/DIR.PDF: No such file or directory\n"},
        {"IN.PRN --text -o NO/SUCH/DIR.TXT", 1,
         "quorvel render: cannot open NO/SUCH/DIR.TXT: No such file or directory\n"},
        {"IN.PRN -o FOLDER.PRN", 1, "quorvel render: cannot open FOLDER.PRN: Is a directory\n"},
        {"IN.PRN -o /dev/full", 1, "quorvel render: cannot write /dev/full: No space left on device\n"},
        {"IN.PRN --text -o /dev/full", 1, "quorvel render: cannot write /dev/full: No space left on device\n"},
        {"IN.PRN -o - >/dev/full", 1, "quorvel render: cannot write standard output: No space left on device\n"},
        {"IN.PRN -o FIFO.PDF", 1, "quorvel render: cannot open FIFO.PDF: No such device or address\n"},
    };
    for (const auto& c : cases) {
        const Result result = render(dir, c.command);
        EXPECT_EQ(result.status, c.status) << c.command;
        EXPECT_EQ(result.err, c.message) << c.command;
    }
    // A FIFO as the input opens without waiting for a writer: with nobody writing, the printout is empty;
    // a pipe with a writer is read whole.
    const Result fifo = render(dir, "--text FIFO.PDF");
    EXPECT_EQ(fifo.status, 0) << fifo.err;
    EXPECT_EQ(fifo.out, "");
    EXPECT_EQ(std::system("cat IN.PRN | timeout 20 " QUORVEL_BINARY_DIR "/quorvel render --text /dev/stdin >PIPED.TXT"), 0);
    EXPECT_EQ(dir.read("PIPED.TXT"), two_pages_text);
    EXPECT_EQ(dir.read("KEEP.PDF"), "old");
    EXPECT_FALSE(dir.exists("NEW.PDF"));
    EXPECT_FALSE(dir.exists("NEW.TXT"));
    struct stat device {};
    ASSERT_EQ(stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "the device is never removed";
}

// An output that is the input itself, by whatever name or link, is refused with status 2 and both names
// before anything is written: the printout keeps its bytes.
TEST(RenderCommand, NeverWritesOverItsInput) {
    TempDir dir;
    dir.write("IN.PRN", two_pages);
    std::filesystem::create_symlink("IN.PRN", dir.path() / "LINK.PDF");
    std::filesystem::create_hard_link(dir.path() / "IN.PRN", dir.path() / "HARD.PDF");
    std::filesystem::create_directory(dir.path() / "SUB");
    const struct {
        const char* command;
        const char* output;  // as the message names it
        const char* input;
    } cases[] = {
        {"IN.PRN -o IN.PRN", "IN.PRN", "IN.PRN"},
        {"IN.PRN -o SUB/../IN.PRN", "SUB/../IN.PRN", "IN.PRN"},
        {"IN.PRN -o LINK.PDF", "LINK.PDF", "IN.PRN"},
        {"LINK.PDF --text -o HARD.PDF", "HARD.PDF", "LINK.PDF"},
        {"IN.PRN -o \"$PWD/HARD.PDF\"", "/HARD.PDF", "IN.PRN"},
        {"- -o IN.PRN <IN.PRN", "IN.PRN", "standard input"},
        {"IN.PRN -o - >>IN.PRN", "standard output", "IN.PRN"},
        {"--text IN.PRN 1<>IN.PRN", "standard output", "IN.PRN"},
    };
    for (const auto& c : cases) {
        const Result result = render(dir, c.command);
        EXPECT_EQ(result.status, 2) << c.command;
        EXPECT_NE(result.err.find(c.output), std::string::npos) << c.command << ": " << result.err;
        EXPECT_NE(result.err.find(std::string(" ") + c.input + " "), std::string::npos) << c.command << ": "
                                                                                       << result.err;
        EXPECT_EQ(dir.read("IN.PRN"), two_pages) << c.command;
    }
}

// quorvel finds quorvel-render in libexec/quorvel beside its bin/ folder, as installed, or else
// beside the executable it runs from (the build tree), through any symlink to it; it says so, naming
// the installed place, when it is in neither.
TEST(RenderCommand, FindsTheRenderProgramAsInstalledOrBesideItself) {
    TempDir dir;
    dir.write("IN.PRN", two_pages);
    std::filesystem::create_directories(dir.path() / "prefix/bin");
    std::filesystem::create_directories(dir.path() / "prefix/libexec/quorvel");
    std::filesystem::copy_file(QUORVEL_BINARY_DIR "/quorvel", dir.path() / "prefix/bin/quorvel");
    std::filesystem::copy_file(QUORVEL_BINARY_DIR "/quorvel-render", dir.path() / "prefix/libexec/quorvel/quorvel-render");
    std::filesystem::create_symlink(QUORVEL_BINARY_DIR "/quorvel", dir.path() / "linked");
    std::filesystem::create_directories(dir.path() / "alone/bin");
    std::filesystem::copy_file(QUORVEL_BINARY_DIR "/quorvel", dir.path() / "alone/bin/quorvel");
    for (const char* program : {"prefix/bin/quorvel", "linked"}) {
        const std::string command = std::string("./") + program + " render --text IN.PRN >OUT.TXT 2>ERR.TXT";
        EXPECT_EQ(std::system(command.c_str()), 0) << program << ": " << dir.read("ERR.TXT");
        EXPECT_EQ(dir.read("OUT.TXT"), two_pages_text) << program;
    }
    const int raw = std::system("./alone/bin/quorvel render --text IN.PRN >OUT.TXT 2>ERR.TXT");
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
    EXPECT_EQ(dir.read("ERR.TXT"), "quorvel render: cannot run " +
                                       (dir.path() / "alone/libexec/quorvel/quorvel-render").string() +
                                       ": No such file or directory\n");
}

// Only quorvel-render loads the PDF libraries; quorvel itself starts without them.
TEST(RenderCommand, OnlyTheRenderProgramLoadsThePdfLibraries) {
    TempDir dir;
    const auto libraries = [&](const char* program) {
        const std::string command = std::string("ldd " QUORVEL_BINARY_DIR "/") + program + " >libraries.txt";
        EXPECT_EQ(std::system(command.c_str()), 0) << program;
        return dir.read("libraries.txt");
    };
    const std::string main_program = libraries("quorvel");
    for (const char* library : {"libcairo", "libfontconfig", "libfreetype", "libpng", "libX11"})
        EXPECT_EQ(main_program.find(library), std::string::npos) << library << " in\n" << main_program;
    EXPECT_NE(libraries("quorvel-render").find("libfontconfig"), std::string::npos);
}

}  // namespace
