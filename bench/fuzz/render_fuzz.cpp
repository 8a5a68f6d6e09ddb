// A printout of any bytes laid out by the printer model, as text and as PDF:
// every strike stands on the page (line 0-65, inside the 8-inch line, column
// under 137, a printable code); the text form has at most 66 lines a page; the
// PDF holds one page per page handed on, and every object the cross-reference
// table names begins where the table says.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/fuzz/fuzz_support.h"
#include "render/page_text.h"
#include "render/pdf_pages.h"
#include "render/printer_model.h"

namespace {

void check_strikes(const render::Page& page) {
    for (const render::Strike& strike : page.strikes) {
        const int cell = strike.condensed ? render::condensed_cell : render::normal_cell;
        if (strike.line < 0 || strike.line >= render::lines_per_page) fuzz_support::finding("strike off the page");
        if (strike.x < 0 || strike.x + cell > render::printable_width) fuzz_support::finding("strike outside the line");
        if (strike.column < 0 || strike.column >= render::max_columns) fuzz_support::finding("column out of range");
        if (strike.code < 33 || strike.code == 127 || strike.code == 255) fuzz_support::finding("blank or control struck");
    }
    std::size_t lines = 0;
    for (const char c : render::page_text(page)) lines += c == '\n';
    if (lines > render::lines_per_page) fuzz_support::finding("text page longer than a sheet");
}

// The offset the cross-reference table gives object n, or npos.
std::size_t xref_offset(const std::string& pdf, std::size_t xref, int n) {
    const std::size_t first = pdf.find("0000000000 65535 f \n", xref);
    if (first == std::string::npos) return std::string::npos;
    const std::size_t entry = first + 20 * static_cast<std::size_t>(n);
    if (entry + 20 > pdf.size()) return std::string::npos;
    return std::strtoull(pdf.substr(entry, 10).c_str(), nullptr, 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    if (out == nullptr) std::abort();
    int pages = 0;
    {
        render::PdfPages pdf(out, "fuzz", {size % 2 ? render::Paper::a4 : render::Paper::letter, size % 3 == 0});
        render::PrinterModel printer([&](const render::Page& page) {
            check_strikes(page);
            pdf.add_page(page);
            ++pages;
        });
        printer.feed(bytes);
        printer.finish();
        if (printer.pages_handed_on() != pages) fuzz_support::finding("PDF pages differ from the pages handed on");
        pdf.finish();
    }
    std::fclose(out);
    const std::string pdf(buffer, length);
    std::free(buffer);
    if (!pdf.starts_with("%PDF-1.4\n") || !pdf.ends_with("%%EOF\n")) fuzz_support::finding("PDF not whole");
    const std::size_t xref = pdf.rfind("\nxref\n");
    if (xref == std::string::npos) fuzz_support::finding("no cross-reference table");
    const int objects = 7 + 2 * pages;
    for (int n = 1; n <= objects; ++n) {
        const std::size_t at = xref_offset(pdf, xref, n);
        const std::string head = std::to_string(n) + " 0 obj\n";
        if (at == std::string::npos || pdf.compare(at, head.size(), head) != 0) fuzz_support::finding("xref offset wrong");
    }
    if (!pdf.substr(xref).starts_with("\nxref\n0 " + std::to_string(objects + 1) + "\n"))
        fuzz_support::finding("objects other than the pages and the fixed ones");
    if (pdf.find("/Count " + std::to_string(pages) + " ") == std::string::npos) fuzz_support::finding("page count");
    return 0;
}
