#pragma once
// A printer byte stream in a file laid out as the dot-matrix printer would,
// as PDF or as UTF-8 text.
// The input is read in chunks and every page is written as soon as it is
// complete, so a printout of any length needs the memory of one page.

#include <cstdio>
#include <string>

namespace render {

// Where a rendering failed (within the range of batch mode and rendering).
namespace location {
inline constexpr int read_printout = 880;  // opening or reading the printer byte stream
inline constexpr int write_output = 881;   // creating or writing the PDF or the text
inline constexpr int find_font = 882;      // DejaVu Sans Mono is not installed
}  // namespace location

// Renders the printer byte stream in the file prn_path as a PDF at pdf_path.
// Throws platform::Failure when a file cannot be read or written; a PDF left
// unfinished by a failure is removed.
void render_pdf_file(const std::string& prn_path, const std::string& pdf_path);

// The same pages as UTF-8 text (see page_text.h), a form feed between pages,
// written to an open file. Returns the number of pages.
int render_text(const std::string& prn_path, std::FILE* out);

// The text pages into the file txt_path, which a failure removes again.
void render_text_file(const std::string& prn_path, const std::string& txt_path);

}  // namespace render
