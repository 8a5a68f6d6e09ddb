#include "books/account_names.h"

#include "screen/cp437.h"

namespace books {
namespace {

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The next character of UTF-8 text, or nullopt for a malformed sequence;
// `length` is the bytes taken.
std::optional<char32_t> next_character(std::string_view text, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t count = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 0;
    length = 1;
    if (count == 0 || count > text.size()) return std::nullopt;
    char32_t c = count == 1 ? first : count == 2 ? (first & 0x1F) : count == 3 ? (first & 0x0F) : (first & 0x07);
    for (std::size_t i = 1; i < count; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[count] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    length = count;
    return c;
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
        const int code = c ? screen::unicode_to_cp437(*c) : -1;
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

std::string capitals(std::string_view cp437) {
    std::string out;
    for (char byte : cp437) {
        const char32_t c = screen::cp437_to_unicode(static_cast<unsigned char>(byte));
        char32_t upper = c;
        if (c >= U'a' && c <= U'z') upper = c - 0x20;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) upper = c - 0x20;  // Latin-1 letters
        else if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) upper = c - 0x20;  // Greek
        const int code = screen::unicode_to_cp437(upper);
        out += code >= 0 ? static_cast<char>(code) : byte;
    }
    return out;
}

}  // namespace books
