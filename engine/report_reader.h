#pragma once
// The sequential reader of a report command file. An item is the text up to
// the next comma or line end; the rest of a line is everything from the
// current position up to the line end, commas included. The rules that make
// report files forgiving to write:
//  - CR LF, LF and a lone CR each end a line; a last line needs no line end;
//  - byte 26 (the DOS end-of-file mark) and everything after it are not read;
//  - spaces and tabs around an item are dropped (the rest of a line keeps them);
//  - a comma that ends its line (spaces after it allowed) is passed over together
//    with the line end by the next item read, so that item comes from the next
//    line: AA,5, then 10 is AA,5,10. A rest of line read after such a comma takes
//    what is left of the comma's own line: PTX, alone prints nothing;
//  - an empty line is one empty item;
//  - a numeric item that is not wholly a number (empty, 12X, 1E3) reads as 0.
// The file is text in code page 437, or UTF-8 converted to it (engine/text_source.h).
// Asking for anything when nothing remains fails with input past end.
//
// Memory stays small whatever the lines: an item or a format holds at most
// longest_item characters (BASIC's strings hold 255, so no command word, number
// or format of a report can be longer); one that would be longer is cut there
// and marks the reader overlong, which the interpreter reports as a command
// error. A text (PTX) comes in pieces and a remark (REM) is skipped unheld.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "engine/text_source.h"
#include "platform/files.h"

namespace engine {

inline constexpr std::size_t longest_item = 255;

class ReportReader {
public:
    // Looks the whole file over to choose its encoding (engine/text_source.h);
    // `unmapped` is told of each character that reads as "?".
    explicit ReportReader(platform::SequentialFile& file, UnmappedHandler unmapped = {});

    std::string read_item();
    double read_number();
    // The rest of the line as one text (a format), cut at longest_item.
    std::string read_rest_of_line();
    // The rest of the line in pieces of at most text_piece_bytes, each handed
    // to `piece` as soon as it is read; a text of one piece is handed over
    // whole, an empty one as one empty piece.
    void read_rest_of_line(const std::function<void(std::string_view)>& piece);
    // The rest of the line, read and dropped.
    void skip_rest_of_line();
    // True when no item remains: nothing is left, or only what the next item
    // read would pass over after a comma at a line end.
    bool at_end();

    // The 1-based line of the file on which the last item read stands; 0
    // before the first.
    int line() const { return item_line_; }
    // True once an item or a format was longer than longest_item.
    bool overlong() const { return overlong_; }

    static constexpr std::size_t text_piece_bytes = 1 << 16;

private:
    void pass_over_comma_at_line_end();
    void start_rest_of_line();
    // Consumes a line end whose first byte was just peeked (CR, LF or CR LF).
    void take_line_end();
    // The next character of the current line, consumed; -1 at the line's end
    // (its line end consumed too) or at the end of the file.
    int next_on_line();
    TextSource source_;
    bool after_comma_ = false;  // the last item ended at a comma
    int item_line_ = 0;
    bool overlong_ = false;
};

// The value of a numeric item: optional sign, digits with at most one decimal
// point (at least one digit), spaces around it allowed; anything else is 0.
double item_number(std::string_view item);

}  // namespace engine
