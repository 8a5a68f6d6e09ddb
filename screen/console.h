#pragma once
// The console model: 25 rows of 80 cells, each a code page 437 character with a
// foreground and a background colour, plus the cursor, the current colours and
// the border colour. Every operation here changes only the model; the attached
// ConsoleDevice shows it and supplies keys. Rows and columns count from 1 at
// every interface, (1, 1) top left and (25, 80) bottom right.
//
// The console presents before it waits for a key, polls or beeps, so the user
// sees the screen that asks; between those, while work runs, every change looks
// at the device's frame flag and lets it send a frame when one is due.
//
// Two choices settled here:
//  - clear_screen clears all 25 rows, row 25 included, so a screen clear removes
//    the field editor's key legend;
//  - scrolling moves rows 1-24 only, as the PC's text screen did with its key
//    line: end_line on row 24 (or 25) scrolls rows 1-24 up and puts the cursor at
//    (24, 1), and row 25 never moves. So a long trace that ends in two messages
//    keeps them on rows 22-23, clear of "Press ENTER to continue." on row 24.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "screen/console_device.h"

namespace screen {

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;
inline constexpr int scroll_rows = 24;  // rows 1-24 scroll; row 25 stays put

struct Cell {
    unsigned char character = ' ';  // code page 437
    std::uint8_t fg = 7;            // 0-15
    std::uint8_t bg = 0;            // 0-7
    bool operator==(const Cell&) const = default;
};

// What the batch mode records of the screen: every text written and every line
// end, with no wrapping and no positions.
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual void text(std::string_view cp437) = 0;
    virtual void line_end() = 0;
};

// The four colour numbers with which the menu, the dialog and the field editor
// draw; the title screen's choice fixes them for the rest of the run.
struct ColourScheme {
    int normal_fg = 7;
    int normal_bg = 0;
    int field_fg = 0;
    int field_bg = 7;
    bool operator==(const ColourScheme&) const = default;
};
inline constexpr ColourScheme default_scheme{7, 0, 0, 7};
inline constexpr ColourScheme colour_scheme{11, 1, 7, 4};
inline constexpr ColourScheme monochrome_scheme{7, 0, 0, 7};

class Console {
public:
    explicit Console(ConsoleDevice& device);

    // Screen operations.
    void clear_screen();
    void move_cursor(int row, int column);
    void set_colours(int fg, int bg);
    void set_colours(int fg, int bg, int border);
    void write_text(std::string_view cp437);
    void end_line();
    void centre_text(int row, std::string_view cp437);
    int cursor_row() const { return row_ + 1; }
    // Column 80 also while a wrap is pending behind a write that filled column 80.
    int cursor_column() const { return (column_ < screen_columns ? column_ : screen_columns - 1) + 1; }

    // Keyboard and speaker; each presents the screen first when it matters.
    std::string poll_key(int wait_ms = 0);  // key text or empty
    std::string wait_key();                 // key text, blocking
    unsigned char read_key();               // one character, blocking; an extended key gives 0
    void beep();
    // Shows the screen now, as it stands: the key the field editor accepted
    // last is seen before the work it starts.
    void present();

    // Reading the model.
    const Cell& cell(int row, int column) const { return cells_[(row - 1) * screen_columns + column - 1]; }
    int fg() const { return fg_; }
    int bg() const { return bg_; }
    int border() const { return border_; }
    std::string row_bytes(int row) const;  // the 80 code page 437 characters of a row
    std::string row_text(int row) const;   // the same row as UTF-8
    // A whole row of cells, to be put back as it was: a notice shown over a
    // row for a while leaves the cursor, the colours and the transcript alone.
    using RowCells = std::array<Cell, screen_columns>;
    RowCells row_cells(int row) const;
    void put_row_cells(int row, const RowCells& cells);
    // Grows with every change of the model, so a presenter can tell an unchanged screen.
    std::uint64_t generation() const { return generation_; }

    ConsoleDevice& device() { return device_; }
    void set_transcript(TextSink* sink) { transcript_ = sink; }

private:
    void put(unsigned char character);
    void next_row();
    // Every change of cells or cursor: the device shows a frame if one is due.
    void changed() {
        if (frame_flag_ != nullptr && frame_flag_->load(std::memory_order_relaxed)) device_.frame_due(*this);
    }

    ConsoleDevice& device_;
    const std::atomic<bool>* frame_flag_;
    std::array<Cell, screen_rows * screen_columns> cells_{};
    int row_ = 0;     // 0-based inside
    int column_ = 0;  // 0-based inside; 80 while a wrap is pending
    int fg_ = 7;
    int bg_ = 0;
    int border_ = 0;
    std::uint64_t generation_ = 0;
    TextSink* transcript_ = nullptr;
};

}  // namespace screen
