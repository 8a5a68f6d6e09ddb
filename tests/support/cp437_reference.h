#pragma once
// Code page 437 from outside the program, for tests that would otherwise take
// their expectations from values/cp437.h itself (a wrong entry mapped both
// ways would then pass): codes 128-255 as the C library's iconv converts
// CP437, codes 1-31 and 127 from the published code page chart (the PC's
// graphic glyphs, which iconv maps to control characters), 32-126 as ASCII.

#include <iconv.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace test_support {

// The chart's glyphs for codes 1-31, in order.
inline constexpr char32_t cp437_chart_low[31] = {
    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼', U'►',
    U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};
inline constexpr char32_t cp437_chart_127 = U'⌂';

// The character iconv gives for one CP437 byte; throws when iconv cannot.
inline char32_t iconv_cp437(unsigned char code) {
    const iconv_t converter = iconv_open("UTF-32LE", "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no CP437");
    char in[1] = {static_cast<char>(code)};
    unsigned char out[4] = {};
    char* in_at = in;
    char* out_at = reinterpret_cast<char*>(out);
    std::size_t in_left = 1, out_left = 4;
    const std::size_t result = iconv(converter, &in_at, &in_left, &out_at, &out_left);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1) || out_left != 0) throw std::runtime_error("iconv refused a CP437 byte");
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24);
}

// The reference character for codes 1-255.
inline char32_t reference_cp437(unsigned char code) {
    if (code >= 128) return iconv_cp437(code);
    if (code == 127) return cp437_chart_127;
    if (code >= 1 && code <= 31) return cp437_chart_low[code - 1];
    return code;
}

}  // namespace test_support
