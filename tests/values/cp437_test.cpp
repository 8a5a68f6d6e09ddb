#include "values/cp437.h"

#include <gtest/gtest.h>

#include "tests/support/cp437_reference.h"

namespace {

// Each code shows as the character an outside table gives it: the C library's
// iconv for 128-255, the published chart for 1-31 and 127, ASCII between; and
// that character maps back to the code.
TEST(Cp437, AgreesWithIconvAndThePublishedChart) {
    for (int code = 1; code < 256; ++code) {
        const auto byte = static_cast<unsigned char>(code);
        const char32_t reference = test_support::reference_cp437(byte);
        EXPECT_EQ(static_cast<unsigned>(values::cp437_to_unicode(byte)), static_cast<unsigned>(reference)) << code;
        EXPECT_EQ(values::unicode_to_cp437(reference), code) << code;
    }
}

// The reference itself: iconv leaves codes 1-31 and 127 as control
// characters, which is why the chart stands in for them there.
TEST(Cp437, IconvGivesControlCharactersBelowThirtyTwo) {
    for (int code : {1, 7, 13, 31, 127})
        EXPECT_EQ(test_support::iconv_cp437(static_cast<unsigned char>(code)), static_cast<char32_t>(code)) << code;
    EXPECT_EQ(test_support::iconv_cp437(0xb0), U'░');
    EXPECT_EQ(test_support::iconv_cp437(0xff), U'\u00a0');
}

}  // namespace
