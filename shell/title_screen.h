#pragma once
// Start-up and the title screen: the initial state (general trap, unlimited
// printer line width, default colours), then a framed title whose block-letter
// banner cycles through the colours 1-15 until the user answers the monitor
// question: C for the colour scheme, M for monochrome.

#include <array>
#include <string_view>

#include "shell/program.h"

namespace shell {

// One part of the banner: three rows of code page 437 block glyphs (223, 220,
// 219 and the space), each written from `column` on rows row, row + 1, row + 2.
struct BannerPart {
    int row;
    int column;
    std::array<std::string_view, 3> rows;
};
// QUOR and VEL spell the product name, the third part REPORT SYSTEM.
extern const std::array<BannerPart, 3> banner_parts;

Step start_program(Program& program);
Step title_screen(Program& program);

}  // namespace shell
