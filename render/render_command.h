#pragma once
// quorvel render FILE.PRN -o OUT.pdf | --text [-o OUT.txt]: a printer byte
// stream laid out as the dot-matrix printer would, as PDF or as UTF-8 text.

#include <string>

namespace render {

// argv[0] is "render". Returns the exit status.
int render_command(int argc, char** argv);

// Renders the printer byte stream in the file prn_path as a PDF at pdf_path.
// Throws platform::Failure when a file cannot be read or written.
void render_pdf_file(const std::string& prn_path, const std::string& pdf_path);

}  // namespace render
