#pragma once
// The interactive program: the step loop that runs the screens, one routine
// each, until the user quits. A failure (platform::Failure) thrown anywhere in a
// step is caught here, once, and handled by the armed trap.

#include <functional>

#include "platform/clock.h"
#include "platform/printer_device.h"
#include "screen/console_device.h"

namespace shell {

// Runs the whole program on the device, printing to printer_destination()
// (appended to); returns the exit status, 0 after the quit.
int run_program(screen::ConsoleDevice& device);

// The same on a given printer and clock.
int run_program(screen::ConsoleDevice& device, platform::PrinterDevice& printer,
                std::function<platform::DateTime()> clock = platform::current_date_time);

}  // namespace shell
