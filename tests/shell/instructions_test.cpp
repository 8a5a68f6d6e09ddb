#include "shell/instructions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "screen/key_text.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shell::Step;
using shell_test::ProgramFixture;

// The prompt's answer, S before any line, and the end of both documents; every
// way out restarts the program. Keys other than S pressed while printing are
// swallowed; an empty INSTRUCT.DOC goes straight on with CATALOG.
TEST(PrintInstructions, PrintoutAndStopKey) {
    const std::string both = "one\r\ntwo\r\nthree\r\n";
    const struct {
        const char* name;
        const char* instruct;
        std::vector<std::string> keys;
        std::string printed;
        int beeps;
        bool stop_line_shown;
    } cases[] = {
        {"complete", "one\r\ntwo\r\n", {"P", "", "", "", "", ""}, both, 0, true},
        {"lower-case p, keys swallowed", "one\r\ntwo\r\n", {"p", "x", "", screen::enter_key, "q", ""}, both, 0, true},
        {"S before the first line", "one\r\ntwo\r\n", {"P", "S"}, "", 0, true},
        {"s after one line", "one\r\ntwo\r\n", {"P", "", "s"}, "one\r\n", 0, true},
        {"S before the end of INSTRUCT.DOC is noticed", "one\r\ntwo\r\n", {"P", "", "", "S"}, "one\r\ntwo\r\n", 0,
         true},
        {"S in CATALOG", "one\r\ntwo\r\n", {"P", "", "", "", "S"}, "one\r\ntwo\r\n", 0, true},
        {"empty INSTRUCT.DOC", "", {"P", "", "", ""}, "three\r\n", 0, true},
        {"Q", "one\r\n", {"Q"}, "", 0, false},
        {"q", "one\r\n", {"q"}, "", 0, false},
        {"wrong keys beep and ask again", "one\r\ntwo\r\n", {"X", "1", "P", "S"}, "", 2, true},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.dir.write("INSTRUCT.DOC", c.instruct);
        f.dir.write("catalog", "three\r\n");  // found without regard to case
        f.keys(c.keys);
        const auto trail = f.run_until(Step::print_instructions, {Step::restart_program});
        EXPECT_EQ(trail, (std::vector<Step>{Step::print_instructions, Step::restart_program})) << c.name;
        EXPECT_EQ(f.printer.printed, c.printed) << c.name;
        EXPECT_EQ(f.device.beeps(), c.beeps) << c.name;
        EXPECT_EQ(f.device.keys_left(), 0u) << c.name;
        EXPECT_EQ(f.bytes(20).substr(27, 25) == "Press S to stop printout.", c.stop_line_shown) << c.name;
        EXPECT_FALSE(f.program.document.is_open()) << c.name;
    }
}

// A line of megabytes prints whole, sent in pieces so it is never held whole,
// and S is still looked for between lines; a document in UTF-8 prints in code
// page 437, one that is not UTF-8 byte for byte.
TEST(PrintInstructions, LongLinesAndUtf8Documents) {
    const std::string long_line(3 << 20, 'x');
    ProgramFixture f;
    f.dir.write("INSTRUCT.DOC", long_line + "\nSoci\xc3\xa9t\xc3\xa9 \xe2\x95\x90\r\nnot printed\r\n");
    f.dir.write("CATALOG", "");
    f.keys({"P", "", "", "S"});
    f.run_until(Step::print_instructions, {Step::restart_program});
    EXPECT_TRUE(f.printer.printed == long_line + "\r\nSoci\x82t\x82 \xcd\r\n");
    EXPECT_GT(f.printer.sends.size(), 3u);
    for (const std::string& send : f.printer.sends) EXPECT_LE(send.size(), std::size_t{1} << 16);

    ProgramFixture g;
    g.dir.write("INSTRUCT.DOC", "Soci\x82t\x82 \xc3\xa9\r\n");
    g.dir.write("CATALOG", "\xc9\xcd\xbb");
    g.keys({"P", "", "", "", ""});
    g.run_until(Step::print_instructions, {Step::restart_program});
    EXPECT_EQ(g.printer.printed, "Soci\x82t\x82 \xc3\xa9\r\n\xc9\xcd\xbb\r\n");
}

