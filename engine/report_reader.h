#pragma once
// The sequential reader of a report command file. An item is the text up to
// the next comma or line end; the rest of a line is everything up to the line
// end, commas included. The rules that make report files forgiving to write:
//  - CR LF, LF and a lone CR each end a line; a last line needs no line end;
//  - byte 26 (the DOS end-of-file mark) and everything after it are not read;
//  - spaces and tabs around an item are dropped (the rest of a line keeps them);
//  - a comma that ends its line (spaces after it allowed) is passed over together
//    with the line end, so the next item comes from the next line: AA,5, then 10
//    is AA,5,10; an empty line is one empty item;
//  - a numeric item that is not wholly a number (empty, 12X, 1E3) reads as 0.
// Asking for anything when nothing remains fails with input past end.

#include <string>
#include <string_view>

#include "platform/files.h"

namespace engine {

class ReportReader {
public:
    explicit ReportReader(platform::SequentialFile& file) : file_(file) {}

    std::string read_item();
    double read_number();
    std::string read_rest_of_line();
    bool at_end();
    // The line of the file that the next read begins on, counting from 1.
    int line() const { return line_; }

private:
    int next();  // the next byte, consumed, or -1 at the end (byte 26 included)
    int peek();  // the same without consuming it
    void skip_line_end(int first);  // after a CR or LF: takes the LF of a CR LF
    void pass_over_comma_at_line_end();
    std::string read_text(bool comma_ends, int location);
    platform::SequentialFile& file_;
    std::string held_;  // blanks read ahead after a comma and given back
    std::size_t held_position_ = 0;
    int line_ = 1;
};

// The value of a numeric item: optional sign, digits with at most one decimal
// point (at least one digit), spaces around it allowed; anything else is 0.
double item_number(std::string_view item);

}  // namespace engine
