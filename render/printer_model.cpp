#include "render/printer_model.h"

#include <utility>

namespace render {

PrinterModel::PrinterModel(PageSink sink) : sink_(std::move(sink)) {}

void PrinterModel::end_page() {
    sink_(page_);
    ++pages_handed_on_;
    page_.strikes.clear();
    ++page_.number;
    line_ = 0;
}

// A line feed also returns the carriage to the left margin, as Epson's does.
void PrinterModel::advance_line() {
    x_ = 0;
    column_ = 0;
    if (++line_ == lines_per_page) end_page();
}

void PrinterModel::feed(std::string_view bytes) {
    for (char byte : bytes) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 32 || code == 127) {
            switch (code) {
            case carriage_return: x_ = 0; column_ = 0; break;
            case line_feed: advance_line(); break;
            case form_feed: x_ = 0; column_ = 0; end_page(); break;
            case condensed_on: condensed_ = true; break;
            case condensed_off: condensed_ = false; break;
            default: break;  // any other control byte does nothing on this printer
            }
            continue;
        }
        const int cell = condensed_ ? condensed_cell : normal_cell;
        if (x_ + cell > printable_width) {
            x_ = printable_width;  // cut at the right edge: nothing more prints until a return
            continue;
        }
        // Code 255 is the PC's non-breaking space: blank like a space.
        if (code != ' ' && code != 255) page_.strikes.push_back({line_, x_, column_, code, condensed_});
        x_ += cell;
        ++column_;
    }
}

void PrinterModel::finish() {
    if (!page_.strikes.empty() || pages_handed_on_ == 0) end_page();
}

}  // namespace render
