#pragma once
// Printed pages drawn into a PDF, one US-letter page (612 x 792 points) per
// sheet, through cairo's PDF surface. Characters are set in DejaVu Sans Mono,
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

class PdfPages {
public:
    // Creates (or truncates) the file; throws platform::Failure when the file
    // cannot be written or the font cannot be found.
    PdfPages(const std::string& pdf_path, const std::string& title);
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    void add_page(const Page& page);
    // Writes the end of the PDF and closes the file; throws platform::Failure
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
