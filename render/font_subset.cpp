/*
 * Reads a TrueType font held in memory and builds a smaller one with new glyph numbers. The
 * constructor checks the tables and keeps the few numbers that later lookups need; those lookups
 * find their table again in the same bytes, and a read past its end throws the one failure for a
 * malformed font. Subsetting first collects outlines, following composites to their components
 * through a queue and renumbering them, then builds the new tables, and last lays them out behind
 * a directory. The checksum over the whole file comes at the very end, since it covers all the
 * other bytes.
 */
#include "render/font_subset.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "render/render_file.h"

namespace render {
namespace {

[[noreturn]] void not_a_font() { throw RenderFailure(EINVAL, location::find_font); }

// Big-endian fields, checked against the end of what they are read from.
std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
    if (at + 4 > bytes.size()) not_a_font();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint16_t read_u16(std::string_view bytes, std::size_t at) {
    if (at + 2 > bytes.size()) not_a_font();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
int read_i16(std::string_view bytes, std::size_t at) { return static_cast<std::int16_t>(read_u16(bytes, at)); }

void put_u16(std::string& out, unsigned value) {
    out += static_cast<char>(value >> 8 & 0xFF);
    out += static_cast<char>(value & 0xFF);
}
void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, value >> 16);
    put_u16(out, value & 0xFFFF);
}
// Overwrites in place and never grows the string, so both bytes must already exist; the put
// functions append instead.
void set_u16(std::string& out, std::size_t at, unsigned value) {
    out[at] = static_cast<char>(value >> 8 & 0xFF);
    out[at + 1] = static_cast<char>(value & 0xFF);
}
void set_u32(std::string& out, std::size_t at, std::uint32_t value) {
    set_u16(out, at, value >> 16);
    set_u16(out, at + 2, value & 0xFFFF);
}

// Adds the table up as big-endian 32-bit words, wrapping at 2^32. Bytes missing from the last word
// count as zero, so a table sums the same with or without its padding: 00 00 00 01 80 gives 1 +
// 0x80000000 = 0x80000001.
std::uint32_t checksum(std::string_view table) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < table.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = word << 8 | (at + k < table.size() ? static_cast<unsigned char>(table[at + k]) : 0u);
        sum += word;
    }
    return sum;
}

// The flags of a component of a composite glyph.
constexpr unsigned arguments_are_words = 0x0001;
constexpr unsigned have_a_scale = 0x0008;
constexpr unsigned more_components = 0x0020;
constexpr unsigned have_x_and_y_scale = 0x0040;
constexpr unsigned have_two_by_two = 0x0080;

// Calls visit(offset of the glyph index) for every component of a composite
// glyph; nothing for a simple one.
template <typename Visit>
void for_each_component(std::string_view glyph, Visit visit) {
    // A composite has a negative contour count, and its components start after the 10-byte header.
    // An empty outline ends here too.
    if (glyph.size() < 10 || read_i16(glyph, 0) >= 0) return;
    std::size_t at = 10;
    for (;;) {
        const unsigned flags = read_u16(glyph, at);
        visit(at + 2);
        // Flags and glyph index take 4 bytes, the arguments 4 or 2, and at most one form of scale
        // follows. Flags 0x0021 step 8 bytes, from 10 to 18, and ask for another round. A list
        // without an end runs into read_u16's check and throws.
        at += 4 + ((flags & arguments_are_words) != 0 ? 4 : 2);
        if ((flags & have_a_scale) != 0) at += 2;
        else if ((flags & have_x_and_y_scale) != 0) at += 4;
        else if ((flags & have_two_by_two) != 0) at += 8;
        if ((flags & more_components) == 0) break;
    }
}

}  // namespace

