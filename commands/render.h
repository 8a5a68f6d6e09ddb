#pragma once
// quorvel render: a printout laid out as pages, as PDF or as UTF-8 text.
// The pages are made by a helper program of its own, quorvel-render, installed
// in libexec/quorvel: only a rendering loads the PDF libraries, so every other
// use of quorvel starts without them.

#include <cstdint>
#include <string>

namespace commands {

// argv[0] is "render". Runs quorvel-render in place of this process with the
// same arguments; returns (status 1, with a message) only when it cannot.
int render_command(int argc, char** argv);

// Lays out the printer byte stream in prn_path, from byte `from` on, as a PDF
// at pdf_path through quorvel-render, which names any failure on standard
// error; throws platform::Failure when it fails or cannot be run. A part of
// the file is handed to the helper as its standard input, opened as every
// input is (never waiting, a regular file only).
void render_pdf_file(const std::string& prn_path, const std::string& pdf_path, std::int64_t from = 0);

// The path of quorvel-render: in the installed helpers' folder, or beside the
// running executable in the build tree.
std::string render_program_path();

}  // namespace commands
