#include "screen/console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "values/cp437.h"
#include "screen/key_text.h"
#include "tests/support/virtual_device.h"

namespace {

using screen::Console;
using test_support::VirtualDevice;

// Text that reaches past column 80 continues at column 1 of the next row.
TEST(Console, WriteTextWrapsAtColumn80) {
    VirtualDevice device;
    Console console{device};
    console.clear_screen();
    console.move_cursor(3, 78);
    console.write_text("ABCDE");
    EXPECT_EQ(console.row_text(3).substr(77), "ABC");
    EXPECT_EQ(console.row_text(4).substr(0, 3), "DE ");
    EXPECT_EQ(console.cursor_row(), 4);
    EXPECT_EQ(console.cursor_column(), 3);
}

// Filling a row up to column 80 moves nothing: the next character, not the
// 80th, goes to the row below, so a frame reaching (24, 80) never scrolls.
TEST(Console, WriteToColumn80DefersTheWrap) {
    VirtualDevice device;
    Console console{device};
    console.clear_screen();
    console.move_cursor(1, 1);
    console.write_text("top");
    console.move_cursor(24, 1);
    console.write_text(std::string(80, 'x'));
    EXPECT_EQ(console.row_text(1).substr(0, 3), "top");
    EXPECT_EQ(console.row_text(24), std::string(80, 'x'));
    EXPECT_EQ(console.cursor_row(), 24);
    EXPECT_EQ(console.cursor_column(), 80);
    console.write_text("y");  // now the row is passed: rows 1-24 scroll
    EXPECT_EQ(console.row_text(23), std::string(80, 'x'));
    EXPECT_EQ(console.row_text(24).substr(0, 2), "y ");
    // A line end right behind column 80 goes to the next row, with no empty row between.
    console.move_cursor(5, 1);
    console.write_text(std::string(80, 'z'));
    console.end_line();
    EXPECT_EQ(console.cursor_row(), 6);
    EXPECT_EQ(console.cursor_column(), 1);
}

// end_line on row 24 scrolls rows 1-24 up, blanks row 24 in the current
// colours, and leaves row 25 where it is.
TEST(Console, EndLineScrollsRowsOneToTwentyFour) {
    VirtualDevice device;
    Console console{device};
    console.clear_screen();
    console.move_cursor(1, 1);
    console.write_text("top");
    console.move_cursor(24, 1);
    console.write_text("bottom");
    console.move_cursor(25, 1);
    console.write_text("legend");
    console.set_colours(11, 1);
    console.move_cursor(24, 7);
    console.end_line();
    EXPECT_EQ(console.row_text(23).substr(0, 6), "bottom");
    EXPECT_EQ(console.row_text(24), std::string(80, ' '));
    EXPECT_EQ(console.cell(24, 1).bg, 1);
    EXPECT_EQ(console.row_text(25).substr(0, 6), "legend");
    EXPECT_EQ(console.row_text(1).substr(0, 3), "   ");
    EXPECT_EQ(console.cursor_row(), 24);
    EXPECT_EQ(console.cursor_column(), 1);
}

// clear_screen blanks all 25 rows in the current colours and homes the cursor.
TEST(Console, ClearScreenIncludesRow25) {
    VirtualDevice device;
    Console console{device};
    console.move_cursor(25, 1);
    console.write_text("legend");
    console.set_colours(7, 4);
    console.clear_screen();
    EXPECT_EQ(console.row_text(25), std::string(80, ' '));
    EXPECT_EQ(console.cell(25, 80).bg, 4);
    EXPECT_EQ(console.cursor_row(), 1);
    EXPECT_EQ(console.cursor_column(), 1);
}

// centre_text starts at 40 - n/2, a half rounding up; the empty text leaves the cursor at column 40.
TEST(Console, CentreText) {
    const struct {
        const char* text;
        int start;
    } cases[] = {{"Incorrect file name.  Try again.", 24}, {"Computing balances...", 30}, {"", 40}, {"A", 40},
                 {"ABC", 39}, {"QUORVEL REPORT SYSTEM  vB.3", 27}};
    for (const auto& c : cases) {
        VirtualDevice device;
        Console console{device};
        console.clear_screen();
        console.centre_text(20, c.text);
        const std::string row = console.row_text(20);
        const std::size_t length = std::string(c.text).size();
        EXPECT_EQ(console.cursor_column(), c.start + static_cast<int>(length)) << c.text;
        if (length > 0) {
            EXPECT_EQ(row.substr(c.start - 1, length), c.text);
            EXPECT_EQ(row[c.start - 2], ' ') << c.text;
        }
    }
}

// Only the three-argument form sets the border; colours repaint nothing.
TEST(Console, SetColours) {
    VirtualDevice device;
    Console console{device};
    console.write_text("x");
    console.set_colours(11, 1);
    EXPECT_EQ(console.border(), 0);
    EXPECT_EQ(console.cell(1, 1).fg, 7);
    console.set_colours(11, 1, 1);
    EXPECT_EQ(console.border(), 1);
    EXPECT_EQ(console.fg(), 11);
    EXPECT_EQ(console.bg(), 1);
}


// A device that raises its frame flag by hand and counts the frames the console asks for.
class FramedDevice : public VirtualDevice {
public:
    const std::atomic<bool>* frame_flag() const override { return &due; }
    void frame_due(const Console& console) override {
        ++frames;
        seen = console.row_text(1).substr(0, 8);
        due = false;
    }
    std::atomic<bool> due{false};
    int frames = 0;
    std::string seen;
};

// While work runs, a change shows a frame only when one is due, the frame
// holds the change that found the flag raised, and a frame is never sent per
// change: a thousand writes with the flag down send none.
TEST(Console, ChangesShowAFrameOnlyWhenOneIsDue) {
    FramedDevice device;
    Console console{device};
    for (int i = 0; i < 1000; ++i) {
        console.move_cursor(1, 1);
        console.write_text("COUNT " + std::to_string(i % 10));
    }
    EXPECT_EQ(device.frames, 0);
    EXPECT_EQ(device.presents(), 0);
    // Each kind of change answers a raised flag, once.
    const struct {
        const char* what;
        void (*change)(Console&);
    } changes[] = {
        {"write_text", [](Console& c) { c.write_text("x"); }},
        {"end_line", [](Console& c) { c.end_line(); }},
        {"clear_screen", [](Console& c) { c.clear_screen(); }},
        {"move_cursor", [](Console& c) { c.move_cursor(3, 3); }},
        {"border", [](Console& c) { c.set_colours(7, 0, 3); }},
    };
    for (const auto& c : changes) {
        const int before = device.frames;
        device.due = true;
        c.change(console);
        c.change(console);
        EXPECT_EQ(device.frames, before + 1) << c.what;
    }
    // The frame shows the change that found the flag.
    console.clear_screen();
    console.write_text("COUNT 1");
    device.due = true;
    console.move_cursor(1, 1);
    console.write_text("COUNT 2");
    EXPECT_EQ(device.seen, "COUNT 1 ");  // the move found the flag, before the write
    device.due = true;
    console.write_text("");  // writing nothing is no change
    EXPECT_TRUE(device.due.load());
}

// A device without a frame flag is shown only when keys are read: the batch
// mode's work pays nothing for the screen.
TEST(Console, NoFrameFlagNoFrames) {
    VirtualDevice device{test_support::keys("a")};
    Console console{device};
    for (int i = 0; i < 100; ++i) console.write_text("x");
    EXPECT_EQ(device.presents(), 0);
    console.wait_key();
    EXPECT_EQ(device.presents(), 1);
}

// to_upper_key folds by the PC rule, once.
TEST(KeyText, ToUpperKey) {
    const struct {
        std::string key;
        std::string expected;
    } cases[] = {
        {"a", "A"}, {"z", "Z"}, {"Z", "Z"}, {"1", "1"}, {"\x5b", "\x3b"}, {"\x7b", "\x5b"},
        {std::string(1, '\xc8'), std::string(1, '\xa8')}, {"\x7f", "\x5f"},
        {screen::extended_key(59), screen::extended_key(59)}, {"", ""}, {"\r", "\r"},
    };
    for (const auto& c : cases) EXPECT_EQ(screen::to_upper_key(c.key), c.expected) << int(c.key.empty() ? -1 : (unsigned char)c.key[0]);
}

// Every code page 437 byte survives the trip through Unicode; no glyph is a control character.
TEST(Cp437, RoundTripAndNoControlCharacters) {
    for (int code = 1; code < 256; ++code) {
        const char32_t glyph = values::cp437_to_unicode(static_cast<unsigned char>(code));
        EXPECT_GE(glyph, 0x20u) << code;
        EXPECT_FALSE(glyph >= 0x7f && glyph < 0xa0) << code;
        EXPECT_EQ(values::unicode_to_cp437(glyph), code == 32 ? 32 : code) << code;
    }
    EXPECT_EQ(values::cp437_to_utf8("\xc9\xcd\xbb\xb0\xdb"), "╔═╗░█");
    EXPECT_EQ(values::utf8_to_cp437("╔═╗░█é"), "\xc9\xcd\xbb\xb0\xdb\x82");
    EXPECT_EQ(values::utf8_to_cp437("a\xe2\x82"), "a");  // a cut sequence is dropped
}

}  // namespace
