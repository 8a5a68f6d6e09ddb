#include "engine/report_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "screen/key_prompts.h"
#include "screen/key_text.h"
#include "shell/report_screen.h"
#include "tests/engine/report_fixture.h"
#include "tests/support/virtual_device.h"

using namespace test_support;

namespace {

const std::string error_rows =
    "COMMAND LINE ERROR OCCURS IN LINE #";
const std::string check_row = "Please check your report command file for errors.\n";
const std::string cash = "CASH                     ";  // all 25 characters

// What one report file did: its outcome or failure, its trace and its printout.
struct ReportResult {
    std::optional<engine::ReportEnding> outcome;
    int failure = 0;  // error number of a run-time failure
    std::string trace;
    std::string printed;
    double command_count = 0;
    int beeps = 0;
    std::size_t keys_left = 0;
    bool files_open = false;
    std::vector<std::string> screen_rows;  // rows 1-25 as text, at the end
    engine::CommandError command_error;
    std::vector<std::string> messages;  // of the command error report
    std::vector<engine::UnmappedCharacter> unmapped;
};

// Month 11-11 with three balances in the scratch file: account 1 CASH 1222,
// 5 SALES 1234.5, 20 REFUNDS -12.5; every other account 0.
class ReportCommands : public ::testing::Test {
protected:
    TempDir dir;
    engine::ReportMode mode = engine::ReportMode::month;
    bool show_errors = true;  // show a command error report as the program does

    void SetUp() override {
        write_ledger(dir, "11-11", {{1, "CASH", 'A', ""}, {5, "SALES", 'I', ""}, {20, "REFUNDS", 'I', ""}}, {});
        std::string scratch(1000 * 10, ' ');
        scratch.replace(0, 10, " 1222     ");
        scratch.replace(40, 10, " 1234.5   ");
        scratch.replace(190, 10, "-12.5     ");
        dir.write(engine::scratch_file_name, scratch);
    }

