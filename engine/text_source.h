#pragma once
// A text file read as code page 437, the character set of every text inside
// the program. The whole file is looked over first, a chunk at a time: a file
// that is valid UTF-8 and holds characters beyond ASCII was written on today's
// systems and is converted as it is read; any other file (the PC's own files,
// plain ASCII, anything that is not valid UTF-8) is code page 437 already and
// is read byte for byte. In a UTF-8 file a character with no code page 437
// form reads as "?" and is reported with its line, and a byte order mark at
// the start is not read. Lines end with CR LF, LF or a lone CR.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/utf8.h"
#include "platform/files.h"

namespace engine {

enum class TextEncoding { cp437, utf8 };

// A character of a UTF-8 file that code page 437 has no byte for; it reads as
// "?". A byte that breaks the UTF-8 the file had when it was looked over (the
// file was changed since) reads as "?" too and is reported as U+FFFD.
struct UnmappedCharacter {
    int line;  // 1-based
    char32_t character;
    bool operator==(const UnmappedCharacter&) const = default;
};
using UnmappedHandler = std::function<void(const UnmappedCharacter&)>;

class TextSource {
public:
    // `file` is open at its start. With `end_mark`, byte 26 (the DOS end-of-file
    // mark) ends the text, and what follows it decides nothing. `unmapped` is
    // told of each "?" that stands for a character when that byte is consumed.
    // Read failures carry `location`.
    TextSource(platform::SequentialFile& file, bool end_mark, UnmappedHandler unmapped, int location);

    TextEncoding encoding() const { return encoding_; }

    // The next byte of code page 437 text, or -1 at the end.
    int peek() {
        if (position_ == text_.size() && !refill()) return -1;
        return static_cast<unsigned char>(text_[position_]);
    }
    // The same, consumed.
    int next() {
        const int c = peek();
        if (c < 0) return -1;
        if (position_ == next_unmapped_) report_unmapped();
        ++position_;
        if (c == '\n') {
            if (!after_cr_) ++line_;
            after_cr_ = false;
        } else {
            if (c == '\r') ++line_;
            after_cr_ = c == '\r';
        }
        return c;
    }
    // The 1-based line of the next byte (the one peek would give).
    int line() const { return line_; }

private:
    bool refill();
    void decode(const char* bytes, std::size_t count, bool last);
    void substitute(char32_t character);
    void report_unmapped();

    platform::SequentialFile& file_;
    bool end_mark_;
    UnmappedHandler unmapped_;
    int location_;
    TextEncoding encoding_ = TextEncoding::cp437;

    std::string text_;  // decoded bytes of the current chunk
    std::size_t position_ = 0;
    bool ended_ = false;  // nothing more comes from the file
    bool at_start_ = true;  // no byte decoded yet: a byte order mark may come
    int line_ = 1;
    bool after_cr_ = false;

    // A UTF-8 sequence in progress, across chunks.
    Utf8Decoder utf8_;

    // The "?" bytes of this chunk that stand for characters (position in text_,
    // character), in order, and the position of the next one to report.
    std::vector<std::pair<std::size_t, char32_t>> unmapped_in_chunk_;
    std::size_t unmapped_index_ = 0;
    std::size_t next_unmapped_ = static_cast<std::size_t>(-1);
};

}  // namespace engine
