#include "shell/printer_watch.h"

namespace shell {

namespace {

// Runs one call to the printer as a wait the console's device knows of.
template <typename Call>
void watched(screen::Console& console, Call call) {
    screen::ConsoleDevice& device = console.device();
    device.wait_begins(console);
    try {
        call();
    } catch (...) {
        device.wait_ends();
        throw;
    }
    device.wait_ends();
}

}  // namespace

void PrinterWatch::send(std::string_view bytes, int location) {
    watched(console_, [&] { printer_.send(bytes, location); });
}

// A job sent to a print queue at the end of a printout may take a while.
void PrinterWatch::end_printout(int location) {
    watched(console_, [&] { printer_.end_printout(location); });
}

}  // namespace shell
