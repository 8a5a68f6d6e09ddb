/*
 * Turns account names between a journal's UTF-8 paths and the one-byte text of code page 437. Both
 * conversions walk the text with next_character: cp437_of gives up at the first character it will
 * not take, while cp437_spelling puts something in its place and goes on. imported_account_name
 * chains the rest: last part of the path, spelling, capitals, then the cut to width. Spelling
 * comes before the last two because they work on bytes, and one byte is one character only in code
 * page 437.
 */
#include "books/account_names.h"

#include "engine/utf8.h"
#include "values/cp437.h"

namespace books {
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

namespace {

// The next character of UTF-8 text, or nullopt for a malformed sequence;
// `length` is the bytes taken (one for a malformed sequence).
std::optional<char32_t> next_character(std::string_view text, std::size_t& length) {
    // Set before decoding, so both failing returns leave a step of one byte: a caller that adds it
    // passes the first bad byte and tries again from the next.
    length = 1;
    engine::Utf8Decoder utf8;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const engine::Utf8 step = utf8.step(static_cast<unsigned char>(text[i]));
        if (step == engine::Utf8::invalid) return std::nullopt;
        if (step == engine::Utf8::character) {
            length = i + 1;
            return utf8.value;
        }
    }
    return std::nullopt;  // the text ends inside a sequence
}

}  // namespace

std::optional<char> type_letter_of_top_level(std::string_view top_level) {
    const std::string name = lower_ascii(top_level);
    if (name == "assets" || name == "asset") return 'A';
    if (name == "liabilities" || name == "liability") return 'L';
    if (name == "equity" || name == "capital") return 'C';
    if (name == "income" || name == "revenue" || name == "revenues") return 'I';
    if (name == "expenses" || name == "expense") return 'E';
    return std::nullopt;
}

// Without a colon, find gives npos and substr takes the whole text, so a one-part name is its own
// top level. The result views the caller's characters and must not outlive them.
std::string_view top_level_of(std::string_view account) { return account.substr(0, account.find(':')); }

std::string_view last_part_of(std::string_view account) {
    const std::size_t colon = account.rfind(':');
    return colon == std::string_view::npos ? account : account.substr(colon + 1);
}

std::optional<std::string> cp437_of(std::string_view utf8, std::string& offending) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 0;
        const std::optional<char32_t> c = next_character(utf8.substr(i), length);
        // A malformed sequence has no value and gets -1; the test below asks `!c` first, so `*c`
        // is not read from an empty optional.
        const int code = c ? values::unicode_to_cp437(*c) : -1;
        // Control characters are the PC's glyphs in code page 437, never text of a name.
        if (!c || code < 0 || (c && *c < 0x20) || *c == 0x7F) {
            offending = std::string(utf8.substr(i, length));
            return std::nullopt;
        }
        out += static_cast<char>(code);
        i += length;
    }
    return out;
}

std::string cp437_spelling(std::string_view utf8, int& replaced, std::size_t limit) {
    static const struct {
        char32_t c;
        const char* spelling;
    } close[] = {
        {U'\u2010', "-"}, {U'\u2011', "-"}, {U'\u2012', "-"}, {U'\u2013', "-"},  {U'\u2014', "-"},
        {U'\u2015', "-"}, {U'\u2212', "-"}, {U'\u2018', "'"}, {U'\u2019', "'"},  {U'\u201A', "'"},
        {U'\u2032', "'"}, {U'\u201C', "\""}, {U'\u201D', "\""}, {U'\u201E', "\""}, {U'\u2033', "\""},
        {U'\u2026', "..."}, {U'\u00D7', "x"},
    };
    std::string out;
    // The limit is tested before a character is spelled: with a limit of 5 and four bytes made, an
    // ellipsis adds three, and the resize after the loop cuts seven back to five.
    for (std::size_t i = 0; i < utf8.size() && out.size() < limit;) {
        std::size_t length = 0;
        const std::optional<char32_t> c = next_character(utf8.substr(i), length);
        i += length;
        if (!c) {
            out += '?';
            ++replaced;
            continue;
        }
        // Taken before the conversion, since code page 437 has glyphs at these codes; the space is
        // not counted in `replaced`.
        if (*c < 0x20 || *c == 0x7F) {
            out += ' ';
            continue;
        }
        const int code = values::unicode_to_cp437(*c);
        if (code >= 0) {
            out += static_cast<char>(code);
            continue;
        }
        ++replaced;
        const char* spelling = "?";
        for (const auto& k : close)
            if (k.c == *c) spelling = k.spelling;
        out += spelling;
    }
    if (out.size() > limit) out.resize(limit);
    return out;
}

std::string capitals(std::string_view cp437) {
    std::string out;
    for (char byte : cp437) {
        const char32_t c = values::cp437_to_unicode(static_cast<unsigned char>(byte));
        char32_t upper = c;
        if (c >= U'a' && c <= U'z') upper = c - 0x20;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) upper = c - 0x20;  // Latin-1 letters
        else if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) upper = c - 0x20;  // Greek
        // é (U+00E9) gives U+00C9, which code page 437 has; è (U+00E8) gives U+00C8, which it
        // lacks, so the original byte is kept. The two values left out of the ranges above, the
        // division sign and the final sigma, have no capital 0x20 below them.
        const int code = values::unicode_to_cp437(upper);
        out += code >= 0 ? static_cast<char>(code) : byte;
    }
    return out;
}

std::string account_file_name(std::string cp437, bool& cut) {
    const auto trim_trailing = [&cp437] {
        while (!cp437.empty() && cp437.back() == ' ') cp437.pop_back();
    };
    trim_trailing();
    // Measured after the first trim, so trailing spaces alone do not set `cut`. A 26-character
    // name with a space in 25th place is cut to 25 and then trimmed to 24.
    cut = cp437.size() > account_name_width;
    if (cut) {
        cp437.resize(account_name_width);
        trim_trailing();
    }
    return cp437;
}

std::string imported_account_name(std::string_view account, int& replaced, bool& cut) {
    return account_file_name(capitals(cp437_spelling(last_part_of(account), replaced)), cut);
}

}  // namespace books
