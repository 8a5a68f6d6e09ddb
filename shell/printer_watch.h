#pragma once
// The interactive program's printer, watched for waits: every send is a wait
// outside the console, which its device is told of, so a printer that keeps
// the work waiting (a busy spooler, a pipe read slowly or not at all) does not
// keep the trace rows run so far off the screen. A printer that takes nothing
// for a while is said to be not responding on row 25, over whatever the row
// holds, and the row is put back as it was once the printer takes bytes again
// or gives up: the screen the work writes is never changed by the notice.

#include <optional>
#include <string>
#include <string_view>

#include "platform/printer_device.h"
#include "screen/console.h"

namespace shell {

inline constexpr int printer_notice_row = 25;

class PrinterWatch : public platform::PrinterDevice {
public:
    PrinterWatch(platform::PrinterDevice& printer, screen::Console& console);
    PrinterWatch(const PrinterWatch&) = delete;
    PrinterWatch& operator=(const PrinterWatch&) = delete;
    void begin_printout(int location) override { watched([&] { printer_.begin_printout(location); }); }
    void send(std::string_view bytes, int location) override {
        watched([&] { printer_.send(bytes, location); });
    }
    void end_printout(int location) override { printer_.end_printout(location); }

private:
    template <typename Action>
    void watched(Action action) {
        screen::ConsoleDevice& device = console_.device();
        device.wait_begins(console_);
        try {
            action();
        } catch (...) {
            device.wait_ends();
            throw;
        }
        device.wait_ends();
    }
    void show_notice(const std::string& notice);

    platform::PrinterDevice& printer_;
    screen::Console& console_;
    std::optional<screen::Console::RowCells> covered_;  // the row under the notice while it shows
};

}  // namespace shell
