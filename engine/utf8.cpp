#include "engine/utf8.h"

namespace engine {

// The range allowed for the byte after a lead byte rules out the overlong
// forms, the surrogates and the values beyond U+10FFFF.
Utf8 Utf8Decoder::step(unsigned char byte) {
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

}  // namespace engine