// The prompt at (5, 21) in 7 on 0 echoes the key right behind it; a wrong key
// clears the screen and shows the prompt again without the echo.
TEST(PrintInstructions, PromptEchoesTheKey) {
    ProgramFixture f;
    f.program.scheme = screen::colour_scheme;
    f.dir.write("INSTRUCT.DOC", "");
    f.dir.write("CATALOG", "");
    std::vector<std::string> row5;
    f.device.on_beep = [&] { row5.push_back(f.bytes(5)); };
    f.device.on_key = [&] { row5.push_back(f.bytes(5)); };
    f.keys({"X", "Q"});
    f.run_until(Step::print_instructions, {Step::restart_program});
    const std::string prompt = std::string(20, ' ') + "Press P to print instructions (Q to quit).";
    ASSERT_EQ(row5.size(), 3u);
    EXPECT_EQ(row5[0], prompt + std::string(18, ' '));        // waiting for the first key
    EXPECT_EQ(row5[1], prompt + "X" + std::string(17, ' '));  // the beep, behind the echo
    EXPECT_EQ(row5[2], prompt + std::string(18, ' '));        // asked again
    EXPECT_EQ(f.program.console.cell(5, 21).fg, 7);
    EXPECT_EQ(f.program.console.cell(5, 21).bg, 0);
}

// A missing document, one that is not a regular file (a FIFO no one writes is
// not waited on) or a printer that refuses a line: the files are closed,
// the printer-trouble screen beeps and shows its five lines, any key restarts.
// What was printed before stays printed.
TEST(PrintInstructions, TroubleLeadsToTheTroubleScreenAndARestart) {
    const struct {
        const char* name;
        char instruct, catalog;  // 'f' a file, 'p' a FIFO, 0 none
        int room;  // bytes the printer takes before it refuses; -1 never refuses
        std::vector<std::string> keys;
        std::string printed;
    } cases[] = {
        {"no INSTRUCT.DOC", 0, 'f', -1, {"P", "", "x"}, ""},
        {"no CATALOG", 'f', 0, -1, {"P", "", "", "", screen::enter_key}, "one\r\ntwo\r\n"},
        {"INSTRUCT.DOC is a FIFO", 'p', 'f', -1, {"P", "", "x"}, ""},
        {"CATALOG is a FIFO", 'f', 'p', -1, {"P", "", "", "", screen::enter_key}, "one\r\ntwo\r\n"},
        // Both documents are one block, sent at the end of the printout: the
        // key is looked for before each of the three lines and each end.
        {"printer refuses the second line", 'f', 'f', 5, {"P", "", "", "", "", "", "z"}, "one\r\n"},
        {"printer refuses part of the second line", 'f', 'f', 7, {"P", "", "", "", "", "", "z"}, "one\r\ntw"},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        if (c.instruct == 'f') f.dir.write("INSTRUCT.DOC", "one\r\ntwo\r\n");
        if (c.catalog == 'f') f.dir.write("CATALOG", "three\r\n");
        if (c.instruct == 'p') {
            ASSERT_EQ(::mkfifo((f.dir.path() / "INSTRUCT.DOC").c_str(), 0644), 0);
        }
        if (c.catalog == 'p') {
            ASSERT_EQ(::mkfifo((f.dir.path() / "CATALOG").c_str(), 0644), 0);
        }
        if (c.room >= 0) f.printer.room = static_cast<std::size_t>(c.room);
        f.keys(c.keys);
        const auto trail = f.run_until(Step::print_instructions, {Step::start_program});
        EXPECT_EQ(trail, (std::vector<Step>{Step::print_instructions, Step::printer_trouble_screen,
                                            Step::restart_program, Step::start_program}))
            << c.name;
        EXPECT_EQ(f.printer.printed, c.printed) << c.name;
        EXPECT_EQ(f.device.beeps(), 1) << c.name;
        EXPECT_EQ(f.device.keys_left(), 0u) << c.name;
        const char* lines[] = {"Something is preventing printout.  Either your printer is not",
                               "ready, or you have an incomplete or damaged copy of the program.",
                               "Please call our technical support line for help.", "", "Press ENTER to continue."};
        for (int r = 1; r <= 5; ++r) {
            std::string row = f.bytes(r);
            row.erase(row.find_last_not_of(' ') + 1);
            EXPECT_EQ(row, lines[r - 1]) << c.name << " row " << r;
        }
        EXPECT_FALSE(f.program.document.is_open()) << c.name;
        EXPECT_EQ(f.program.trap, shell::general_trap()) << c.name;
    }
}

