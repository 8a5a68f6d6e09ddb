/*
 * Turns the console's transcript on and off around a report's trace, and shows command errors.
 */
#include "shell/report_screen.h"

namespace shell {

ConsoleReportScreen::~ConsoleReportScreen() {
    // Without a begun trace, a transcript set elsewhere stays in place.
    if (tracing_) console_.set_transcript(nullptr);
}

void ConsoleReportScreen::trace_begins() {
    if (trace_ == nullptr) return;
    console_.set_transcript(trace_);
    tracing_ = true;
}

void show_command_error(screen::Console& console, const engine::ReportOutcome& outcome) {
    console.beep();
    for (const std::string& message : outcome.messages) {
        console.write_text(message);
        console.end_line();
    }
}

}  // namespace shell
