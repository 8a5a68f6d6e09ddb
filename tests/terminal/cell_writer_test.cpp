// The cell writer: the bytes that put cells on the terminal, a move or a
// change of colours only where the next cell needs one, and no reset after.
#include "terminal/cell_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using terminal::CellWriter;
using terminal::Look;
using terminal::TerminalCodes;

// Codes that read as what they do.
TerminalCodes codes(bool can_erase = true) {
    TerminalCodes c;
    c.move = [](int row, int column) { return "<m" + std::to_string(row) + "," + std::to_string(column) + ">"; };
    c.right = [](int columns) { return "<r" + std::to_string(columns) + ">"; };
    c.foreground = [](int colour) { return "<f" + std::to_string(colour) + ">"; };
    c.background = [](int colour) { return "<b" + std::to_string(colour) + ">"; };
    if (can_erase) c.erase = [](int count) { return "<e" + std::to_string(count) + ">"; };
    c.normal = "<0>";
    c.bold = "<B>";
    c.reverse = "<R>";
    return c;
}

const Look cyan_on_blue{87, 19};
const Look grey_on_red{248, 124};

// What a sequence of puts sends: the look and place of the terminal are known
// from the first cell on, so a neighbour in the same look costs its glyph
// alone, and an update ends on its last glyph, with nothing reset.
TEST(CellWriter, SendsOnlyWhatTheNextCellNeeds) {
    struct Put {
        int row, column;
        const char* glyph;
        Look look;
        bool wraps;
    };
    const struct {
        const char* what;
        std::vector<Put> puts;
        std::string expected;
    } cases[] = {
        {"neighbours alike", {{0, 0, "A", cyan_on_blue, false}, {0, 1, "B", cyan_on_blue, false}},
         "<m0,0><0><f87><b19>AB"},
        {"a new foreground only", {{3, 4, "A", cyan_on_blue, false}, {3, 5, "B", {200, 19}, false}},
         "<m3,4><0><f87><b19>A<f200>B"},
        {"along the row, then to another", {{2, 0, "A", cyan_on_blue, false}, {2, 9, "B", cyan_on_blue, false},
                                            {5, 1, "C", cyan_on_blue, false}},
         "<m2,0><0><f87><b19>A<r8>B<m5,1>C"},
        {"after the last column the cursor is not relied on",
         {{0, 79, "A", cyan_on_blue, true}, {1, 0, "B", cyan_on_blue, false}}, "<m0,79><0><f87><b19>A<m1,0>B"},
        {"bold and inverse go away all at once", {{0, 0, "A", {-1, -1, true, true}, false},
                                                  {0, 1, "B", {-1, -1, false, true}, false},
                                                  {0, 2, "C", {-1, -1, false, true}, false}},
         "<m0,0><0><B><R>A<0><R>BC"},
        {"back to the terminal's own colours", {{0, 0, "A", grey_on_red, false}, {0, 1, "B", Look{}, false}},
         "<m0,0><0><f248><b124>A<0>B"},
    };
    for (const auto& c : cases) {
        CellWriter writer{codes()};
        for (const Put& put : c.puts) writer.put(put.row, put.column, put.glyph, put.look, put.wraps);
        EXPECT_EQ(writer.take(), c.expected) << c.what;
    }
}

// Across updates the writer keeps what it knows: a keystroke in a field is
// its glyph; until the terminal library writes, after which it knows nothing.
TEST(CellWriter, KeepsTheTerminalsStateUntilSomethingElseWrites) {
    CellWriter writer{codes()};
    writer.put(6, 46, "1", grey_on_red, false);
    writer.take();
    writer.put(6, 47, "2", grey_on_red, false);
    EXPECT_EQ(writer.take(), "2");
    writer.normal();
    writer.normal();
    EXPECT_EQ(writer.take(), "<0>");
    writer.forget();
    writer.put(6, 48, "3", Look{}, false);
    EXPECT_EQ(writer.take(), "<m6,48><0>3");
}

// A run of blanks is erased where the terminal can, leaving the cursor at
// its start; the cell after it moves past.
TEST(CellWriter, ErasesBlanksWhereTheTerminalCan) {
    CellWriter writer{codes()};
    ASSERT_TRUE(writer.blank(4, 1, 20, cyan_on_blue));
    writer.put(4, 21, "X", cyan_on_blue, false);
    EXPECT_EQ(writer.take(), "<m4,1><0><f87><b19><e20><r20>X");
    CellWriter cannot{codes(false)};
    EXPECT_FALSE(cannot.blank(4, 1, 20, cyan_on_blue));
    EXPECT_EQ(cannot.take(), "");
}

}  // namespace
