// The key mapping: what the terminal reports becomes the PC's key text.
#include "terminal/keys.h"

#include <gtest/gtest.h>

#include <string>

#include "screen/cp437.h"
#include "screen/key_text.h"
#include "tests/support/cp437_reference.h"

namespace {

using terminal::key_text;
using terminal::TerminalKey;

std::string dump(const std::string& text) {
    std::string out;
    for (unsigned char c : text) out += std::to_string(c) + " ";
    return out;
}

// Ordinary keys keep their code; Backspace, ENTER and the control keys arrive as the PC gave them.
TEST(KeyTextTest, TypedCharactersBecomeThePcCodes) {
    const struct {
        char32_t typed;
        std::string expected;
    } cases[] = {
        {U'a', "a"},          {U'Z', "Z"},          {U' ', " "},          {U'~', "~"},
        {127, "\b"},          {8, "\b"},            {13, "\r"},           {10, "\r"},
        {27, "\x1b"},         {9, "\t"},            {3, "\x03"},          {1, "\x01"},
        {26, "\x1a"},         {29, "\x1d"},         {31, "\x1f"},         {0, ""},
        {U'é', "\x82"},       {U'Ç', "\x80"},       {U'ñ', "\xa4"},       {U'£', "\x9c"},
        {U'░', "\xb0"},       {U'═', "\xcd"},       {U'α', "\xe0"},       {0x00A0, "\xff"},
        {U'⌂', "\x7f"},       {U'☺', "\x01"},
        // No code page 437 code: the key is dropped.
        {U'€', ""},           {U'ő', ""},           {0x0085, ""},         {0x1F600, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key_text(c.typed), c.expected)
            << "U+" << std::hex << static_cast<unsigned>(c.typed) << " gave " << dump(key_text(c.typed));
}

// Every printable code page 437 character typed comes back as its own code.
TEST(KeyTextTest, EveryPrintableCp437GlyphRoundTrips) {
    for (int code = 32; code < 256; ++code) {
        if (code == 127) continue;  // the house glyph is checked above; raw 127 is Backspace
        const char32_t glyph = screen::cp437_to_unicode(static_cast<unsigned char>(code));
        EXPECT_EQ(key_text(glyph), std::string(1, static_cast<char>(code))) << code;
        // The same from an outside table, so an entry wrong both ways shows too.
        EXPECT_EQ(key_text(test_support::reference_cp437(static_cast<unsigned char>(code))),
                  std::string(1, static_cast<char>(code)))
            << code;
    }
    // The chart's glyphs of codes 1-31 typed come back as those codes.
    for (int code = 1; code < 32; ++code)
        EXPECT_EQ(key_text(test_support::cp437_chart_low[code - 1]), std::string(1, static_cast<char>(code))) << code;
}

// Keys without a character are character 0 and the PC scan code; F1-F6 are the ones the editor knows.
TEST(KeyTextTest, NamedKeysBecomeExtendedKeysOrTheirCharacter) {
    const struct {
        TerminalKey key;
        std::string expected;
    } cases[] = {
        {TerminalKey::f1, std::string("\0;", 2)},  {TerminalKey::f2, std::string("\0<", 2)},
        {TerminalKey::f3, std::string("\0=", 2)},  {TerminalKey::f4, std::string("\0>", 2)},
        {TerminalKey::f5, std::string("\0?", 2)},  {TerminalKey::f6, std::string("\0@", 2)},
        {TerminalKey::f7, screen::extended_key(65)},        {TerminalKey::f8, screen::extended_key(66)},
        {TerminalKey::f9, screen::extended_key(67)},        {TerminalKey::f10, screen::extended_key(68)},
        {TerminalKey::f11, screen::extended_key(133)},      {TerminalKey::f12, screen::extended_key(134)},
        {TerminalKey::up, screen::extended_key(72)},        {TerminalKey::down, screen::extended_key(80)},
        {TerminalKey::left, screen::extended_key(75)},      {TerminalKey::right, screen::extended_key(77)},
        {TerminalKey::home, screen::extended_key(71)},      {TerminalKey::end, screen::extended_key(79)},
        {TerminalKey::page_up, screen::extended_key(73)},   {TerminalKey::page_down, screen::extended_key(81)},
        {TerminalKey::insert, screen::extended_key(82)},    {TerminalKey::del, screen::extended_key(83)},
        {TerminalKey::back_tab, screen::extended_key(15)},
        {TerminalKey::backspace, "\b"},                     {TerminalKey::enter, "\r"},
    };
    for (const auto& c : cases) {
        const std::string text = key_text(c.key);
        EXPECT_EQ(text, c.expected) << static_cast<int>(c.key) << " gave " << dump(text);
    }
}

}  // namespace
