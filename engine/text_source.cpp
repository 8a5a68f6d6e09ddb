#include "engine/text_source.h"

#include <cstring>

#include "screen/cp437.h"

namespace engine {
namespace {

constexpr std::size_t chunk_bytes = 1 << 16;
constexpr unsigned char end_of_file_mark = 26;
constexpr char32_t byte_order_mark = 0xFEFF;
constexpr char32_t replacement_character = 0xFFFD;

enum class Utf8 { more, character, invalid };

// One byte of UTF-8 into the sequence in progress. The range allowed for the
// byte after a lead byte rules out overlong forms, the surrogates and values
// beyond U+10FFFF, so only the shortest form of a real character is valid.
Utf8 utf8_step(int& need, char32_t& value, unsigned char& low, unsigned char& high, unsigned char byte) {
    if (need == 0) {
        if (byte < 0x80) {
            value = byte;
            return Utf8::character;
        }
        low = 0x80;
        high = 0xBF;
        if (byte >= 0xC2 && byte <= 0xDF) {
            need = 1;
            value = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            need = 2;
            value = byte & 0x0F;
            if (byte == 0xE0) low = 0xA0;   // no overlong three-byte form
            if (byte == 0xED) high = 0x9F;  // no surrogates
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            need = 3;
            value = byte & 0x07;
            if (byte == 0xF0) low = 0x90;   // no overlong four-byte form
            if (byte == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
        } else {
            return Utf8::invalid;
        }
        return Utf8::more;
    }
    if (byte < low || byte > high) {
        need = 0;
        return Utf8::invalid;
    }
    value = value << 6 | (byte & 0x3F);
    low = 0x80;
    high = 0xBF;
    return --need == 0 ? Utf8::character : Utf8::more;
}

// Reads the file from its position to its end (or end mark) and tells how its
// text is to be read. An invalid byte settles it at once.
TextEncoding look_over(platform::SequentialFile& file, bool end_mark, int location) {
    std::string chunk(chunk_bytes, '\0');
    int need = 0;
    char32_t value = 0;
    unsigned char low = 0x80, high = 0xBF;
    bool beyond_ascii = false;
    for (;;) {
        const std::size_t got = file.read_some(chunk.data(), chunk.size(), location);
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i) {
            const auto byte = static_cast<unsigned char>(chunk[i]);
            if (end_mark && byte == end_of_file_mark) return need == 0 && beyond_ascii ? TextEncoding::utf8 : TextEncoding::cp437;
            if (byte >= 0x80) beyond_ascii = true;
            if (utf8_step(need, value, low, high, byte) == Utf8::invalid) return TextEncoding::cp437;
        }
    }
    return need == 0 && beyond_ascii ? TextEncoding::utf8 : TextEncoding::cp437;
}

}  // namespace

TextSource::TextSource(platform::SequentialFile& file, bool end_mark, UnmappedHandler unmapped, int location)
    : file_(file), end_mark_(end_mark), unmapped_(std::move(unmapped)), location_(location) {
    encoding_ = look_over(file_, end_mark_, location_);
    file_.rewind(location_);
}

// Decodes the next chunk of the file into text_; false at the end of the text.
bool TextSource::refill() {
    text_.clear();
    position_ = 0;
    unmapped_in_chunk_.clear();
    unmapped_index_ = 0;
    next_unmapped_ = static_cast<std::size_t>(-1);
    while (text_.empty() && !ended_) {
        if (encoding_ == TextEncoding::cp437) {
            text_.resize(chunk_bytes);
            const std::size_t got = file_.read_some(text_.data(), text_.size(), location_);
            text_.resize(got);
            if (got == 0) ended_ = true;
            if (end_mark_) {
                if (const void* mark = std::memchr(text_.data(), end_of_file_mark, got)) {
                    text_.resize(static_cast<std::size_t>(static_cast<const char*>(mark) - text_.data()));
                    ended_ = true;
                }
            }
        } else {
            char raw[chunk_bytes];
            const std::size_t got = file_.read_some(raw, sizeof raw, location_);
            decode(raw, got, got == 0);
        }
    }
    if (!unmapped_in_chunk_.empty()) next_unmapped_ = unmapped_in_chunk_.front().first;
    return !text_.empty();
}

// UTF-8 bytes to code page 437. A sequence may run on into the next chunk; a
// byte that breaks one (the file changed after it was looked over) gives "?"
// for the broken sequence and is then read afresh.
void TextSource::decode(const char* bytes, std::size_t count, bool last) {
    std::size_t i = 0;
    while (i < count) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (need_ == 0 && end_mark_ && byte == end_of_file_mark) {
            ended_ = true;
            return;
        }
        const bool in_sequence = need_ > 0;
        switch (utf8_step(need_, value_, low_, high_, byte)) {
        case Utf8::more: ++i; break;
        case Utf8::invalid:
            substitute(replacement_character);
            at_start_ = false;
            if (!in_sequence) ++i;
            break;
        case Utf8::character: {
            ++i;
            const bool first = at_start_;
            at_start_ = false;
            if (first && value_ == byte_order_mark) break;
            const int code = screen::unicode_to_cp437(value_);
            if (code < 0) substitute(value_);
            else text_.push_back(static_cast<char>(code));
            break;
        }
        }
    }
    if (last) {
        if (need_ > 0) substitute(replacement_character);  // the file ends inside a sequence
        need_ = 0;
        ended_ = true;
    }
}

void TextSource::substitute(char32_t character) {
    unmapped_in_chunk_.emplace_back(text_.size(), character);
    text_.push_back('?');
}

void TextSource::report_unmapped() {
    const char32_t character = unmapped_in_chunk_[unmapped_index_].second;
    ++unmapped_index_;
    next_unmapped_ = unmapped_index_ < unmapped_in_chunk_.size() ? unmapped_in_chunk_[unmapped_index_].first
                                                                 : static_cast<std::size_t>(-1);
    if (unmapped_) unmapped_({line_, character});
}

}  // namespace engine
