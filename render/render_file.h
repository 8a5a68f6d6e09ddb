#pragma once
// A printer byte stream in a file laid out as the dot-matrix printer would,
// as PDF or as UTF-8 text.
// The input is read in chunks and every page is written as soon as it is
// complete, so a printout of any length needs the memory of one page. The
// name "-" stands for standard input (as the input) or standard output (as
// the output).

#include <string>

#include "platform/failure.h"
#include "render/pdf_pages.h"

namespace render {

// Where a rendering failed (within the range of batch mode and rendering).
namespace location {
inline constexpr int read_printout = 880;  // reading the printer byte stream
inline constexpr int write_output = 881;   // writing the PDF or the text
inline constexpr int find_font = 882;      // DejaVu Sans Mono is not installed
inline constexpr int open_printout = 883;  // opening the printer byte stream
inline constexpr int open_output = 884;    // creating the PDF or the text file
inline constexpr int same_file = 885;      // the output is the input itself
inline constexpr int read_font = 887;      // the font fontconfig names cannot be read
}  // namespace location

// A failure of a rendering: BASIC's error number and the step, as every
// failure has, and the system's own reason (an errno value; 0 for none, as
// for a named input that is a device rather than a file or a pipe).
struct RenderFailure : platform::Failure {
    int system_error;
    RenderFailure(int errno_value, int location);
};

// Renders the printer byte stream in the file prn_path as a PDF at pdf_path.
// Throws RenderFailure when a file cannot be read or written, and before
// anything is written when the output is the input itself (whatever name or
// link reaches it); a regular output file left unfinished by a failure is
// removed.
void render_pdf_file(const std::string& prn_path, const std::string& pdf_path, const PdfLayout& layout = {});

// The same pages as UTF-8 text (see page_text.h), a form feed between pages.
// Returns the number of pages.
int render_text_file(const std::string& prn_path, const std::string& txt_path);

}  // namespace render
