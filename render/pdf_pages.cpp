#include "render/pdf_pages.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "render/font_subset.h"
#include "render/render_file.h"
#include "values/cp437.h"

// Fontconfig 2.14 leaks a few bytes while it parses its configuration, once
// per process. The leak checker of a sanitizer build sees only the library's
// own frames there, so it is told to pass over allocations by fontconfig, and
// not to list that at every exit.
#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_LEAK_CHECKED 1
#endif
#endif
#ifdef QUORVEL_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace render {
namespace {

constexpr double points_per_inch = 72.0;
constexpr double points_per_unit = points_per_inch / units_per_inch;
constexpr double line_height = points_per_inch / lines_per_inch;  // 12 points
constexpr double left_margin = left_margin_inches * points_per_inch;
// Positions on the sheet in tenths of a point: a unit is 6, a line 120. The
// baseline stands 9.2 points down a line's band: capitals and descenders sit
// inside the band, box-drawing glyphs reach its edges and join the lines above
// and below.
constexpr int tenths_per_unit = 6;
constexpr int tenths_per_line = 120;
constexpr int baseline_tenths = 92;
constexpr int left_margin_tenths = 180;

// The fixed objects of the file; the pages follow from first_page_object.
constexpr int catalog_object = 1;
constexpr int pages_object = 2;
constexpr int font_object = 3;
constexpr int descriptor_object = 4;
constexpr int font_file_object = 5;
constexpr int to_unicode_object = 6;
constexpr int info_object = 7;
constexpr int first_page_object = 8;

// Tenths as a PDF number: 1234 gives 123.4, -50 gives -5, 7 gives 0.7.
void append_tenths(std::string& out, int tenths) {
    if (tenths < 0) {
        out += '-';
        tenths = -tenths;
    }
    char digits[16];
    int n = 0;
    int whole = tenths / 10;
    do {
        digits[n++] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    while (n > 0) out += digits[--n];
    if (tenths % 10 != 0) {
        out += '.';
        out += static_cast<char>('0' + tenths % 10);
    }
}

// Any other number, to six decimals, without trailing zeros.
std::string number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    std::string out = text;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    return out == "-0" ? "0" : out;
}

}  // namespace

// The font file that fontconfig named: an input like any other, so it is
// opened without waiting and must be a regular file (a FIFO put there would
// hang the rendering), and one that cannot be read is told as such.
namespace {

[[noreturn]] void font_unreadable(const std::string& path, int errno_value, const char* reason = "") {
    RenderFailure failure(errno_value, location::read_font);
    failure.file = path;
    failure.reason = reason;
    throw failure;
}

}  // namespace

std::string read_font_file(const std::string& path) {
    constexpr std::int64_t most_bytes = std::int64_t{64} << 20;
    std::string bytes;
    try {
        bytes = platform::read_regular_file(path, most_bytes, location::read_font);
    } catch (const platform::Failure& failure) {
        if (failure.system_error != 0) font_unreadable(path, failure.system_error);
        font_unreadable(path, 0, failure.operation == "read" ? "larger than any font" : "not a regular file");
    }
    if (bytes.empty()) font_unreadable(path, 0, "an empty file");
    return bytes;
}

namespace {

// DejaVu Sans Mono's file through fontconfig. A substitute would have other
// widths and lack the box glyphs, so anything else is a missing font.
std::string find_printout_font() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(printout_font_family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    const bool found = match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                       std::strcmp(reinterpret_cast<const char*>(family), printout_font_family) == 0 &&
                       FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                       (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch || index == 0);
    const std::string path = found ? reinterpret_cast<const char*>(file) : "";
    if (match != nullptr) FcPatternDestroy(match);
    if (path.empty()) throw RenderFailure(ENOENT, location::find_font);
    return read_font_file(path);
}

// The code points of UTF-8 text, or nothing when it is not UTF-8.
bool decode_utf8(const std::string& text, std::u32string& out) {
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
        out += code;
        i += length;
    }
    return true;
}

void append_hex4(std::string& out, unsigned value) {
    static const char hex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[value >> shift & 0xF];
}

