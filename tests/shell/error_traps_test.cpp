#include "shell/error_traps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "platform/printer_device.h"
#include "screen/key_text.h"
#include "shell/instructions.h"
#include "values/number_text.h"
#include "shell/report_dialog.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shell::Step;
using shell_test::ProgramFixture;

// The general error screen: three beeps before the screen is cleared, then row
// 1 empty, the error line on row 2, rows 3-4 and 6 the explanation, and
// "Press ENTER to continue." at (24, 29) until ENTER.
TEST(ErrorScreen, RowsAndBeeps) {
    ProgramFixture f;
    f.program.console.move_cursor(2, 1);
    f.program.console.write_text("the screen before");
    std::vector<std::string> row2_at_beep;
    f.device.on_beep = [&] { row2_at_beep.push_back(f.row(2).substr(0, 17)); };
    f.keys({"x", "y", screen::enter_key});
    shell::show_error_screen(f.program, 5, 120);
    ASSERT_EQ(row2_at_beep.size(), 5u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row2_at_beep[i], "the screen before");
    const char* expected[] = {
        "",
        "Error 5  has occurred in 120 . Perhaps the program isn't installed",
        "properly, or a disk error has happened, or you are missing a file,",
        "or your printer is not turned on.",
        "",
        "Please call technical support if you need assistance.",
    };
    for (int r = 1; r <= 6; ++r) {
        std::string row = f.row(r);
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, expected[r - 1]) << "row " << r;
    }
    EXPECT_EQ(f.row(24).substr(28, 24), "Press ENTER to continue.");
    EXPECT_EQ(f.device.keys_left(), 0u);
}

// A failure that names a file (the printer, a book) has the file and the
// system's reason on row 8, below the error text, which stays as it is; a long
// one is cut to three rows; one that names no file leaves the row empty.
TEST(ErrorScreen, NamesTheFileAndTheReasonOnARowOfItsOwn) {
    platform::FilePrinter printer("NO-DIR/x.prn", platform::FilePrinter::Mode::append);
    platform::Failure printer_failure(0, 0);
    try {
        printer.send("\x12", 551);
    } catch (const platform::Failure& failure) {
        printer_failure = failure;
    }
    platform::Failure long_name(platform::error::path_not_found, 551);
    long_name.operation = "open";
    long_name.file = std::string(300, 'd') + "/LPT1.PRN";
    long_name.system_error = ENOENT;
    const struct {
        platform::Failure failure;
        std::vector<std::string> rows;  // 8 and on
    } cases[] = {
        {printer_failure, {"cannot open NO-DIR/x.prn: No such file or directory", ""}},
        {long_name, {"cannot open " + std::string(68, 'd'), std::string(80, 'd'), std::string(77, 'd') + "...", ""}},
        {platform::Failure(platform::error::overflow, 540), {""}},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.keys({screen::enter_key});
        EXPECT_EQ(shell::recover(f.program, c.failure), Step::main_menu);
        EXPECT_TRUE(f.row(2).starts_with("Error" + values::format_number(c.failure.error_number) + " has occurred in" +
                                         values::format_number(c.failure.error_location) + ". Perhaps"))
            << f.row(2);
        EXPECT_EQ(f.row(6).substr(0, 53), "Please call technical support if you need assistance.");
        EXPECT_EQ(f.row(7), std::string(80, ' '));
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            std::string row = f.row(8 + static_cast<int>(i));
            row.erase(row.find_last_not_of(' ') + 1);
            EXPECT_EQ(row, c.rows[i]) << "row " << 8 + i;
        }
        EXPECT_EQ(f.row(24).substr(28, 24), "Press ENTER to continue.");
    }
}

// Each trap's handler does its part and names its resume step.
TEST(ErrorTraps, HandlersAndResumeSteps) {
    const struct {
        shell::ErrorTrap trap;
        std::vector<std::string> keys;
        Step resume;
        int beeps;
        bool message_on_row_20;
    } cases[] = {
        {shell::general_trap(), {screen::enter_key}, Step::main_menu, 3, false},
        {shell::ledger_name_trap(), {}, Step::ask_ledger_name, 1, true},
        {shell::report_name_trap(), {}, Step::ask_report_name, 1, true},
        {shell::instruction_trap(), {}, Step::printer_trouble_screen, 0, false},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.dir.write("CATALOG", "x\r\n");
        f.program.document.open("CATALOG", 1);
        f.keys(c.keys);
        shell::arm_trap(f.program, c.trap);
        EXPECT_EQ(shell::recover(f.program, platform::Failure(53, 610)), c.resume);
        EXPECT_EQ(f.device.beeps(), c.beeps);
        if (c.message_on_row_20) {
            EXPECT_EQ(f.bytes(20).substr(23, 32), shell::incorrect_file_name);
            EXPECT_FALSE(f.program.document.is_open());
        }
        if (c.resume == Step::printer_trouble_screen) {
            EXPECT_FALSE(f.program.document.is_open());
        }
        EXPECT_EQ(f.program.trap, c.trap);  // the failure itself re-arms nothing
    }
}