TrueTypeFont::TrueTypeFont(std::string bytes) : bytes_(std::move(bytes)) {
    const std::uint32_t version = read_u32(bytes_, 0);
    if (version != 0x00010000 && version != 0x74727565) not_a_font();  // 1.0 or 'true'
    const std::string_view head = table("head");
    const std::string_view hhea = table("hhea");
    const std::string_view maxp = table("maxp");
    // An absent table comes back as an empty view, so these four are tested here; a missing head,
    // hhea or maxp fails at the first field read from it below.
    if (table("glyf").empty() || table("loca").empty() || table("hmtx").empty() || table("cmap").empty())
        not_a_font();
    units_per_em_ = read_u16(head, 18);
    if (units_per_em_ == 0) not_a_font();
    x_min_ = read_i16(head, 36);
    y_min_ = read_i16(head, 38);
    x_max_ = read_i16(head, 40);
    y_max_ = read_i16(head, 42);
    long_offsets_ = read_i16(head, 50) == 1;
    ascent_ = read_i16(hhea, 4);
    descent_ = read_i16(hhea, 6);
    metrics_count_ = read_u16(hhea, 34);
    glyph_count_ = read_u16(maxp, 4);
    // advance() falls back to entry metrics_count_ - 1, so there must be at least one.
    if (metrics_count_ == 0 || metrics_count_ > glyph_count_) not_a_font();
}

// Walks the 16-byte directory entries that follow the 12-byte header. The result is a view into
// bytes_ and lives no longer than they do. The tag must have four characters, hence the space in
// "cvt ".
std::string_view TrueTypeFont::table(const char* tag) const {
    const std::string_view all = bytes_;
    const unsigned count = read_u16(all, 4);
    for (unsigned n = 0; n < count; ++n) {
        const std::size_t entry = 12 + 16 * std::size_t{n};
        if (entry + 16 > all.size()) not_a_font();
        if (std::memcmp(all.data() + entry, tag, 4) != 0) continue;
        const std::uint32_t offset = read_u32(all, entry + 8);
        const std::uint32_t length = read_u32(all, entry + 12);
        // Subtracting avoids a 32-bit sum that could wrap: offset 0xFFFFFFF0 plus length 0x20
        // would come to 0x10 and pass.
        if (offset > all.size() || length > all.size() - offset) not_a_font();
        return all.substr(offset, length);
    }
    return {};
}

// The Windows Unicode cmap of format 4 (the Basic Multilingual Plane, which
// holds every character of code page 437).
std::uint16_t TrueTypeFont::glyph_index(char32_t character) const {
    if (character > 0xFFFF) return 0;
    const std::string_view cmap = table("cmap");
    const unsigned subtables = read_u16(cmap, 2);
    for (unsigned n = 0; n < subtables; ++n) {
        const unsigned platform = read_u16(cmap, 4 + 8 * n);
        const unsigned encoding = read_u16(cmap, 6 + 8 * n);
        const std::uint32_t offset = read_u32(cmap, 8 + 8 * n);
        if (platform != 3 || encoding != 1 || offset >= cmap.size() || read_u16(cmap, offset) != 4) continue;
        const std::string_view sub = cmap.substr(offset);
        const unsigned segments = read_u16(sub, 6) / 2;
        // Four parallel arrays of 16-bit values, with 2 bytes of padding after the ends. Two
        // segments put them at 14, 20, 24 and 28.
        const std::size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                          ranges = deltas + 2 * segments;
        for (unsigned s = 0; s < segments; ++s) {
            // The ends ascend, so the first segment ending at or after the character is the only
            // one that can hold it; if that one starts later, the character lies in a gap.
            if (character > read_u16(sub, ends + 2 * s)) continue;
            const unsigned start = read_u16(sub, starts + 2 * s);
            if (character < start) return 0;
            const unsigned delta = read_u16(sub, deltas + 2 * s);
            const unsigned range = read_u16(sub, ranges + 2 * s);
            if (range == 0) return static_cast<std::uint16_t>(character + delta);
            // A nonzero range is a distance in bytes, counted from its own place in the ranges
            // array to the glyph number of the segment's first character. The delta is added to a
            // number found there, but not to 0, which means no glyph.
            const unsigned glyph = read_u16(sub, ranges + 2 * s + range + 2 * (character - start));
            return glyph == 0 ? 0 : static_cast<std::uint16_t>(glyph + delta);
        }
        return 0;
    }
    return 0;
}

// Glyphs past the full metrics share the last advance: with 3 metrics, glyph 7 reads entry 2, at
// byte 8.
int TrueTypeFont::advance(std::uint16_t glyph) const {
    const std::string_view hmtx = table("hmtx");
    const int metric = glyph < metrics_count_ ? glyph : metrics_count_ - 1;
    return read_u16(hmtx, 4 * std::size_t(metric));
}

