#include "shell/report_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "screen/field_editor.h"
#include "screen/key_text.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shell::Step;
using shell_test::ProgramFixture;
using test_support::function_key;

const std::string enter = screen::enter_key;

// ".REP" is added unless the text ends in exactly ".REP".
TEST(CompleteReportName, Rule) {
    const struct { const char* text; const char* expected; } cases[] = {
        {"BALANCE", "BALANCE.REP"},        {"ABC", "ABC.REP"},     {"BALANCE.REP", "BALANCE.REP"},
        {".REP", ".REP"},                  {"", ".REP"},           {"REP", "REP.REP"},
        {"BALANCE.TXT", "BALANCE.TXT.REP"}, {"X.rep", "X.rep.REP"}, {"ABCDEFGHIJKL", "ABCDEFGHIJKL.REP"},
        {"XREP", "XREP.REP"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::complete_report_name(c.text), c.expected) << c.text;
}

// The dialog's answers, its function keys and its name tests, from P to the
// report run or back to the menu. Files on disk are found without regard to
// case; a name with a path separator never is.
TEST(ReportDialog, Questions) {
    const std::string f1 = function_key(1), f2 = function_key(2), f3 = function_key(3), f4 = function_key(4),
                      f6 = function_key(6);
    const struct {
        const char* name;
        std::vector<std::string> keys;
        std::vector<Step> trail;
        int beeps;
    } cases[] = {
        {"typical request",
         {"1", "1", "1", "1", "BALANCE", enter, "m"},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::ask_report_mode, Step::run_report},
         0},
        {"F1 in question 1", {f1}, {Step::report_dialog, Step::ask_ledger_name, Step::main_menu}, 0},
        {"F2, F3, F6 and an empty field only beep in question 1",
         {f2, f3, f6, enter, f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_ledger_name, Step::ask_ledger_name,
          Step::ask_ledger_name, Step::ask_ledger_name, Step::main_menu},
         4},
        {"missing account file",
         {"1", "2", "8", "9", f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_ledger_name, Step::main_menu},
         1},
        {"ledger name with a path separator",
         {"1", "1", "/", "1", f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_ledger_name, Step::main_menu},
         1},
        {"F1 in question 2",
         {"1", "1", "1", "1", f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::main_menu},
         0},
        {"F2 in question 2 goes back to question 1",
         {"1", "1", "1", "1", f2, f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::ask_ledger_name, Step::main_menu},
         0},
        {"F4 and an empty field beep in question 2",
         {"1", "1", "1", "1", f4, enter, f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::ask_report_name,
          Step::ask_report_name, Step::main_menu},
         2},
        {"missing report file",
         {"1", "1", "1", "1", "N", "O", "P", "E", enter, f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::ask_report_name, Step::main_menu},
         1},
        // Neither test waits on what is not a regular file: a FIFO that no
        // one writes or a device is an incorrect name at once.
        {"account file that is a FIFO",
         {"2", "2", "2", "2", f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_ledger_name, Step::main_menu},
         1},
        {"report file that is a FIFO",
         {"1", "1", "1", "1", "F", "I", "F", "O", enter, f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::ask_report_name, Step::main_menu},
         1},
        {"report file that is a device",
         {"1", "1", "1", "1", "Z", "E", "R", "O", enter, f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::ask_report_name, Step::main_menu},
         1},
        {"report in a subdirectory is not a bare name",
         {"1", "1", "1", "1", "S", "U", "B", "/", "B", "A", "L", "A", "N", "C", "E", enter, f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::ask_report_name, Step::main_menu},
         1},
        {"typed .rep arrives folded and stays",
         {"1", "1", "1", "1", "b", "a", "l", "a", "n", "c", "e", ".", "r", "e", "p", enter, f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::ask_report_mode, Step::main_menu},
         0},
        {"F2 in question 3 goes back to question 2, a wrong mode beeps",
         {"1", "1", "1", "1", "BALANCE", enter, f2, "BALANCE", enter, "x", f3, "y"},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::ask_report_mode,
          Step::ask_report_name, Step::ask_report_mode, Step::ask_report_mode, Step::ask_report_mode,
          Step::run_report},
         2},
        {"F1 in question 3",
         {"1", "1", "1", "1", "BALANCE", enter, f1},
         {Step::report_dialog, Step::ask_ledger_name, Step::ask_report_name, Step::ask_report_mode, Step::main_menu},
         0},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.dir.write("11-11.acc", "");  // lower case on disk, as a copy from elsewhere may be
        f.dir.write("Balance.Rep", "");
        std::filesystem::create_directory(f.dir.path() / "SUB");
        f.dir.write("SUB/BALANCE.REP", "");
        std::filesystem::create_directory(f.dir.path() / "11-");
        f.dir.write("11-/1.ACC", "");
        ASSERT_EQ(::mkfifo((f.dir.path() / "22-22.ACC").c_str(), 0644), 0);
        ASSERT_EQ(::mkfifo((f.dir.path() / "FIFO.REP").c_str(), 0644), 0);
        std::filesystem::create_symlink("/dev/zero", f.dir.path() / "ZERO.REP");
        std::vector<std::string> keys;
        for (const std::string& k : c.keys) {
            if (k.size() > 1 && k[0] != '\0')
                for (char ch : k) keys.emplace_back(1, ch);  // a word typed key by key
            else
                keys.push_back(k);
        }
        f.keys(keys);
        f.program.scheme = screen::colour_scheme;
        EXPECT_EQ(f.run_until(Step::report_dialog, {Step::main_menu, Step::run_report}), c.trail) << c.name;
        EXPECT_EQ(f.device.beeps(), c.beeps) << c.name;
        EXPECT_EQ(f.device.keys_left(), 0u) << c.name;
        if (c.trail.back() == Step::run_report) {
            EXPECT_EQ(f.program.report.ledger_name, "11-11") << c.name;
            EXPECT_EQ(f.program.report.report_file_name, "BALANCE.REP") << c.name;
            EXPECT_EQ(f.program.trap, shell::general_trap()) << c.name;
        }
    }
}

