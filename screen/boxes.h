#pragma once
// Rectangle outlines in four styles, drawn in the current colours: 1 double
// line, 2 single line, 3 medium shade, any other value full blocks. Only the
// outline's cells are written; the inside is left as it was.

#include "screen/console.h"

namespace screen {

void draw_box(Console& console, int top, int left, int bottom, int right, int style);

}  // namespace screen