// An outline runs from its own loca entry to the next one, and equal entries mean an empty glyph.
// Short entries hold half the offset: 50 and 62 give bytes 100 to 124.
std::string_view TrueTypeFont::glyph_data(std::uint16_t glyph) const {
    if (glyph >= glyph_count_) not_a_font();
    const std::string_view loca = table("loca");
    const std::string_view glyf = table("glyf");
    const std::uint32_t start = long_offsets_ ? read_u32(loca, 4 * std::size_t{glyph}) : 2u * read_u16(loca, 2 * std::size_t{glyph});
    const std::uint32_t end =
        long_offsets_ ? read_u32(loca, 4 * (std::size_t{glyph} + 1)) : 2u * read_u16(loca, 2 * (std::size_t{glyph} + 1));
    if (start > end || end > glyf.size()) not_a_font();
    return glyf.substr(start, end - start);
}

std::vector<std::size_t> component_index_offsets(std::string_view glyph) {
    std::vector<std::size_t> found;
    for_each_component(glyph, [&](std::size_t at) { found.push_back(at); });
    return found;
}

std::string TrueTypeFont::subset(const std::array<bool, 256>& used,
                                 const std::array<std::uint16_t, 256>& glyph_of_code) const {
    // The glyphs of the subset, by their index in this font: .notdef, one per
    // code, then the components that composites need, each once.
    std::vector<std::uint16_t> original(256, 0);
    // From a component's number in this font to its new one. It starts empty, so a component that
    // is also the glyph of a code gets a second copy.
    std::map<std::uint16_t, std::uint16_t> component_index;
    for (int code = 1; code < 256; ++code)
        if (used[code]) original[code] = glyph_of_code[code];
    std::vector<std::string> glyphs(256);
    std::deque<std::size_t> pending;
    // Codes that were not printed or have no glyph stay out of the queue and keep an empty
    // outline. Slot 0 also holds 0, but there it means .notdef itself.
    for (std::size_t n = 0; n < 256; ++n)
        if (n == 0 || original[n] != 0) pending.push_back(n);
    while (!pending.empty()) {
        const std::size_t n = pending.front();
        pending.pop_front();
        std::string glyph(glyph_data(original[n]));
        for_each_component(glyph, [&](std::size_t at) {
            const std::uint16_t component = read_u16(glyph, at);
            // Offers the next free slot, while a component met before keeps its number: the first
            // gets 256, and a later glyph naming it gets 256 again. Queuing only new ones follows
            // nested composites, yet ends even if glyphs name each other in a circle.
            auto [it, added] = component_index.try_emplace(component, static_cast<std::uint16_t>(original.size()));
            if (added) {
                // The glyph count is stored in 16 bits, so it may reach 0xFFFF and no more.
                if (original.size() >= 0xFFFF) not_a_font();
                original.push_back(component);
                glyphs.emplace_back();
                pending.push_back(it->second);
            }
            // The length stays the same, so the view being walked remains valid.
            set_u16(glyph, at, it->second);
        });
        glyphs[n] = std::move(glyph);
    }
    const unsigned count = static_cast<unsigned>(original.size());

    // The map's order by tag is the order the directory needs, and references into it survive
    // later insertions.
    std::map<std::string, std::string> tables;
    std::string& glyf = tables["glyf"];
    std::string& loca = tables["loca"];
    std::string& hmtx = tables["hmtx"];
    const std::string_view old_hmtx = table("hmtx");
    for (unsigned n = 0; n < count; ++n) {
        // Taken before the outline is added; one more offset after the loop closes the last glyph.
        put_u32(loca, static_cast<std::uint32_t>(glyf.size()));
        glyf += glyphs[n];
        while (glyf.size() % 4 != 0) glyf += '\0';
        const std::uint16_t old = original[n];
        const bool empty = glyphs[n].empty();
        put_u16(hmtx, static_cast<unsigned>(advance(old)));
        // A left side bearing: from the metrics, or after them from the bearings that follow.
        const std::size_t lsb_at = old < metrics_count_ ? 4 * std::size_t{old} + 2
                                                       : 4 * std::size_t(metrics_count_) + 2 * (old - metrics_count_);
        // Past the full metrics, bearings take 2 bytes each: with 3 metrics, glyph 5 is read at 4
        // * 3 + 2 * 2 = 16.
        put_u16(hmtx, empty ? 0 : read_u16(old_hmtx, lsb_at));
    }
    put_u32(loca, static_cast<std::uint32_t>(glyf.size()));

    // The constructor has read these same fields of head, hhea and maxp, or ones beyond them, so
    // the copies are long enough to be overwritten in place.
    std::string head(table("head"));
    set_u32(head, 8, 0);       // checkSumAdjustment, set below
    set_u16(head, 50, 1);      // long offsets in loca
    tables["head"] = head;
    std::string hhea(table("hhea"));
    set_u16(hhea, 34, count);  // every glyph has its own metrics
    tables["hhea"] = hhea;
    std::string maxp(table("maxp"));
    set_u16(maxp, 4, count);
    tables["maxp"] = maxp;
    // The outlines keep their instructions, which may depend on these tables.
    for (const char* kept : {"cvt ", "fpgm", "prep"})
        if (const std::string_view t = table(kept); !t.empty()) tables[kept] = std::string(t);
    // post format 3: no glyph names; the rest as the font has it.
    std::string post(table("post").substr(0, 32));
    if (post.size() < 32) post.assign(32, '\0');
    set_u32(post, 0, 0x00030000);
    tables["post"] = post;

    // cmap: the Macintosh byte table (format 0) and the Windows symbol range
    // 0xF020-0xF0FF (format 4), both giving glyph n for code n.
    std::string cmap;
    put_u16(cmap, 0);
    put_u16(cmap, 2);
    // The header and two 8-byte records take 20 bytes, the byte table 6 + 256 = 262.
    put_u16(cmap, 1), put_u16(cmap, 0), put_u32(cmap, 20);
    put_u16(cmap, 3), put_u16(cmap, 0), put_u32(cmap, 20 + 262);
    put_u16(cmap, 0), put_u16(cmap, 262), put_u16(cmap, 0);
    for (int code = 0; code < 256; ++code) cmap += static_cast<char>(code);
    put_u16(cmap, 4), put_u16(cmap, 32), put_u16(cmap, 0);
    put_u16(cmap, 4), put_u16(cmap, 4), put_u16(cmap, 1), put_u16(cmap, 0);  // 2 segments
    put_u16(cmap, 0xF0FF), put_u16(cmap, 0xFFFF);                            // ends
    put_u16(cmap, 0);
    put_u16(cmap, 0xF020), put_u16(cmap, 0xFFFF);                            // starts
    // The sum wraps at 16 bits: 0xF041 + 0x1000 leaves 0x0041, and the closing segment's 0xFFFF +
    // 1 leaves glyph 0.
    put_u16(cmap, 0x1000), put_u16(cmap, 1);                                 // deltas: code - 0xF000
    put_u16(cmap, 0), put_u16(cmap, 0);                                      // no glyph arrays
    tables["cmap"] = cmap;

    // The table directory, in tag order, each table on a 4-byte boundary.
    std::string font;
    const unsigned table_count = static_cast<unsigned>(tables.size());
    // The largest power of two within the table count: 11 tables give 8 and 3, so the search
    // fields are 128, 3 and 48.
    unsigned power = 1, log2 = 0;
    while (power * 2 <= table_count) power *= 2, ++log2;
    put_u32(font, 0x00010000);
    put_u16(font, table_count), put_u16(font, power * 16), put_u16(font, log2),
        put_u16(font, table_count * 16 - power * 16);
    std::size_t offset = 12 + 16 * std::size_t{table_count};
    std::string body;
    std::size_t head_at = 0;
    for (auto& [tag, data] : tables) {
        font += tag;
        put_u32(font, checksum(data));
        put_u32(font, static_cast<std::uint32_t>(offset + body.size()));
        // The length goes in without the padding added below.
        put_u32(font, static_cast<std::uint32_t>(data.size()));
        if (tag == "head") head_at = offset + body.size();
        body += data;
        while (body.size() % 4 != 0) body += '\0';
    }
    font += body;
    // The sum is taken while the field is still zero; storing the difference makes the whole file
    // add up to 0xB1B0AFBA.
    set_u32(font, head_at + 8, 0xB1B0AFBA - checksum(font));
    return font;
}

}  // namespace render
