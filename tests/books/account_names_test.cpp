// Names from a journal into code page 437: what converts, and the characters
// (or broken bytes) that are refused and named.
#include "books/account_names.h"

#include <gtest/gtest.h>

namespace {

TEST(AccountNames, Cp437OfUtf8) {
    const struct {
        const char* utf8;
        const char* cp437;      // nullptr: refused
        const char* offending;  // what the refusal names
    } cases[] = {
        {"Cash", "Cash", ""},
        {"Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9rale", "Soci\x82t\x82 G\x82n\x82rale", ""},  // é is 130
        {"\xC2\xBD share", "\xAB share", ""},                                                 // ½ is 171
        {"caf\xE2\x82\xAC", nullptr, "\xE2\x82\xAC"},    // € has no code page 437 form
        {"a\x01z", nullptr, "\x01"},                      // a control character is no text of a name
        {"a\x7Fz", nullptr, "\x7F"},
        {"x\x80y", nullptr, "\x80"},                      // a continuation byte alone
        {"x\xC0\xA9", nullptr, "\xC0"},                   // an overlong form of ©
        {"x\xED\xA0\x80", nullptr, "\xED"},               // a surrogate
        {"x\xF4\x90\x80\x80", nullptr, "\xF4"},           // beyond U+10FFFF
        {"x\xC3", nullptr, "\xC3"},                       // cut inside a sequence
    };
    for (const auto& c : cases) {
        std::string offending;
        const std::optional<std::string> got = books::cp437_of(c.utf8, offending);
        if (c.cp437 == nullptr) {
            EXPECT_FALSE(got) << c.utf8;
            EXPECT_EQ(offending, c.offending) << c.utf8;
        } else {
            ASSERT_TRUE(got) << c.utf8 << ": " << offending;
            EXPECT_EQ(*got, c.cp437) << c.utf8;
        }
    }
}

}  // namespace