    ReportResult run_report_file(const std::string& report, std::vector<std::string> keys = {screen::enter_key}) {
        dir.write("TEST.REP", report);
        VirtualDevice device{std::move(keys)};
        screen::Console console{device};
        shell::ConsoleReportScreen report_screen{console};
        RecordingPrinter printer_device;
        engine::PrinterChannel printer{printer_device};
        RecordingSink sink;
        engine::ReportEnvironment environment{report_screen, printer, [] { return platform::DateTime{1991, 3, 7, 14, 5, 9}; }};
        ReportResult result;
        environment.unmapped_character = [&](const engine::UnmappedCharacter& u) { result.unmapped.push_back(u); };
        console.set_transcript(&sink);
        engine::ReportState state;
        state.ledger_name = "11-11";
        state.mode = mode;
        engine::open_ledger_files(state.files, state.ledger_name);
        state.report_file.open("TEST.REP", 0);
        printer.begin_printout("");
        try {
            const engine::ReportOutcome outcome = engine::interpret_report(state, environment);
            printer.flush();  // as the run's form feed and end of the printout would
            result.outcome = outcome.ending;
            result.command_error = outcome.error;
            result.messages = outcome.messages;
            // As the program shows it: the messages end the trace, the prompt follows.
            if (outcome.ending == engine::ReportEnding::command_error && show_errors) {
                shell::show_command_error(console, outcome);
                console.set_transcript(nullptr);
                screen::wait_for_enter(console);
            }
        } catch (const platform::Failure& failure) {
            result.failure = failure.error_number;
        }
        result.trace = sink.out();
        result.printed = printer_device.printed;
        result.command_count = state.command_count;
        result.beeps = device.beeps();
        result.keys_left = device.keys_left();
        for (int row = 1; row <= screen::screen_rows; ++row) result.screen_rows.push_back(console.row_text(row));
        result.files_open = state.files.is_open() || state.report_file.is_open();
        engine::close_all_files(state);
        return result;
    }
};

std::string error_report(int count) {
    return error_rows + " " + std::to_string(count) + " \n" + check_row;
}

// Every command traces its item and its arguments as read, and prints what it says.
TEST_F(ReportCommands, CommandsTraceAndPrint) {
    const std::string equals(79, '=');
    const struct {
        const char* report;
        std::string trace;
        std::string printed;
    } cases[] = {
        {"AA,5,10", "AA  5   10 \n", ""},
        {"AA,5,10\r\nPTL,10,####.##", "AA  5   10 \nPTL  10  ####.##\n", "1234.50"},
        {"PA,12,###,###.##", "PA  12  ###,###.##\n", "      0.00"},
        {"PA,20,###,###.##", "PA  20  ###,###.##\n", "    -12.50"},
        {"PA,5,Sales: ###,###.## net", "PA  5  Sales: ###,###.## net\n", "Sales:   1,234.50 net"},
        {"PD\r\nLF\r\n", "PD LF \n", "03-07-1991\r\n"},
        {"PTM\r\n", "PTM ", "14:05:09"},
        {"FF", "FF " + equals + "\n", "\f\r\n"},
        {"CON\r\nNOR\r\n", "CON \nNOR \n", "\x0f\x12"},
        {"CONDENSED\r\nNORMAL\r\n", "CONDENSED \nNORMAL \n", "\x0f\x12"},
        {"PH,1\r\nPS,3\r\nPH,5", "PH  1  " + cash + "\nPS  3 \nPH  5  SALES" + std::string(20, ' ') + "\n",
         cash + "   SALES" + std::string(20, ' ')},
        {"PTX,Balance sheet, November", "PTX Balance sheet, November\n", "Balance sheet, November"},
        {"PTX,   indented", "PTX    indented\n", "   indented"},
        {"PTX\r\nHello, world\r\n", "PTX Hello, world\n", "Hello, world"},
        {"PA,5\r\n##,###.##\r\n", "PA  5  ##,###.##\n", " 1,234.50"},
        {"AA,5\r\n10\r\nPTL,10,####.##", "AA  5   10 \nPTL  10  ####.##\n", "1234.50"},
        {"REM,any words, with commas\r\nLF", "REM \nLF \n", "\r\n"},
        // A text or remark after a comma that ends its line is what is left of
        // that line: the next line is the next command.
        {"PTX,\r\nLF", "PTX \nLF \n", "\r\n"},
        {"PTX,   \r\nLF", "PTX    \nLF \n", "   \r\n"},
        {"PTX,", "PTX \n", ""},
        {"REM,\r\nLF", "REM \nLF \n", "\r\n"},
        {"LF\r\nREM,", "LF \nREM \n", "\r\n"},
        {"PTX,Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale", "PTX Soci\x82t\x82 G\x82n\x82rale\n",
         "Soci\x82t\x82 G\x82n\x82rale"},
        // PL and PM print the ledger's name and the mode; like PD they leave the row open.
        {"PL\r\nPTX,, \r\nPM\r\nLF", "PL PTX , \nPM LF \n", "11-11, MONTH\r\n"},
        {"PLEDGER\r\nPMODE", "PLEDGER PMODE ", "11-11MONTH"},
        {"REMARK any words\r\nthis whole line is the comment, too\r\nLF", "REMARK any words \nLF \n", "\r\n"},
        {"LF,,LF", "LF \n \nLF \n", "\r\n\r\n"},
        {"PS,0\r\nPS,2.6\r\nPS,2.5\r\nPS,0.4", "PS  0 \nPS  2.6 \nPS  2.5 \nPS  .4 \n", "      "},
        {"PS,255", "PS  255 \n", std::string(255, ' ')},
        {"AA,5,1000\r\nPTL,1000,#####.##", "AA  5   1000 \nPTL  1000  #####.##\n", " 1234.50"},
        {"AA,5,1000.4\r\nPTL,1000,#####.##", "AA  5   1000.4 \nPTL  1000  #####.##\n", " 1234.50"},
        {"PA,1.2,#####", "PA  1.2  #####\n", " 1222"},
        {"AA,5,1\r\nATL,1,1\r\nSTL,1,2\r\nSA,20,2\r\nPTL,1,#####.##\r\nPTL,2,#####.##",
         "AA  5   1 \nATL  1   1 \nSTL  1   2 \nSA  20   2 \nPTL  1  #####.##\nPTL  2  #####.##\n",
         " 2469.00-2456.50"},
        {"AA,1,3\r\nSTL,3,3\r\nPTL,3,##.##", "AA  1   3 \nSTL  3   3 \nPTL  3  ##.##\n", " 0.00"},
        // Beyond the last record: a balance of 0 and a name of 25 spaces.
        {"PH,2000\r\nPA,5000,###.##", "PH  2000  " + std::string(25, ' ') + "\nPA  5000  ###.##\n",
         std::string(25, ' ') + "  0.00"},
    };
    for (const auto& c : cases) {
        const ReportResult r = run_report_file(c.report);
        EXPECT_EQ(r.outcome, engine::ReportEnding::end_of_file) << c.report;
        EXPECT_EQ(r.failure, 0) << c.report;
        EXPECT_EQ(r.trace, c.trace) << c.report;
        EXPECT_EQ(r.printed, c.printed) << c.report;
        EXPECT_EQ(r.beeps, 0) << c.report;
    }
}

// A command error shows the count of command items read, closes every file and
// sends a form feed after whatever was printed before it.
TEST_F(ReportCommands, CommandErrors) {
    const struct {
        const char* report;
        std::string trace;  // up to the error report
        int count;
        std::string printed;  // before the form feed
    } cases[] = {
        {"PH,1\r\nLF\r\nAA,5,10\r\nXX\r\n", "PH  1  " + cash + "\nLF \nAA  5   10 \nXX ", 4, cash + "\r\n"},
        {"AA,5,10,3\r\n", "AA  5   10 \n3 ", 2, ""},
        {"lf", "lf ", 1, ""},
        {"aa,5,10", "aa ", 1, ""},
        {"PA,5,TOTAL", "PA  5  TOTAL\n", 1, ""},
        {"PTL,5,  TOTAL", "PTL  5    TOTAL\n", 1, ""},
        {"PH,0", "PH ", 1, ""},
        {"PH,0.6", "PH ", 1, ""},
        {"AA,0,5", "AA  0   5 \n", 1, ""},
        {"SA,5,0", "SA  5   0 \n", 1, ""},
        {"ATL,3,0", "ATL  3   0 \n", 1, ""},
        {"STL,0.6,2", "STL  .6   2 \n", 1, ""},
        {"PA,0.6,###", "PA  .6  ###\n", 1, ""},
        {"PTL,-1,###", "PTL -1  ###\n", 1, ""},
        // A number that is not wholly a number reads as 0 and meets the test.
        {"AA,5X,10", "AA  0   10 \n", 1, ""},
        {"AA,5,,10", "AA  5   0 \n", 1, ""},
        {"LF\r\nPTX,total\r\nNO\r\n", "LF \nPTX total\nNO ", 3, "\r\ntotal"},
        {"pl", "pl ", 1, ""},
        {"PA,5,\r\n###", "PA  5  \n", 1, ""},
    };
    for (const auto& c : cases) {
        const ReportResult r = run_report_file(c.report);
        EXPECT_EQ(r.outcome, engine::ReportEnding::command_error) << c.report;
        EXPECT_EQ(r.trace, c.trace + error_report(c.count)) << c.report;
        EXPECT_EQ(r.printed, c.printed + "\f\r\n") << c.report;
        EXPECT_EQ(r.command_count, 0) << c.report;
        EXPECT_EQ(r.beeps, 1) << c.report;
        EXPECT_FALSE(r.files_open) << c.report;
    }
}

// ReportResult-time failures leave the interpreter: no error report, no form feed, files open.
TEST_F(ReportCommands, RunTimeFailures) {
    const struct {
        const char* report;
        int error;
        std::string trace;
        std::string printed;
    } cases[] = {
        {"LF\r\nAA,5", platform::error::input_past_end, "LF \nAA ", "\r\n"},
        {"PA,5", platform::error::input_past_end, "PA ", ""},
        {"PTX", platform::error::input_past_end, "PTX ", ""},
        {"PTX\r\n", platform::error::input_past_end, "PTX ", ""},
        {"REM any words\r\n", platform::error::input_past_end, "REM any words ", ""},
        {"AA,5,1001", platform::error::subscript_out_of_range, "AA  5   1001 \n", ""},
        {"ATL,1000.6,1", platform::error::subscript_out_of_range, "ATL  1000.6   1 \n", ""},
        {"PTL,1001,###", platform::error::subscript_out_of_range, "PTL  1001  ###\n", ""},
        {"PS,-0.5", platform::error::illegal_function_call, "PS -.5 \n", ""},
        {"PS,-1", platform::error::illegal_function_call, "PS -1 \n", ""},
        {"PS,256", platform::error::illegal_function_call, "PS  256 \n", ""},
        {"PH,3000000000", platform::error::bad_record_number, "PH ", ""},
    };
    for (const auto& c : cases) {
        const ReportResult r = run_report_file(c.report, {});
        EXPECT_FALSE(r.outcome.has_value()) << c.report;
        EXPECT_EQ(r.failure, c.error) << c.report;
        EXPECT_EQ(r.trace, c.trace) << c.report;
        EXPECT_EQ(r.printed, c.printed) << c.report;
        EXPECT_EQ(r.beeps, 0) << c.report;
        EXPECT_TRUE(r.files_open) << c.report;
    }
}

// Item reading forgives spaces, line-end conventions, trailing commas, the DOS
// end-of-file mark and a last line without a line end.
TEST_F(ReportCommands, ItemReadingRules) {
    const struct {
        const char* report;
        std::string trace;
        double count;
    } cases[] = {
        {" AA , 5 , 10 ", "AA  5   10 \n", 1},
        {"\tLF\t", "LF \n", 1},
        {"LF\rLF\nLF\r\nLF", "LF \nLF \nLF \nLF \n", 4},
        {"LF,\r\nLF,  \r\nLF,", "LF \nLF \nLF \n", 3},
        {"AA,5,\r\n10\r\n", "AA  5   10 \n", 1},
        {"LF\r\n\r\nLF\r\n", "LF \n \nLF \n", 3},
        {"LF\r\n   \r\nLF\r\n", "LF \n \nLF \n", 3},
        {"LF\r\n\x1a", "LF \n", 1},
        {"LF\r\n\x1aXX\r\nmore junk", "LF \n", 1},
        {"", "", 0},
        {"\x1a", "", 0},
    };
    for (const auto& c : cases) {
        const ReportResult r = run_report_file(c.report);
        EXPECT_EQ(r.outcome, engine::ReportEnding::end_of_file) << c.report;
        EXPECT_EQ(r.trace, c.trace) << c.report;
        EXPECT_EQ(r.command_count, c.count) << c.report;
    }
}

// A command error also tells the line of its command item, the item and the
// fault, for a message beside the screen's.
TEST_F(ReportCommands, CommandErrorDetails) {
    using engine::CommandFault;
    const std::string nines(300, '9');
    const struct {
        std::string report;
        engine::CommandError error;
        const char* text;
    } cases[] = {
        {"LF\r\n\r\nREM,x\r\nXX\r\n", {4, "XX", CommandFault::no_command}, "XX is no command"},
        {"AA,5\r\n0\r\n", {1, "AA", CommandFault::number_below_one}, "AA: a number below 1"},
        {"LF\nPHONE,0", {2, "PHONE", CommandFault::number_below_one}, "PHONE: a number below 1"},
        {"LF,\r\nPA,5,TOTAL", {2, "PA", CommandFault::format_without_digit}, "PA: a format without #"},
        {"LF\r\nAA," + nines + ",1", {2, "AA", CommandFault::item_too_long},
         "an item or format longer than 255 characters"},
        {"PS," + nines, {1, "PS", CommandFault::item_too_long}, "an item or format longer than 255 characters"},
        {"PH," + nines, {1, "PH", CommandFault::item_too_long}, "an item or format longer than 255 characters"},
        {"PTL,1," + std::string(300, '#'), {1, "PTL", CommandFault::item_too_long},
         "an item or format longer than 255 characters"},
        {"REMARK " + nines, {1, "REMARK " + std::string(248, '9'), CommandFault::item_too_long},
         "an item or format longer than 255 characters"},
    };
    for (const auto& c : cases) {
        const ReportResult r = run_report_file(c.report);
        EXPECT_EQ(r.outcome, engine::ReportEnding::command_error) << c.report;
        EXPECT_EQ(r.command_error, c.error) << c.report;
        EXPECT_EQ(engine::command_error_text(r.command_error), c.text) << c.report;
    }
}

// PM follows the mode of the run.
TEST_F(ReportCommands, ModeOfTheRun) {
    mode = engine::ReportMode::year_to_date;
    const ReportResult r = run_report_file("PM\r\nLF");
    EXPECT_EQ(r.trace, "PM LF \n");
    EXPECT_EQ(r.printed, "YEAR TO DATE\r\n");
}

// A text of megabytes prints whole and is traced whole; a character of a
// UTF-8 report with no code page 437 byte prints as "?" and is told with its line.
TEST_F(ReportCommands, LongTextsAndUnmappedCharacters) {
    const std::string text(3 << 20, 'x');
    ReportResult r = run_report_file("PTX," + text + "\r\nLF");
    EXPECT_EQ(r.outcome, engine::ReportEnding::end_of_file);
    EXPECT_TRUE(r.printed == text + "\r\n");
    EXPECT_TRUE(r.trace == "PTX " + text + "\nLF \n");

    r = run_report_file("LF\r\nPTX,5 \xe2\x82\xac et 6 \xc2\xa3\r\nREM,\xe2\x84\xa2\r\n");
    EXPECT_EQ(r.printed, "\r\n5 ? et 6 \x9c");
    const std::vector<engine::UnmappedCharacter> expected{{2, 0x20AC}, {3, 0x2122}};
    EXPECT_EQ(r.unmapped, expected);
}

// On the screen the error message continues the row of an unrecognised item;
// the prompt waits for ENTER, beeping at every other key.
TEST_F(ReportCommands, ErrorReportOnTheScreen) {
    const ReportResult r = run_report_file("PH,1\r\nLF\r\nAA,5,10\r\nXX\r\n", keys("x", "y", screen::enter_key));
    EXPECT_EQ(r.outcome, engine::ReportEnding::command_error);
    EXPECT_EQ(r.screen_rows[3].substr(0, 41), "XX COMMAND LINE ERROR OCCURS IN LINE # 4 ");
    EXPECT_EQ(r.screen_rows[4].substr(0, 49), "Please check your report command file for errors.");
    EXPECT_EQ(r.screen_rows[23].substr(28, 24), "Press ENTER to continue.");
    EXPECT_EQ(r.beeps, 3);
    EXPECT_EQ(r.keys_left, 0u);
}

// The engine only makes the report: it neither beeps nor writes the messages
// nor reads a key; the outcome holds them, with the files closed and the form
// feed sent.
TEST_F(ReportCommands, ErrorReportIsReturnedNotShown) {
    show_errors = false;
    const ReportResult r = run_report_file("LF\r\nAA,5,10\r\nXX\r\n");
    EXPECT_EQ(r.outcome, engine::ReportEnding::command_error);
    EXPECT_EQ(r.command_error, (engine::CommandError{3, "XX", engine::CommandFault::no_command}));
    const std::vector<std::string> messages{"COMMAND LINE ERROR OCCURS IN LINE # 3 ",
                                            "Please check your report command file for errors."};
    EXPECT_EQ(r.messages, messages);
    EXPECT_EQ(r.trace, "LF \nAA  5   10 \nXX ");
    EXPECT_EQ(r.screen_rows[2], "XX" + std::string(78, ' '));
    EXPECT_EQ(r.printed, "\r\n\f\r\n");
    EXPECT_EQ(r.beeps, 0);
    EXPECT_EQ(r.keys_left, 1u);
    EXPECT_EQ(r.command_count, 0);
    EXPECT_FALSE(r.files_open);
}

// The 79 "=" of FF wrap onto the next screen row after "FF ".
TEST_F(ReportCommands, FormFeedTraceWrapsOnTheScreen) {
    const ReportResult r = run_report_file("FF\r\nLF");
    EXPECT_EQ(r.outcome, engine::ReportEnding::end_of_file);
    EXPECT_EQ(r.screen_rows[0], "FF " + std::string(77, '='));
    EXPECT_EQ(r.screen_rows[1], "==" + std::string(78, ' '));
    EXPECT_EQ(r.screen_rows[2].substr(0, 3), "LF ");
}

}  // namespace