// A PDF text string in UTF-16 with its byte order mark. A file name of
// bytes that are not UTF-8 is read as code page 437, the character set the
// printouts themselves use.
std::string text_string(const std::string& text) {
    std::u32string characters;
    if (!decode_utf8(text, characters)) {
        characters.clear();
        for (char c : text) characters += values::cp437_to_unicode(static_cast<unsigned char>(c));
    }
    std::string out = "<FEFF";
    for (char32_t c : characters) {
        if (c < 0x10000) {
            append_hex4(out, static_cast<unsigned>(c));
        } else {
            append_hex4(out, static_cast<unsigned>(0xD800 + ((c - 0x10000) >> 10)));
            append_hex4(out, static_cast<unsigned>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return out + ">";
}

// Deflates data for a stream, at zlib's fastest level: a printout's pages come
// out about 6 % larger than at the default level, in two thirds of the time.
// A page holds a few kilobytes, for which a hash table of 2^12 entries (memory
// level 5) compresses as well as the default 2^15 and is cleared sooner.
std::string& deflated(const std::string& data, std::string& out) {
    z_stream stream{};
    constexpr int window_bits = 15, memory_level = 5;
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, window_bits, memory_level, Z_DEFAULT_STRATEGY) != Z_OK)
        throw RenderFailure(ENOMEM, location::write_output);
    out.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    [[maybe_unused]] const int status = deflate(&stream, Z_FINISH);
    assert(status == Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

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

PdfPages::PdfPages(std::FILE* out, const std::string& title, const PdfLayout& layout)
    : out_(out), geometry_(page_geometry(layout)), font_(std::make_unique<TrueTypeFont>(find_printout_font())),
      title_(title) {
    for (int code = 32; code < 255; ++code)
        if (code != 127) glyph_of_code_[code] = font_->glyph_index(values::cp437_to_unicode(static_cast<unsigned char>(code)));
    used_[' '] = true;  // runs of characters hold the spaces between them
    // The size that makes the advance of a glyph one 1/10 inch cell.
    font_size_ = normal_cell * points_per_unit * font_->units_per_em() / font_->advance(glyph_of_code_['0']);
    offsets_.resize(first_page_object - 1);
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

PdfPages::~PdfPages() = default;

int PdfPages::new_object() {
    offsets_.push_back(0);
    return static_cast<int>(offsets_.size());
}

void PdfPages::begin_object(int number) {
    offsets_[number - 1] = written_;
    write(std::to_string(number) + " 0 obj\n");
}

void PdfPages::write(const std::string& bytes) {
    if (write_errno_ == 0 && std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size())
        write_errno_ = errno != 0 ? errno : EIO;
    written_ += bytes.size();
}

void PdfPages::add_page(const Page& page) {
    // The sheet's top left corner, y downwards, in points; text set upright again by its matrix.
    std::string& c = content_;
    c.clear();
    c += number(geometry_.scale) + " 0 0 " + number(-geometry_.scale) + " " + number(geometry_.offset_x) + " " +
         number(geometry_.height - geometry_.offset_y) + " cm\nBT\n/F1 " + number(font_size_) + " Tf\n";
    // Runs of characters of one pitch on one line, left to right with spaces
    // between; anything else (a return, a pitch change) starts a new run.
    bool open = false;
    int line = 0, next_x = 0;
    bool condensed = false;
    const auto close_run = [&] {
        if (open) c += ")Tj\n";
        open = false;
    };
    for (const Strike& strike : page.strikes) {
        const int cell = strike.condensed ? condensed_cell : normal_cell;
        const int gap = strike.x - next_x;
        if (open && strike.line == line && strike.condensed == condensed && gap >= 0 && gap % cell == 0 &&
            gap <= 24 * cell) {
            c.append(static_cast<std::size_t>(gap / cell), ' ');
        } else {
            close_run();
            c += strike.condensed ? "0.583333 0 0 -1 " : "1 0 0 -1 ";
            append_tenths(c, left_margin_tenths + strike.x * tenths_per_unit);
            c += ' ';
            append_tenths(c, strike.line * tenths_per_line + baseline_tenths);
            c += " Tm(";
            open = true;
            line = strike.line;
            condensed = strike.condensed;
        }
        const char code = static_cast<char>(strike.code);
        if (code == '(' || code == ')' || code == '\\') c += '\\';
        c += code;
        used_[strike.code] = true;
        next_x = strike.x + cell;
    }
    close_run();
    c += "ET\n";

    const int page_object = new_object();
    const int content_object = new_object();
    assert(page_object == first_page_object + 2 * pages_);
    ++pages_;
    begin_object(page_object);
    write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(geometry_.width) + " " + number(geometry_.height) +
          "] /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(content_object) +
          " 0 R >>\nendobj\n");
    deflated(content_, compressed_);
    begin_object(content_object);
    write("<< /Length " + std::to_string(compressed_.size()) + " /Filter /FlateDecode >>\nstream\n");
    write(compressed_);
    write("\nendstream\nendobj\n");
    if (write_errno_ != 0) throw RenderFailure(write_errno_, location::write_output);
}

void PdfPages::write_font() {
    // A subset's name begins with six capitals of its own; these come from
    // the codes it holds, so the same printout gives the same file.
    std::uint32_t hash = 2166136261u;
    for (int code = 0; code < 256; ++code) hash = (hash ^ (used_[code] ? code + 1u : 0u)) * 16777619u;
    std::string name;
    for (int k = 0; k < 6; ++k, hash /= 26) name += static_cast<char>('A' + hash % 26);
    name += '+';
    for (const char* p = printout_font_family; *p != '\0'; ++p)
        if (*p != ' ') name += *p;

    const double per_unit = 1000.0 / font_->units_per_em();
    std::string widths;
    for (int code = 0; code < 256; ++code)
        widths += number(font_->advance(glyph_of_code_[code]) * per_unit) + (code % 16 == 15 ? "\n" : " ");
    begin_object(font_object);
    write("<< /Type /Font /Subtype /TrueType /BaseFont /" + name + " /FirstChar 0 /LastChar 255\n/Widths [" + widths +
          "]\n/FontDescriptor 4 0 R /ToUnicode 6 0 R >>\nendobj\n");
    // Flags: fixed pitch (1) and symbolic (4), as the glyphs are the font's own codes.
    begin_object(descriptor_object);
    write("<< /Type /FontDescriptor /FontName /" + name + " /FontFamily (" + printout_font_family +
          ") /Flags 5 /FontBBox [" + number(font_->x_min() * per_unit) + " " + number(font_->y_min() * per_unit) + " " +
          number(font_->x_max() * per_unit) + " " + number(font_->y_max() * per_unit) + "] /ItalicAngle 0 /Ascent " +
          number(font_->ascent() * per_unit) + " /Descent " + number(font_->descent() * per_unit) + " /CapHeight " +
          number(font_->y_max() * per_unit) + " /StemV 80 /FontFile2 5 0 R >>\nendobj\n");

    const std::string subset = font_->subset(used_, glyph_of_code_);
    deflated(subset, compressed_);
    begin_object(font_file_object);
    write("<< /Length " + std::to_string(compressed_.size()) + " /Length1 " + std::to_string(subset.size()) +
          " /Filter /FlateDecode >>\nstream\n");
    write(compressed_);
    write("\nendstream\nendobj\n");

    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    std::vector<int> codes;
    for (int code = 32; code < 256; ++code)
        if (used_[code]) codes.push_back(code);
    for (std::size_t from = 0; from < codes.size(); from += 100) {
        const std::size_t to = std::min(codes.size(), from + 100);
        cmap += std::to_string(to - from) + " beginbfchar\n";
        for (std::size_t k = from; k < to; ++k) {
            static const char hex[] = "0123456789ABCDEF";
            cmap += '<';
            cmap += hex[codes[k] >> 4];
            cmap += hex[codes[k] & 0xF];
            cmap += "> <";
            append_hex4(cmap, static_cast<unsigned>(values::cp437_to_unicode(static_cast<unsigned char>(codes[k]))));
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    deflated(cmap, compressed_);
    begin_object(to_unicode_object);
    write("<< /Length " + std::to_string(compressed_.size()) + " /Filter /FlateDecode >>\nstream\n");
    write(compressed_);
    write("\nendstream\nendobj\n");
}

void PdfPages::finish() {
    write_font();
    // Page k (from 0) is object first_page_object + 2k, its content the next.
    // The page list and the cross-reference table go out in pieces, so the
    // end of a long printout needs no more memory than a page.
    begin_object(pages_object);
    write("<< /Type /Pages /Count " + std::to_string(pages_) + " /Kids [");
    std::string piece;
    for (int k = 0; k < pages_; ++k) {
        piece += std::to_string(first_page_object + 2 * k) + (k % 10 == 9 ? " 0 R\n" : " 0 R ");
        if (piece.size() > 60000) write(piece), piece.clear();
    }
    write(piece + "] >>\nendobj\n");
    begin_object(catalog_object);
    write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    begin_object(info_object);
    write("<< /Title " + text_string(title_) + " /Creator (quorvel render) >>\nendobj\n");

    const std::uint64_t xref_at = written_;
    piece = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const std::uint64_t offset : offsets_) {
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
        piece += entry;
        if (piece.size() > 60000) write(piece), piece.clear();
    }
    write(piece);
    write("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root 1 0 R /Info 7 0 R >>\nstartxref\n" +
          std::to_string(xref_at) + "\n%%EOF\n");
    const bool flushed = std::fflush(out_) == 0;
    if (write_errno_ != 0) throw RenderFailure(write_errno_, location::write_output);
    if (!flushed) throw RenderFailure(errno, location::write_output);
}

std::vector<unsigned char> PdfPages::codes_without_glyph() const {
    std::vector<unsigned char> missing;
    for (int code = 32; code < 255; ++code)
        if (code != 127 && glyph_of_code_[code] == 0) missing.push_back(static_cast<unsigned char>(code));
    return missing;
}

}  // namespace render