std::string trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

// The first screen and question 1; a missing account file beeps, leaves the
// message on row 20 and asks again with an empty field.
TEST(ReportDialog, FirstScreenAndLedgerMessage) {
    ProgramFixture f;
    f.program.scheme = screen::colour_scheme;
    f.keys({"1", "2", "3", "4", function_key(1)});
    std::vector<std::string> screen_at_key;
    int reads = 0;
    f.device.on_key = [&] {
        if (++reads == 5)
            for (int r = 1; r <= 25; ++r) screen_at_key.push_back(f.bytes(r));
    };
    f.run_until(Step::report_dialog, {Step::main_menu});
    ASSERT_EQ(screen_at_key.size(), 25u);
    EXPECT_EQ(screen_at_key[1].substr(28, 22), "QUORVEL REPORT PRINTER");
    EXPECT_EQ(trimmed(screen_at_key[4]),
              std::string(15, ' ') + "Enter ledger file name (MM-YY ie 03-89): " + "\xB0\xB0-\xB0\xB0");
    EXPECT_EQ(trimmed(screen_at_key[19]), std::string(23, ' ') + std::string(shell::incorrect_file_name));
    EXPECT_EQ(screen_at_key[22].substr(14, 51), shell::sample_ledger_line);
    EXPECT_EQ(trimmed(screen_at_key[24]), std::string(screen::key_legend));
    EXPECT_EQ(f.device.beeps(), 1);
}

// Question 2 lists the *.REP files of the directory, whatever their case, and
// asks on the row two empty lines below the listing; question 3 stands on row
// 9 of the same screen.
TEST(ReportDialog, ListingAndQuestionRows) {
    const struct {
        std::vector<std::string> files;
        std::vector<std::string> listing;
        int question_row;
    } cases[] = {
        {{"BALANCE.REP", "income.rep", "NOTES.TXT", "REP"}, {"BALANCE.REP    income.rep"}, 4},
        {{}, {"No report files (*.REP) in this directory."}, 4},
        {{"A.REP", "B.REP", "C.REP", "D.REP", "E.REP", "F.REP", "ZZ_VERY_LONG_REPORT_NAME.REP"},
         {"A.REP          B.REP          C.REP          D.REP          E.REP",
          "F.REP          ZZ_VERY_LONG_REPORT_NAME.REP"},
         5},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.dir.write("11-11.ACC", "");
        for (const std::string& name : c.files) f.dir.write(name, "");
        std::filesystem::create_directory(f.dir.path() / "DIR.REP");  // a directory is no report file
        std::vector<std::string> keys = {"1", "1", "1", "1"};
        if (!c.files.empty()) {
            for (char ch : std::string(c.files[0].substr(0, c.files[0].find('.')))) keys.emplace_back(1, ch);
            keys.push_back(enter);
        }
        keys.push_back(function_key(1));
        f.keys(keys);
        std::vector<std::string> screen_at_last_key;
        f.device.on_key = [&] {
            if (f.device.keys_left() == 1) {
                screen_at_last_key.clear();
                for (int r = 1; r <= 25; ++r) screen_at_last_key.push_back(f.bytes(r));
            }
        };
        f.run_until(Step::report_dialog, {Step::main_menu});
        ASSERT_EQ(screen_at_last_key.size(), 25u);
        for (std::size_t i = 0; i < c.listing.size(); ++i) EXPECT_EQ(trimmed(screen_at_last_key[i]), c.listing[i]);
        const std::string prompt_row = screen_at_last_key[c.question_row - 1];
        EXPECT_EQ(prompt_row.substr(27, 19), "Enter report name: ");
        EXPECT_EQ(trimmed(screen_at_last_key[c.question_row - 2]), "");
        EXPECT_EQ(trimmed(screen_at_last_key[c.question_row - 3]), "");
        if (!c.files.empty()) {
            EXPECT_EQ(prompt_row.substr(46, 12).substr(0, c.files[0].find('.')),
                      c.files[0].substr(0, c.files[0].find('.')));
            EXPECT_EQ(screen_at_last_key[8].substr(26, 28), "Month or Year to date (M/Y)?");
        }
    }
}

}  // namespace

