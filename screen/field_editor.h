#pragma once
// The masked field editor: one answer typed into a fixed-width field. Mask
// character "9" takes "-" through "9", "X" takes space through "Z" (letters
// folded to upper case), any other character is a literal the editor writes by
// itself. Ends on ENTER, F1-F6, or by itself past the last position, and
// shows the field as it ends before it returns.

#include <string>
#include <string_view>

#include "screen/console.h"

namespace screen {

struct FieldResult {
    std::string text;  // literals included, at most the mask's length
    int key_code = 0;  // 0 accepted, 1-6 F1-F6, 7 ENTER with nothing typed
    bool operator==(const FieldResult&) const = default;
};

inline constexpr std::string_view key_legend =
    "     F1-EXIT  F2-BACK  F3-CONSOLE (SCREEN)  F4-PRINTER  F5-SKIP  F6-SAVE";

FieldResult edit_field(Console& console, const ColourScheme& scheme, std::string_view mask, int row, int column);

}  // namespace screen
