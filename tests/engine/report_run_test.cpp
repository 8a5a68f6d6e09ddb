#include "engine/report_run.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/failure.h"
#include "screen/key_text.h"
#include "shell/report_screen.h"
#include "tests/engine/report_fixture.h"
#include "tests/support/virtual_device.h"

using namespace test_support;

namespace {

// A month of two accounts and one transaction of 25 from SALES to CASH.
class ReportRun : public ::testing::Test {
protected:
    TempDir dir;
    VirtualDevice device;
    screen::Console console{device};
    RecordingPrinter printer_device;
    engine::PrinterChannel printer{printer_device};
    RecordingSink sink;
    engine::ReportState state;

    void SetUp() override {
        write_ledger(dir, "11-11", {{1, "CASH", 'A', "100"}, {2, "SALES", 'I', "50"}},
                     {{"11-01-11", "1", "2", "25"}});
        state.ledger_name = "11-11";
        state.report_file_name = "TEST.REP";
    }

    // Runs the report on a screen of its own that traces into the sink; the
    // failure's error number, or 0 when it returned.
    int run(const std::string& report, std::optional<engine::ReportEnding>* ending = nullptr) {
        dir.write("TEST.REP", report);
        shell::ConsoleReportScreen report_screen{console, &sink};
        engine::ReportEnvironment environment{report_screen, printer, [] { return platform::DateTime{}; }};
        try {
            const engine::ReportOutcome o = engine::run_report(state, environment);
            if (ending != nullptr) *ending = o.ending;
            return 0;
        } catch (const platform::Failure& failure) {
            return failure.error_number;
        }
    }
};

// Each ending leaves its own printer bytes, open files and scratch file behind.
TEST_F(ReportRun, ThreeEndings) {
    const struct {
        const char* report;
        int failure;
        std::optional<engine::ReportEnding> outcome;
        std::string printed;
        bool scratch_kept;
        bool files_open;
    } cases[] = {
        {"PA,1,####\r\nLF", 0, engine::ReportEnding::end_of_file, "  25\r\n\f\r\n", false, false},
        {"PA,1,####\r\nXX", 0, engine::ReportEnding::command_error, "  25\f\r\n", true, false},
        {"PA,1,####\r\nAA,1,1001", platform::error::subscript_out_of_range, std::nullopt, "  25", true, true},
        {"PA,1,####\r\nAA,1", platform::error::input_past_end, std::nullopt, "  25", true, true},
    };
    for (const auto& c : cases) {
        engine::close_all_files(state);
        printer_device = RecordingPrinter{};
        device.add_keys({screen::enter_key});
        std::optional<engine::ReportEnding> outcome;
        EXPECT_EQ(run(c.report, &outcome), c.failure) << c.report;
        EXPECT_EQ(outcome, c.outcome) << c.report;
        EXPECT_EQ(printer_device.printed, c.printed) << c.report;
        EXPECT_EQ(dir.exists(engine::scratch_file_name), c.scratch_kept) << c.report;
        EXPECT_EQ(state.files.is_open() || state.report_file.is_open(), c.files_open) << c.report;
        if (c.scratch_kept) {
            EXPECT_EQ(dir.read(engine::scratch_file_name).size(), 10000u) << c.report;
        }
    }
}

// An empty report file: a cleared screen, a form feed only, the scratch file gone.
TEST_F(ReportRun, EmptyReportFile) {
    std::optional<engine::ReportEnding> outcome;
    EXPECT_EQ(run("", &outcome), 0);
    EXPECT_EQ(outcome, engine::ReportEnding::end_of_file);
    EXPECT_EQ(printer_device.printed, "\f\r\n");
    EXPECT_FALSE(dir.exists(engine::scratch_file_name));
    for (int row = 1; row <= screen::screen_rows; ++row) EXPECT_EQ(console.row_bytes(row), std::string(80, ' '));
    EXPECT_EQ(sink.out(), "");
}

// A missing transaction file is created empty and the month has no transactions.
TEST_F(ReportRun, MissingTransactionFile) {
    std::filesystem::remove(dir.path() / "11-11.TRN");
    EXPECT_EQ(run("PA,1,####"), 0);
    EXPECT_EQ(printer_device.printed, "   0\f\r\n");
    EXPECT_TRUE(dir.exists("11-11.TRN"));
    EXPECT_EQ(dir.read("11-11.TRN"), "");
}

// A second run starts from zero totals and fresh balances, and the ledger files
// are never written; the year-to-date mode changes only the balances.
TEST_F(ReportRun, RunsInARow) {
    const std::string acc = dir.read("11-11.ACC");
    const std::string trn = dir.read("11-11.TRN");
    const std::string report = "AA,1,7\r\nAA,2,7\r\nPTL,7,####.##\r\nLF";
    EXPECT_EQ(run(report), 0);
    EXPECT_EQ(run(report), 0);
    state.mode = engine::ReportMode::year_to_date;
    EXPECT_EQ(run(report), 0);
    EXPECT_EQ(printer_device.printed, "  50.00\r\n\f\r\n  50.00\r\n\f\r\n 200.00\r\n\f\r\n");
    EXPECT_EQ(dir.read("11-11.ACC"), acc);
    EXPECT_EQ(dir.read("11-11.TRN"), trn);
}

// The trace starts at the cleared screen (no progress lines) and ends with the
// report's screen, also when a failure ends the run.
TEST_F(ReportRun, TraceIsAttachedForTheRunOnly) {
    EXPECT_EQ(run("LF\r\nAA,1"), platform::error::input_past_end);
    EXPECT_EQ(sink.out(), "LF \nAA ");
    console.write_text("after the run");
    console.end_line();
    EXPECT_EQ(sink.out(), "LF \nAA ");
    engine::close_all_files(state);
    EXPECT_EQ(run("LF"), 0);
    EXPECT_EQ(sink.out(), "LF \nAA LF \n");
}

}  // namespace
