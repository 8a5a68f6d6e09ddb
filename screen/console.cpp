#include "screen/console.h"

#include <algorithm>

#include "values/cp437.h"

namespace screen {

Console::Console(ConsoleDevice& device) : device_(device), frame_flag_(device.frame_flag()) {}

void Console::clear_screen() {
    const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
    cells_.fill(blank);
    row_ = 0;
    column_ = 0;
    ++generation_;
    changed();
}

void Console::move_cursor(int row, int column) {
    row_ = std::clamp(row, 1, screen_rows) - 1;
    column_ = std::clamp(column, 1, screen_columns) - 1;
    changed();
}

void Console::set_colours(int fg, int bg) {
    fg_ = fg & 15;
    bg_ = bg & 7;
}

void Console::set_colours(int fg, int bg, int border) {
    set_colours(fg, bg);
    if ((border & 7) != border_) {
        border_ = border & 7;
        ++generation_;
        changed();
    }
}

// The wrap is deferred: a character written in column 80 leaves the cursor
// behind it, and only the next character moves to the row below. So filling a
// row up to column 80 (the frames that reach (24, 80), the menu's bottom band)
// never scrolls the screen.
void Console::put(unsigned char character) {
    if (column_ == screen_columns) next_row();
    cells_[row_ * screen_columns + column_] =
        Cell{character, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
    ++column_;
}

void Console::write_text(std::string_view cp437) {
    if (transcript_ != nullptr) transcript_->text(cp437);
    for (char c : cp437) put(static_cast<unsigned char>(c));
    if (cp437.empty()) return;
    ++generation_;
    changed();
}

void Console::next_row() {
    column_ = 0;
    if (row_ < scroll_rows - 1) {
        ++row_;
        return;
    }
    // Rows 1-24 move up by one; the new row 24 is blank in the current colours.
    std::copy(cells_.begin() + screen_columns, cells_.begin() + scroll_rows * screen_columns, cells_.begin());
    const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
    std::fill(cells_.begin() + (scroll_rows - 1) * screen_columns, cells_.begin() + scroll_rows * screen_columns,
              blank);
    row_ = scroll_rows - 1;
    ++generation_;
}

void Console::end_line() {
    if (transcript_ != nullptr) transcript_->line_end();
    next_row();
    changed();
}

// The start column is 40 - n/2; a half rounds up, so odd lengths start at
// 40 - (n - 1)/2 and an empty text leaves the cursor at column 40.
void Console::centre_text(int row, std::string_view cp437) {
    const int start = 40 - static_cast<int>(cp437.size()) / 2;
    move_cursor(row, std::max(start, 1));
    write_text(cp437);
}

// A polling loop presents on every pass; the device keeps to its frame rate
// and shows a frame it held back while the poll waits.
std::string Console::poll_key(int wait_ms) {
    device_.present(*this, false);
    return device_.poll_key(wait_ms);
}

std::string Console::wait_key() {
    device_.present(*this, true);
    return device_.wait_key();
}

unsigned char Console::read_key() {
    const std::string key = wait_key();
    return key.size() == 1 ? static_cast<unsigned char>(key[0]) : 0;
}

void Console::beep() {
    device_.present(*this, true);
    device_.beep();
}

void Console::present() { device_.present(*this, true); }

Console::RowCells Console::row_cells(int row) const {
    RowCells cells;
    std::copy_n(cells_.begin() + (row - 1) * screen_columns, screen_columns, cells.begin());
    return cells;
}

void Console::put_row_cells(int row, const RowCells& cells) {
    std::copy(cells.begin(), cells.end(), cells_.begin() + (row - 1) * screen_columns);
    ++generation_;
    changed();
}

std::string Console::row_bytes(int row) const {
    std::string out(screen_columns, ' ');
    for (int column = 1; column <= screen_columns; ++column)
        out[column - 1] = static_cast<char>(cell(row, column).character);
    return out;
}

std::string Console::row_text(int row) const { return values::cp437_to_utf8(row_bytes(row)); }

}  // namespace screen
