// The key mapping: what the terminal reports becomes the PC's key text.
#include "terminal/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "values/cp437.h"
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
        const char32_t glyph = values::cp437_to_unicode(static_cast<unsigned char>(code));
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

// The keyboard buffer keeps fifteen keys in the order typed; the sixteenth is refused.
TEST(KeyBufferTest, KeepsFifteenKeysAndRefusesTheSixteenth) {
    terminal::KeyBuffer buffer;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(buffer.add(std::string(1, static_cast<char>('a' + i)), 0)) << i;
    EXPECT_FALSE(buffer.add("z", 0));
    std::string read;
    for (std::string key = buffer.take(0); !key.empty(); key = buffer.take(0)) read += key;
    EXPECT_EQ(read, "abcdefghijklmno");
    // Read out, it takes keys again.
    EXPECT_TRUE(buffer.add("p", 0));
    EXPECT_EQ(buffer.take(0), "p");
}

// Escape, then a digit 1-6 within the window, is F1-F6; anything else after an
// Escape leaves both keys as they were typed. Times in milliseconds.
TEST(KeyBufferTest, EscapeThenDigitIsAFunctionKey) {
    const std::string esc = screen::escape_key;
    const long window = terminal::KeyBuffer::escape_window_ms;
    const struct {
        const char* what;
        std::vector<std::pair<std::string, long>> typed;
        long read_at;
        std::vector<std::string> expected;
    } cases[] = {
        {"Escape 1", {{esc, 0}, {"1", 5}}, 5, {std::string("\0;", 2)}},
        {"Escape 6", {{esc, 0}, {"6", 900}}, 900, {std::string("\0@", 2)}},
        {"Alt-3 (both at once)", {{esc, 0}, {"3", 0}}, 0, {std::string("\0=", 2)}},
        {"Escape 7", {{esc, 0}, {"7", 5}}, 5, {esc, "7"}},
        {"Escape 0", {{esc, 0}, {"0", 5}}, 5, {esc, "0"}},
        {"Escape a", {{esc, 0}, {"a", 5}}, 5, {esc, "a"}},
        {"Escape Up", {{esc, 0}, {screen::extended_key(72), 5}}, 5, {esc, screen::extended_key(72)}},
        {"Escape, 1 too late", {{esc, 0}, {"1", window}}, window, {esc, "1"}},
        {"Escape Escape 2", {{esc, 0}, {esc, 1}, {"2", 2}}, 2, {esc, std::string("\0<", 2)}},
        {"1 Escape", {{"1", 0}, {esc, 1}}, 1 + window, {"1", esc}},
        {"Escape alone, window passed", {{esc, 0}}, window, {esc}},
    };
    for (const auto& c : cases) {
        terminal::KeyBuffer buffer;
        for (const auto& [key, at] : c.typed) buffer.add(key, at);
        std::vector<std::string> read;
        for (std::string key = buffer.take(c.read_at); !key.empty(); key = buffer.take(c.read_at)) read.push_back(key);
        EXPECT_EQ(read, c.expected) << c.what;
        EXPECT_TRUE(buffer.empty()) << c.what;
    }
}

// A lone Escape is held until its window has passed, and says how long it may still wait.
TEST(KeyBufferTest, ALoneEscapeWaitsItsWindow) {
    const long window = terminal::KeyBuffer::escape_window_ms;
    terminal::KeyBuffer buffer;
    EXPECT_EQ(buffer.escape_wait_ms(0), 0);
    buffer.add(screen::escape_key, 100);
    EXPECT_EQ(buffer.take(100), "");
    EXPECT_EQ(buffer.escape_wait_ms(100), window);
    EXPECT_EQ(buffer.escape_wait_ms(100 + window - 1), 1);
    EXPECT_EQ(buffer.take(100 + window - 1), "");
    EXPECT_EQ(buffer.escape_wait_ms(100 + window), 0);
    // The digit typed in time still makes the function key, read late or not.
    buffer.add("4", 100 + window - 1);
    EXPECT_EQ(buffer.escape_wait_ms(100 + window - 1), 0);
    EXPECT_EQ(buffer.take(100 + 5 * window), std::string("\0>", 2));
}

}  // namespace
