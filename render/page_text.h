#pragma once
// A printed page as UTF-8 text, for reading and searching a printout without a
// PDF viewer. Each printer line is one text line, trailing spaces removed, down
// to the last line with anything on it. A character stands in the text column
// of its cell: the number of cells the carriage crossed since the last carriage
// return, whatever their pitch, so a condensed line keeps its 137 columns and a
// line that mixes pitches reads on without gaps or overlaps. A cell struck
// twice (a carriage return without a line feed) shows the later character.

#include <string>

#include "render/printer_model.h"

namespace render {

std::string page_text(const Page& page);

}  // namespace render
