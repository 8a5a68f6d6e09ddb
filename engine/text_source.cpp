#include "engine/text_source.h"

#include <cstring>

#include "values/cp437.h"

namespace engine {
namespace {

constexpr std::size_t chunk_bytes = 1 << 16;
constexpr unsigned char end_of_file_mark = 26;
constexpr char32_t byte_order_mark = 0xFEFF;
constexpr char32_t replacement_character = 0xFFFD;

// Reads the file from its position to its end (or end mark) and tells how its
// text is to be read. An invalid byte settles it at once.
TextEncoding look_over(platform::SequentialFile& file, bool end_mark, int location) {
    std::string chunk(chunk_bytes, '\0');
    Utf8Decoder utf8;
    bool beyond_ascii = false;
    for (;;) {
        const std::size_t got = file.read_some(chunk.data(), chunk.size(), location);
        if (got == 0) break;
        for (std::size_t i = 0; i < got; ++i) {
            const auto byte = static_cast<unsigned char>(chunk[i]);
            if (end_mark && byte == end_of_file_mark) return !utf8.in_sequence() && beyond_ascii ? TextEncoding::utf8 : TextEncoding::cp437;
            if (byte >= 0x80) beyond_ascii = true;
            if (utf8.step(byte) == Utf8::invalid) return TextEncoding::cp437;
        }
    }
    return !utf8.in_sequence() && beyond_ascii ? TextEncoding::utf8 : TextEncoding::cp437;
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
        if (!utf8_.in_sequence() && end_mark_ && byte == end_of_file_mark) {
            ended_ = true;
            return;
        }
        const bool in_sequence = utf8_.in_sequence();
        switch (utf8_.step(byte)) {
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
            if (first && utf8_.value == byte_order_mark) break;
            const int code = values::unicode_to_cp437(utf8_.value);
            if (code < 0) substitute(utf8_.value);
            else text_.push_back(static_cast<char>(code));
            break;
        }
        }
    }
    if (last) {
        if (utf8_.in_sequence()) substitute(replacement_character);  // the file ends inside a sequence
        utf8_ = {};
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