namespace {

// The run reached from the dialog ends at the main menu in each of its three
// ways: the end of the file (form feed, scratch file deleted), a command error
// (ENTER, scratch file kept) and a run-time failure (the general error screen,
// ENTER, scratch file kept, no form feed).
TEST(ReportDialog, RunEndsAtTheMainMenu) {
    const struct {
        const char* name;
        const char* report;
        std::vector<std::string> keys_after_mode;
        bool scratch_kept;
        std::string printed;
        int beeps;
    } cases[] = {
        {"end of file", "PTX,Hello\r\nLF\r\n", {}, false, "Hello\r\n\f\r\n", 0},
        {"command error", "PTX,Hello\r\nXX\r\n", {enter}, true, "Hello\f\r\n", 1},
        {"total above 1000", "PTX,Hello\r\nAA,1,1001\r\n", {enter}, true, "Hello", 3},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.dir.copy_sample("11-11.ACC");
        f.dir.copy_sample("11-11.TRN");
        f.dir.write("TEST.REP", c.report);
        std::vector<std::string> keys = {"1", "1", "1", "1", "T", "E", "S", "T", enter, "M"};
        keys.insert(keys.end(), c.keys_after_mode.begin(), c.keys_after_mode.end());
        f.keys(keys);
        const auto trail = f.run_until(Step::report_dialog, {Step::main_menu});
        EXPECT_EQ(trail.back(), Step::main_menu) << c.name;
        EXPECT_EQ(trail[trail.size() - 2], Step::run_report) << c.name;
        EXPECT_EQ(f.printer.printed, c.printed) << c.name;
        EXPECT_EQ(f.dir.exists("LEDGTEMP.DAT"), c.scratch_kept) << c.name;
        EXPECT_EQ(f.device.beeps(), c.beeps) << c.name;
        EXPECT_EQ(f.device.keys_left(), 0u) << c.name;
    }
}

// A last record cut short is named below the progress lines before the
// balances are computed, and the run waits for ENTER (any other key beeps);
// the record is read with spaces in place of what it lacks.
TEST(ReportDialog, ALastRecordCutShortIsShownBeforeTheRun) {
    ProgramFixture f;
    f.dir.copy_sample("11-11.ACC");
    f.dir.write("11-11.TRN", std::string(53, ' ') + "11/30/11    3    2   20.83");  // an empty slot, then 26 bytes
    f.dir.write("TEST.REP", "PA,3,###,###.##\r\nLF\r\n");
    f.keys({"1", "1", "1", "1", "T", "E", "S", "T", enter, "M", "x", enter});
    std::string row_16, row_24, row_12;
    f.device.on_beep = [&] {
        row_16 = f.program.console.row_text(16);
        row_24 = f.program.console.row_text(24);
        row_12 = f.program.console.row_text(12);
    };
    const auto trail = f.run_until(Step::report_dialog, {Step::main_menu});
    EXPECT_EQ(trail.back(), Step::main_menu);
    EXPECT_EQ(row_16.substr(9, 62), "11-11.TRN record 2 lacks 27 of its 53 bytes: read with spaces ");
    EXPECT_EQ(row_24.substr(28, 24), "Press ENTER to continue.");
    EXPECT_EQ(row_12.find("TRANS:"), std::string::npos) << "the balances were computed before ENTER";
    EXPECT_EQ(f.printer.printed, "     20.83\r\n\f\r\n");
    EXPECT_EQ(f.device.beeps(), 1);
}

}  // namespace
