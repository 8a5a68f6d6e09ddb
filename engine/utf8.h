#pragma once
// UTF-8 read a byte at a time, so that a sequence may run on from one chunk of
// a file into the next. Only the shortest form of a real character is valid:
// no overlong forms, no surrogates, nothing beyond U+10FFFF.

namespace engine {

enum class Utf8 { more, character, invalid };

struct Utf8Decoder {
    // The continuation bytes still needed, the value so far, and the range the
    // next byte must lie in.
    int need = 0;
    char32_t value = 0;
    unsigned char low = 0x80, high = 0xBF;

    // Takes the next byte: more is needed, `value` is a whole character, or the
    // byte breaks the sequence (which is then dropped).
    Utf8 step(unsigned char byte);
    bool in_sequence() const { return need > 0; }
};

}  // namespace engine
