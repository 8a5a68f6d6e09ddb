#include "shell/printer_watch.h"

#include "values/cp437.h"

namespace shell {

PrinterWatch::PrinterWatch(platform::PrinterDevice& printer, screen::Console& console)
    : printer_(printer), console_(console) {
    printer_.watch_stalls([this](const std::string& notice) { show_notice(notice); });
}

// Told from inside a wait, while the device may be showing the console: the
// wait is ended for the change, and begun again after it.
void PrinterWatch::show_notice(const std::string& notice) {
    if (notice.empty() && !covered_) return;
    screen::ConsoleDevice& device = console_.device();
    device.wait_ends();
    if (notice.empty()) {
        console_.put_row_cells(printer_notice_row, *covered_);
        covered_.reset();
    } else {
        if (!covered_) covered_ = console_.row_cells(printer_notice_row);
        // Black on white, as a field stands out, and cut to the row.
        std::string text = values::utf8_to_cp437(notice).substr(0, screen::screen_columns);
        screen::Console::RowCells row;
        row.fill(screen::Cell{' ', 0, 7});
        const std::size_t left = (screen::screen_columns - text.size()) / 2;
        for (std::size_t i = 0; i < text.size(); ++i) row[left + i].character = static_cast<unsigned char>(text[i]);
        console_.put_row_cells(printer_notice_row, row);
    }
    console_.present();
    device.wait_begins(console_);
}

}  // namespace shell