// What a print service said of its refusal stands under the general error
// screen's text (row 8) with the queue, as any failure's cause, and under the
// printer-trouble screen's (row 7), once; there a failure the service did not
// explain shows nothing more.
TEST(ErrorScreen, ThePrintServiceWords) {
    platform::Failure said(platform::error::device_fault, 559);
    said.operation = "print to";
    said.file = "cups:office";
    said.reason = "the queue office is stopped: Paper jam";
    said.reason_on_screen = true;
    platform::Failure unsaid(platform::error::device_fault, 552);
    unsaid.operation = "write";
    unsaid.file = "LPT1.PRN";
    unsaid.system_error = EIO;
    const struct {
        shell::ErrorTrap trap;
        Step resume;
        int row;
        const platform::Failure* failure;
        const char* expected;
    } cases[] = {
        {shell::general_trap(), Step::main_menu, 8, &said,
         "cannot print to cups:office: the queue office is stopped: Paper jam"},
        {shell::instruction_trap(), Step::printer_trouble_screen, 7, &said,
         "cannot print to cups:office: the queue office is stopped: Paper jam"},
        {shell::instruction_trap(), Step::printer_trouble_screen, 7, &unsaid, ""},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.keys({screen::enter_key});
        shell::arm_trap(f.program, c.trap);
        EXPECT_EQ(shell::recover(f.program, *c.failure), c.resume);
        if (c.resume == Step::printer_trouble_screen) shell::printer_trouble_screen(f.program);
        std::string row = f.row(c.row);
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, c.expected) << "row " << c.row;
        EXPECT_EQ(f.program.failure_said, "");  // shown once, then forgotten
    }
}

void failing_handler(shell::Program&, const platform::Failure&) { platform::fail(platform::error::device_io_error, 999); }

// A handler that fails in its turn: the general error screen reports that
// second failure, and the main menu follows.
TEST(ErrorTraps, FailingHandlerEndsOnTheGeneralErrorScreen) {
    ProgramFixture f;
    f.keys({screen::enter_key});
    shell::arm_trap(f.program, {failing_handler, Step::ask_ledger_name});
    EXPECT_EQ(shell::recover(f.program, platform::Failure(53, 610)), Step::main_menu);
    EXPECT_EQ(f.row(2).substr(0, 29), "Error 57  has occurred in 999");
    EXPECT_EQ(f.program.trap, shell::general_trap());
}

// A failure during a step goes to the armed trap, and the loop goes on at its
// resume step; an exception that is not a failure leaves the loop.
TEST(ErrorTraps, LoopCatchesOnlyFailures) {
    ProgramFixture f;
    f.program.report.ledger_name = "11-11";
    f.program.report.report_file_name = "GONE.REP";  // the run fails at its report file
    f.keys({screen::enter_key});
    std::vector<Step> trail;
    f.program.step_observer = [&](Step step) { trail.push_back(step); };
    EXPECT_THROW(shell::run_steps(f.program, Step::run_report), test_support::ScriptExhausted);
    EXPECT_EQ(trail, (std::vector<Step>{Step::run_report, Step::main_menu}));
    EXPECT_FALSE(f.printer.in_printout);
    EXPECT_EQ(f.printer.titles, (std::vector<std::string>{"GONE.REP 11-11"}));
    EXPECT_EQ(f.printer.abandoned, 1);  // the failed run's printout is never ended whole
    EXPECT_EQ(f.bytes(2).substr(26, 21), "QUORVEL REPORT SYSTEM");
}

