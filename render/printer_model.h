#pragma once
// The dot-matrix printer as the byte stream drives it: a carriage that crosses
// 8 inches of printable width at 10 or about 17.1 characters per inch, over
// continuous 8.5 x 11 inch paper that advances 1/6 inch a line, 66 lines a
// page. Every character struck is kept with its place on the page, and each
// page is handed on as soon as it is complete, so memory holds one page only.

#include <functional>
#include <string_view>
#include <vector>

namespace render {

// Horizontal positions count in 1/120 inch, the printer's own motion unit: a
// normal-pitch cell is 12 units (10 per inch), a condensed one 7 (17.14 per
// inch). Pitch can change within a line; every character keeps the place
// where the carriage stood when it was struck.
inline constexpr int units_per_inch = 120;
inline constexpr int normal_cell = 12;
inline constexpr int condensed_cell = 7;
// 8 inches between a 1/4 inch margin at either side of the 8.5 inch sheet:
// 80 normal cells or 137 condensed ones. A character whose cell would cross
// the right edge is not printed, nor anything after it until the next
// carriage return: long lines are cut, never wrapped.
inline constexpr int printable_width = 8 * units_per_inch;
inline constexpr int max_columns = printable_width / condensed_cell;  // 137
inline constexpr double paper_width_inches = 8.5;
inline constexpr double paper_height_inches = 11.0;
inline constexpr double left_margin_inches = 0.25;
// Top of form is the top edge of the sheet: line n fills the band from n/6 to
// (n + 1)/6 inch, so 66 lines fill the sheet and none crosses the perforation.
inline constexpr int lines_per_inch = 6;
inline constexpr int lines_per_page = 66;

// The printer's control bytes; every other byte below 32, and 127, is ignored.
inline constexpr unsigned char carriage_return = 13;
inline constexpr unsigned char line_feed = 10;
inline constexpr unsigned char form_feed = 12;
inline constexpr unsigned char condensed_on = 15;
inline constexpr unsigned char condensed_off = 18;

// One character struck on the paper. Spaces strike nothing and are not kept.
struct Strike {
    int line = 0;            // 0-65 from the top of the page
    int x = 0;               // left edge of the cell, in 1/120 inch from the left margin
    int column = 0;          // cells the carriage crossed since the last return, whatever their pitch
    unsigned char code = 0;  // code page 437
    bool condensed = false;
    bool operator==(const Strike&) const = default;
};

struct Page {
    int number = 1;                // counting from 1
    std::vector<Strike> strikes;   // in the order struck
};

class PrinterModel {
public:
    // The sink sees each page once, when it is complete; the page is reused
    // afterwards, so the sink keeps what it needs.
    using PageSink = std::function<void(const Page&)>;
    explicit PrinterModel(PageSink sink);

    void feed(std::string_view bytes);
    // The end of the stream. The last page is handed on when something was
    // struck on it, or when it is the only page: the form feed that ends a
    // report leaves the paper at a fresh page that is never printed on.
    void finish();

    int pages_handed_on() const { return pages_handed_on_; }

private:
    void end_page();
    void advance_line();

    PageSink sink_;
    Page page_;
    int line_ = 0;
    int x_ = 0;
    int column_ = 0;
    bool condensed_ = false;
    int pages_handed_on_ = 0;
};

}  // namespace render
