#include "render/pdf_pages.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "platform/failure.h"
#include "render/render_file.h"
#include "screen/cp437.h"

// Fontconfig 2.14 leaks a few bytes while it parses its configuration, once
// per process. The leak checker of a sanitizer build sees only the library's
// own frames there, so it is told to pass over allocations by fontconfig.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_LEAK_CHECKED 1
#endif
#endif
#ifdef QUORVEL_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace render {
namespace {

constexpr double points_per_inch = 72.0;
constexpr double points_per_unit = points_per_inch / units_per_inch;
constexpr double line_height = points_per_inch / lines_per_inch;  // 12 points
// The baseline within a line's band: capitals and descenders sit inside the
// band, box-drawing glyphs reach its edges and join the lines above and below.
constexpr double baseline_in_line = 9.2;
constexpr double left_margin = left_margin_inches * points_per_inch;

cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
    auto* output = static_cast<PdfPages::Output*>(closure);
    if (output->write_errno != 0) return CAIRO_STATUS_WRITE_ERROR;
    if (std::fwrite(data, 1, length, output->file) != length) {
        output->write_errno = errno != 0 ? errno : EIO;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// DejaVu Sans Mono through fontconfig. A substitute would have other widths
// and lack the box glyphs, so anything else is a missing font.
cairo_font_face_t* find_printout_font() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(printout_font_family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* family = nullptr;
    if (match == nullptr || FcPatternGetString(match, FC_FAMILY, 0, &family) != FcResultMatch ||
        std::strcmp(reinterpret_cast<const char*>(family), printout_font_family) != 0) {
        if (match != nullptr) FcPatternDestroy(match);
        throw RenderFailure(ENOENT, location::find_font);
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);  // the face holds its own reference
    return face;
}

// The font at a size, for a page drawn at page_scale.
cairo_scaled_font_t* scaled_font(cairo_font_face_t* face, double x_scale, double y_scale, double page_scale) {
    cairo_matrix_t font_matrix;
    cairo_matrix_t page_matrix;
    cairo_matrix_init_scale(&font_matrix, x_scale, y_scale);
    cairo_matrix_init_scale(&page_matrix, page_scale, page_scale);
    cairo_font_options_t* options = cairo_font_options_create();
    // Unhinted metrics, so advances are the font's own and never rounded.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &font_matrix, &page_matrix, options);
    cairo_font_options_destroy(options);
    return font;
}

// cairo refuses a title that is not UTF-8; a file name of other bytes is
// read as code page 437, the character set the printouts themselves use.
bool is_utf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;  // shorter forms of the same character are not UTF-8
        if (lead < 0x80) {
            length = 1, code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// cairo refuses a title that is not UTF-8; a file name of other bytes is
// read as code page 437, the character set the printouts themselves use.
std::string title_text(const std::string& name) { return is_utf8(name) ? name : screen::cp437_to_utf8(name); }

}  // namespace

PageGeometry page_geometry(const PdfLayout& layout) {
    PageGeometry page;
    page.width = layout.paper == Paper::a4 ? 210 / 25.4 * points_per_inch : paper_width_inches * points_per_inch;
    page.height = layout.paper == Paper::a4 ? 297 / 25.4 * points_per_inch : paper_height_inches * points_per_inch;
    // What must show: the 8-inch line and the 66 lines of the sheet.
    const double line_width = printable_width * points_per_unit;
    const double sheet_height = lines_per_page * line_height;
    if (layout.fit) {
        const double margin = 2 * unprintable_margin_inches * points_per_inch;
        page.scale = std::min({1.0, (page.width - margin) / line_width, (page.height - margin) / sheet_height});
    }
    page.offset_x = (page.width - page.scale * line_width) / 2 - page.scale * left_margin;
    page.offset_y = (page.height - page.scale * sheet_height) / 2;
    return page;
}

PdfPages::PdfPages(std::FILE* out, const std::string& title, const PdfLayout& layout) {
    const PageGeometry page = page_geometry(layout);
    cairo_font_face_t* face = find_printout_font();
    // The font's advance at size 1 decides the size that makes a glyph one
    // 1/10 inch cell wide.
    cairo_scaled_font_t* unit_font = scaled_font(face, 1, 1, 1);
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(unit_font, "0", &extents);
    cairo_scaled_font_destroy(unit_font);
    const double size = normal_cell * points_per_unit / extents.x_advance;
    normal_font_ = scaled_font(face, size, size, page.scale);
    condensed_font_ = scaled_font(face, size * condensed_cell / normal_cell, size, page.scale);
    cairo_font_face_destroy(face);

    for (int code = 0; code < 256; ++code) {
        screen::append_utf8(utf8_[code], screen::cp437_to_unicode(static_cast<unsigned char>(code)));
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(normal_font_, 0, 0, utf8_[code].data(),
                                             static_cast<int>(utf8_[code].size()), &glyphs, &count, nullptr,
                                             nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
            count == 1)
            glyph_index_[code] = glyphs[0].index;
        cairo_glyph_free(glyphs);
    }

    output_.file = out;
    surface_ = cairo_pdf_surface_create_for_stream(write_to_file, &output_, page.width, page.height);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title_text(title).c_str());
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "quorvel render");
    cr_ = cairo_create(surface_);
    cairo_translate(cr_, page.offset_x, page.offset_y);
    cairo_scale(cr_, page.scale, page.scale);
    cairo_set_source_rgb(cr_, 0, 0, 0);
}

PdfPages::~PdfPages() {
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    cairo_scaled_font_destroy(normal_font_);
    cairo_scaled_font_destroy(condensed_font_);
}

void PdfPages::check_status() {
    if (output_.write_errno != 0) throw RenderFailure(output_.write_errno, location::write_output);
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
        throw RenderFailure(EIO, location::write_output);
}

void PdfPages::add_page(const Page& page) {
    // One run of glyphs per pitch, each glyph at its own cell.
    for (const bool condensed : {false, true}) {
        glyphs_.clear();
        clusters_.clear();
        text_.clear();
        for (const Strike& strike : page.strikes) {
            if (strike.condensed != condensed) continue;
            glyphs_.push_back({glyph_index_[strike.code], left_margin + strike.x * points_per_unit,
                               strike.line * line_height + baseline_in_line});
            const std::string& utf8 = utf8_[strike.code];
            text_ += utf8;
            clusters_.push_back({static_cast<int>(utf8.size()), 1});
        }
        if (glyphs_.empty()) continue;
        cairo_set_scaled_font(cr_, condensed ? condensed_font_ : normal_font_);
        cairo_show_text_glyphs(cr_, text_.data(), static_cast<int>(text_.size()), glyphs_.data(),
                               static_cast<int>(glyphs_.size()), clusters_.data(),
                               static_cast<int>(clusters_.size()), cairo_text_cluster_flags_t{});
    }
    cairo_show_page(cr_);
    check_status();
}

void PdfPages::finish() {
    assert(surface_ != nullptr);
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    const bool flushed = std::fflush(output_.file) == 0;
    if (output_.write_errno != 0) throw RenderFailure(output_.write_errno, location::write_output);
    if (!flushed) throw RenderFailure(errno, location::write_output);
    if (status != CAIRO_STATUS_SUCCESS) throw RenderFailure(EIO, location::write_output);
}

std::vector<unsigned char> PdfPages::codes_without_glyph() const {
    std::vector<unsigned char> missing;
    for (int code = 32; code < 255; ++code)
        if (code != 127 && glyph_index_[code] == 0) missing.push_back(static_cast<unsigned char>(code));
    return missing;
}

}  // namespace render