// A report whose printer runs out of paper part way through its block ends
// on the error screen of the command whose bytes did not fit, also when a
// later command fails in another way; a failure of another kind shows its
// own error. Either way the printer has what it took before the error screen
// waits for ENTER, and nothing of the commands after the one that failed.
TEST(ErrorTraps, AReportEndsOnTheErrorOfTheCommandWhoseBytesDidNotFit) {
    const struct {
        const char* report;
        std::optional<std::size_t> room;  // none: the printer takes everything
        const char* error_line;
        std::string printed;
    } cases[] = {
        {"PTX,HEADING\r\nLF\r\nPTX,TAIL\r\n", 8, "Error 27  has occurred in 552", "HEADING\r"},
        {"PTX,HEADING\r\nLF\r\nPTX,TAIL\r\n", 3, "Error 27  has occurred in 551", "HEA"},
        {"PTX,HEADING\r\nLF\r\nAA,1,1001\r\nPTX,TAIL\r\n", 8, "Error 27  has occurred in 552", "HEADING\r"},
        {"PTX,HEADING\r\nLF\r\nAA,1,1001\r\nPTX,TAIL\r\n", std::nullopt, "Error 9  has occurred in 502",
         "HEADING\r\n"},
    };
    for (const auto& c : cases) {
        ProgramFixture f;
        f.dir.write("11-11.ACC", "");
        f.dir.write("A.REP", c.report);
        f.program.report.ledger_name = "11-11";
        f.program.report.report_file_name = "A.REP";
        f.printer.room = c.room;
        f.keys({screen::enter_key});
        std::string printed_at_the_wait, error_line;
        f.device.on_key = [&] {
            printed_at_the_wait = f.printer.printed;
            error_line = f.row(2).substr(0, std::strlen(c.error_line));
        };
        const auto trail = f.run_until(Step::run_report, {Step::main_menu});
        EXPECT_EQ(trail, (std::vector<Step>{Step::run_report, Step::main_menu})) << c.report;
        EXPECT_EQ(error_line, c.error_line) << c.report;
        EXPECT_EQ(printed_at_the_wait, c.printed) << c.report;
        EXPECT_EQ(f.printer.printed, c.printed) << c.report;
    }
}

// A failure that comes back after every ENTER (a printer that can never take
// a printout, a report run again and again) brings the error screen back each
// time; Ctrl-C there ends the program with its own status and every file
// closed. The error screen of a handler's own failure leaves too.
TEST(ErrorTraps, CtrlCLeavesTheErrorScreenLoop) {
    ProgramFixture f;
    f.printer.refusals = 1000;
    f.dir.write("11-11.ACC", "");
    f.dir.write("A.REP", "PTX,A\r\n");
    f.dir.write("CATALOG", "x\r\n");
    const std::vector<std::string> report = {"P", "1", "1", "1", "1", "A", screen::enter_key, "M"};
    f.keys(report);
    f.keys({screen::enter_key});
    f.keys(report);
    f.keys({screen::ctrl_c_key});
    std::vector<Step> trail;
    f.program.step_observer = [&](Step step) {
        trail.push_back(step);
        if (!f.program.document.is_open()) f.program.document.open("CATALOG", 1);
    };
    EXPECT_EQ(shell::run_steps(f.program, Step::main_menu), screen::left_with_ctrl_c);
    EXPECT_EQ(std::count(trail.begin(), trail.end(), Step::run_report), 2);
    EXPECT_EQ(trail.back(), Step::run_report);
    EXPECT_EQ(f.printer.attempts, 2);
    EXPECT_EQ(f.device.keys_left(), 0u);
    EXPECT_FALSE(f.program.document.is_open());
    EXPECT_EQ(f.row(24).substr(28, 24), "Press ENTER to continue.");

    ProgramFixture second;
    second.keys({"x", screen::ctrl_c_key});
    shell::arm_trap(second.program, {failing_handler, Step::ask_ledger_name});
    EXPECT_THROW(shell::recover(second.program, platform::Failure(53, 610)), screen::LeaveProgram);
    EXPECT_EQ(second.row(2).substr(0, 29), "Error 57  has occurred in 999");
}

// Memory that runs out in a step is a failure like any other: Out of memory
// (error 7) on the general error screen, then the main menu.
TEST(ErrorTraps, OutOfMemoryIsARunTimeFailure) {
    ProgramFixture f;
    f.keys({screen::enter_key});
    bool thrown = false;
    std::vector<std::string> row2_at_key;
    f.device.on_key = [&] {
        if (!std::exchange(thrown, true)) throw std::bad_alloc();
        row2_at_key.push_back(f.row(2).substr(0, 29));
    };
    std::vector<Step> trail;
    f.program.step_observer = [&](Step step) { trail.push_back(step); };
    EXPECT_THROW(shell::run_steps(f.program, Step::main_menu), test_support::ScriptExhausted);
    EXPECT_EQ(trail, (std::vector<Step>{Step::main_menu, Step::main_menu}));
    ASSERT_FALSE(row2_at_key.empty());
    EXPECT_EQ(row2_at_key[0], "Error 7  has occurred in 690 ");
    EXPECT_EQ(f.device.beeps(), 3);
}

}  // namespace
