#pragma once
// What a report shows while it runs: the balance computation's progress lines
// and the trace of every command with its arguments. The engine writes through
// this and nothing else; it knows no console, keys or terminal, and it never
// waits for the user. The program puts its console behind it, the batch mode
// the same console with the trace copied out. Texts are code page 437; rows and
// columns count from 1, (1, 1) top left of the 80 x 25 screen.

#include <string_view>

namespace engine {

class ReportScreen {
public:
    virtual ~ReportScreen() = default;

    virtual void clear_screen() = 0;
    virtual void move_cursor(int row, int column) = 0;
    // Writes at the cursor; text past column 80 goes on at column 1 of the next row.
    virtual void write_text(std::string_view cp437) = 0;
    // Column 1 of the next row, scrolling at the bottom.
    virtual void end_line() = 0;
    // The text in the middle of the row, the cursor left behind it.
    virtual void centre_text(int row, std::string_view cp437) = 0;
    // What is written from here on is the report's trace, the screen rows of
    // its commands (the batch mode copies them out); the run says so once it
    // has cleared the screen for the commands.
    virtual void trace_begins() {}
};

}  // namespace engine
