#pragma once
// Printed pages written as a PDF, one page per sheet. The sheet is US letter
// (612 x 792 points) unless the layout asks for A4. Characters are set in
// DejaVu Sans Mono, found through fontconfig and embedded as a subset with
// its Unicode map, so text can be searched and copied; a glyph is exactly one
// 1/10 inch cell wide, squeezed to 7/12 of that for condensed pitch. Each run
// of characters is placed at its own cell, so columns stay aligned whatever
// was overprinted or mixed on a line. Pages are written to the file as they
// come; the font follows at the end, holding only the characters printed.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "render/printer_model.h"

namespace render {

class TrueTypeFont;

inline constexpr char printout_font_family[] = "DejaVu Sans Mono";

// The bytes of the font file at `path`, which fontconfig named: opened without
// waiting and only as a regular file, so a FIFO there cannot hang the
// rendering. Throws RenderFailure (read_font, with the file named) when it
// cannot be read, is not a regular file, is empty or is larger than any font.
std::string read_font_file(const std::string& path);

// The paper of the PDF's pages. Letter is the printer's own sheet. A4 is
// narrower and taller: it keeps the 66 lines of a sheet and the 8-inch line,
// both centred on the page.
enum class Paper { letter, a4 };

// A laser printer cannot print the outer 1/4 inch of a sheet; the dot-matrix
// sheet uses all 11 inches. Fitting scales the 66 lines and the 8-inch line
// down, as little as needed, into what is left, centred.
inline constexpr double unprintable_margin_inches = 0.25;

struct PdfLayout {
    Paper paper = Paper::letter;
    bool fit = false;
};

// Where the dot-matrix sheet stands on a PDF page, in points: the point (x, y)
// of the sheet, from its top left corner, stands at (offset_x + scale * x,
// offset_y + scale * y) from the page's top left corner.
struct PageGeometry {
    double width = 0, height = 0;  // of the PDF page
    double scale = 1;
    double offset_x = 0, offset_y = 0;
};
PageGeometry page_geometry(const PdfLayout& layout);

class PdfPages {
public:
    // Writes the PDF to an open file, which stays the caller's to close;
    // throws RenderFailure when the font cannot be found.
    PdfPages(std::FILE* out, const std::string& title, const PdfLayout& layout = {});
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    void add_page(const Page& page);
    // Writes the font and the end of the PDF and flushes the file; throws
    // RenderFailure when anything could not be written. Without it the file is
    // left unfinished.
    void finish();

    // The code page 437 codes (32-254) that the font has no glyph for.
    std::vector<unsigned char> codes_without_glyph() const;

private:
    int new_object();
    void begin_object(int number);
    void write(const std::string& bytes);
    void write_font();

    std::FILE* out_;
    int write_errno_ = 0;
    std::uint64_t written_ = 0;
    PageGeometry geometry_;
    std::unique_ptr<TrueTypeFont> font_;
    std::array<std::uint16_t, 256> glyph_of_code_{};
    std::array<bool, 256> used_{};
    double font_size_ = 0;   // points, for a glyph one cell wide
    std::string title_;
    std::vector<std::uint64_t> offsets_;  // of each object, by number - 1
    int pages_ = 0;
    // Reused for every page.
    std::string content_;
    std::string compressed_;
};

}  // namespace render
