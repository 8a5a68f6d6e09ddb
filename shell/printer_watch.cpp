#include "shell/printer_watch.h"

namespace shell {

void PrinterWatch::send(std::string_view bytes, int location) {
    screen::ConsoleDevice& device = console_.device();
    device.wait_begins(console_);
    try {
        printer_.send(bytes, location);
    } catch (...) {
        device.wait_ends();
        throw;
    }
    device.wait_ends();
}

}  // namespace shell
