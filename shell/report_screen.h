#pragma once
// A report's screen is the console: what the engine writes while a report runs
// goes into the console model, and a command error report that the engine hands
// back is drawn there by the program, which then waits for ENTER, or not (the
// batch mode).

#include <string_view>

#include "engine/report_run.h"
#include "engine/report_screen.h"
#include "screen/console.h"

namespace shell {

// With a trace sink, what the report writes from trace_begins on is copied to
// it as well (the batch mode's trace), until this is destroyed.
class ConsoleReportScreen final : public engine::ReportScreen {
public:
    explicit ConsoleReportScreen(screen::Console& console, screen::TextSink* trace = nullptr)
        : console_(console), trace_(trace) {}
    ~ConsoleReportScreen() override;
    ConsoleReportScreen(const ConsoleReportScreen&) = delete;
    ConsoleReportScreen& operator=(const ConsoleReportScreen&) = delete;

    void clear_screen() override { console_.clear_screen(); }
    void move_cursor(int row, int column) override { console_.move_cursor(row, column); }
    void write_text(std::string_view cp437) override { console_.write_text(cp437); }
    void end_line() override { console_.end_line(); }
    void centre_text(int row, std::string_view cp437) override { console_.centre_text(row, cp437); }
    void trace_begins() override;

private:
    screen::Console& console_;
    screen::TextSink* trace_;
    bool tracing_ = false;
};

// Beeps and writes the command error report's messages at the cursor, each as
// a line, as the full-screen program and the batch mode both show it.
void show_command_error(screen::Console& console, const engine::ReportOutcome& outcome);

}  // namespace shell
