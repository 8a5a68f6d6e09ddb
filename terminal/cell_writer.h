#pragma once
// The bytes that put cells on the terminal. The writer remembers where the
// terminal's cursor stands and which colours and attributes it shows, and
// sends a cursor move or a change of colours only where the next cell needs
// one: nothing is reset after an update, the terminal keeps the look of the
// last cell until a cell needs another (or normal() is asked for, before
// anything else writes to the terminal). The terminal's own codes come in as
// TerminalCodes, so what the writer sends is tested without a terminal.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace terminal {

// How a cell looks: the terminal's colour numbers (-1: its own default) and
// the two attributes the presenter uses.
struct Look {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool operator==(const Look&) const = default;
};

// The terminal's codes, from its terminfo entry. Rows and columns count from 0.
struct TerminalCodes {
    std::function<std::string(int row, int column)> move;
    std::function<std::string(int columns)> right;  // may give "" (none): then move
    std::function<std::string(int colour)> foreground, background;
    // Blanks `count` cells from the cursor on in the background colour set,
    // leaving the cursor; null when the terminal cannot (or would blank them
    // in its own background).
    std::function<std::string(int count)> erase;
    std::string normal;  // every attribute off, the terminal's own colours
    std::string bold, reverse;
};

class CellWriter {
public:
    explicit CellWriter(TerminalCodes codes) : codes_(std::move(codes)) {}

    // One character (its UTF-8 bytes) at (row, column) in the look; `wraps`
    // says the column is the terminal's last, after which the terminal's
    // cursor position is not to be relied on.
    void put(int row, int column, std::string_view utf8, const Look& look, bool wraps);
    // `count` blank cells in the look from (row, column) on, none of them the
    // terminal's last column; false when the terminal cannot erase (the
    // caller then puts spaces).
    bool blank(int row, int column, int count, const Look& look);
    // The cursor to (row, column), for a terminal whose cursor shows.
    void move(int row, int column);
    // The terminal back to its own look, before anything else writes to it.
    void normal();
    // Something else has written: the cursor and the look are unknown.
    void forget();
    // The bytes so far, which the caller sends; the writer starts afresh.
    std::string take() { return std::exchange(out_, {}); }

private:
    void set_look(const Look& look);

    TerminalCodes codes_;
    std::string out_;
    int row_ = -1, column_ = -1;  // -1: not known
    std::optional<Look> look_;    // none: not known
};

}  // namespace terminal
