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

// The name import gives a journal account: its last part, in capitals where
// code page 437 has them, without trailing spaces, cut to 25 and trimmed again.
TEST(AccountNames, TheNameImportGives) {
    const struct {
        const char* account;
        const char* name;
        bool cut;
        int replaced;
    } cases[] = {
        {"Assets:Bank:First National", "FIRST NATIONAL", false, 0},
        {"Cash", "CASH", false, 0},
        {"Expenses:Caf\xC3\xA9 Se\xC3\xB1or", "CAF\x90 SE\xA5OR", false, 0},
        {"Expenses:M\xC3\xA1s", "M\xA0S", false, 0},  // á has no capital in code page 437
        {"Expenses:Coffee \xE2\x98\x95 \xE2\x80\x94 \xE2\x82\xAC" "2", "COFFEE ? - ?2", false, 3},
        {"Assets:Till   ", "TILL", false, 0},
        {"Expenses:Office Supplies and Postage Stamps", "OFFICE SUPPLIES AND POSTA", true, 0},
        {"Assets:Savings of the Lake Town Credit Union", "SAVINGS OF THE LAKE TOWN", true, 0},  // the 25th is a space
        {"Assets:Twenty-five letters, exactly", "TWENTY-FIVE LETTERS, EXAC", true, 0},
        {"Assets:Twenty-five letters, exac  ", "TWENTY-FIVE LETTERS, EXAC", false, 0},
    };
    for (const auto& c : cases) {
        int replaced = 0;
        bool cut = false;
        EXPECT_EQ(books::imported_account_name(c.account, replaced, cut), c.name) << c.account;
        EXPECT_EQ(cut, c.cut) << c.account;
        EXPECT_EQ(replaced, c.replaced) << c.account;
    }
}

}  // namespace