// Each document is printed from the current directory when it is there and can
// be read, else from the installed copies; the trouble screen comes only when
// neither copy of a document can be read.
TEST(PrintInstructions, InstalledCopiesStandInForMissingOnes) {
    const struct {
        const char* name;
        const char* local_instruct;  // nullptr: none in the current directory
        bool local_catalog;
        bool installed;
        std::string printed;  // empty: the trouble screen
    } cases[] = {
        {"both local", "local\r\n", true, true, "local\r\nlocal catalog\r\n"},
        {"none local", nullptr, false, true, "installed\r\ninstalled catalog\r\n"},
        {"only INSTRUCT.DOC local", "local\r\n", false, true, "local\r\ninstalled catalog\r\n"},
        {"a local directory in its place", "", true, true, "installed\r\nlocal catalog\r\n"},
        {"none anywhere", nullptr, false, false, ""},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        const std::filesystem::path installed = f.dir.path() / "share";
        std::filesystem::create_directory(installed);
        if (c.installed) {
            f.dir.write("share/INSTRUCT.DOC", "installed\r\n");
            f.dir.write("share/CATALOG", "installed catalog\r\n");
        }
        f.program.installed_documents = installed.string();
        if (c.local_instruct == nullptr) {
        } else if (*c.local_instruct == '\0') {
            std::filesystem::create_directory(f.dir.path() / "INSTRUCT.DOC");
        } else {
            f.dir.write("INSTRUCT.DOC", c.local_instruct);
        }
        if (c.local_catalog) f.dir.write("CATALOG", "local catalog\r\n");
        f.keys({"P", "", "", "", "", "", "x"});
        f.run_until(Step::print_instructions, {Step::restart_program});
        EXPECT_EQ(f.printer.printed, c.printed) << c.name;
        EXPECT_EQ(f.device.beeps(), c.printed.empty() ? 1 : 0) << c.name;
    }
}

// A restart puts every piece of program-wide state back: the scheme, the
// names, the mode, the totals, the command count and the banner colour, so the
// title asks again and its first part is drawn in colour 1.
TEST(RestartProgram, ResetsAllProgramWideState) {
    ProgramFixture f;
    f.program.scheme = screen::colour_scheme;
    f.program.banner_colour = 7;
    f.program.report.ledger_name = "11-11";
    f.program.report.report_file_name = "BALANCE.REP";
    f.program.report.mode = engine::ReportMode::year_to_date;
    f.program.report.totals.add_to_total(10, 12.5);
    f.program.report.command_count = 9;
    f.keys({"Q"});  // the instruction prompt's Q
    int first_colour = -1;
    std::vector<Step> trail;
    f.device.on_key = [&] {
        if (first_colour < 0 && !trail.empty() && trail.back() == Step::title_screen)
            first_colour = f.program.console.cell(5, 26).fg;
    };
    f.program.step_observer = [&](Step step) {
        trail.push_back(step);
        if (step == Step::title_screen) {
            EXPECT_EQ(f.program.scheme, screen::default_scheme);
            EXPECT_EQ(f.program.banner_colour, 0);
            EXPECT_TRUE(f.program.report.ledger_name.empty());
            EXPECT_TRUE(f.program.report.report_file_name.empty());
            EXPECT_EQ(f.program.report.mode, engine::ReportMode::month);
            EXPECT_EQ(f.program.report.totals.at(10), 0);
            EXPECT_EQ(f.program.report.command_count, 0);
            f.keys({"m"});
        }
        if (step == Step::main_menu) throw shell_test::Reached();
    };
    try {
        shell::run_steps(f.program, Step::print_instructions);
    } catch (const shell_test::Reached&) {
    }
    EXPECT_EQ(trail, (std::vector<Step>{Step::print_instructions, Step::restart_program, Step::start_program,
                                        Step::title_screen, Step::main_menu}));
    EXPECT_EQ(first_colour, 1);
}

}  // namespace
