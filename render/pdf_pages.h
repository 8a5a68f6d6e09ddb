#pragma once
// Printed pages drawn into a PDF, one page per sheet, through cairo's PDF
// surface. The sheet is US letter (612 x 792 points) unless the layout asks
// for A4. Characters are set in DejaVu Sans Mono,
// found through fontconfig, sized so that a glyph is exactly one 1/10 inch
// cell wide and squeezed to 7/12 of that width for condensed pitch. Each
// character is placed at its own cell, so columns stay aligned whatever was
// overprinted or mixed on a line. Pages are written to the file as they come.

#include <cstdio>
#include <string>
#include <vector>

#include <cairo.h>

#include "render/printer_model.h"

namespace render {

inline constexpr char printout_font_family[] = "DejaVu Sans Mono";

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

// Where the dot-matrix sheet stands on a PDF page, in points: a PDF point
// (x, y) from the top left corner shows the sheet's point (x, y) at
// (offset_x + scale * x, offset_y + scale * y).
struct PageGeometry {
    double width = 0, height = 0;  // of the PDF page
    double scale = 1;
    double offset_x = 0, offset_y = 0;
};
PageGeometry page_geometry(const PdfLayout& layout);

class PdfPages {
public:
    // Writes the PDF to an open file, which stays the caller's to close;
    // throws platform::Failure when the font cannot be found.
    PdfPages(std::FILE* out, const std::string& title, const PdfLayout& layout = {});
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    void add_page(const Page& page);
    // Writes the end of the PDF and flushes the file; throws platform::Failure
    // when anything could not be written. Without it the file is left unfinished.
    void finish();

    // The code page 437 codes (32-254) that the font has no glyph for.
    std::vector<unsigned char> codes_without_glyph() const;

    // Flushes cairo's failure of a write into a platform::Failure; public for
    // the stream callback only.
    struct Output {
        std::FILE* file = nullptr;
        int write_errno = 0;
    };

private:
    void check_status();

    Output output_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    cairo_scaled_font_t* normal_font_ = nullptr;
    cairo_scaled_font_t* condensed_font_ = nullptr;
    unsigned long glyph_index_[256] = {};
    std::string utf8_[256];
    // Reused for every page.
    std::vector<cairo_glyph_t> glyphs_;
    std::vector<cairo_text_cluster_t> clusters_;
    std::string text_;
};

}  // namespace render
