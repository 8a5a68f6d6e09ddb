#pragma once
// The interactive program: the step loop that runs the screens, one routine
// each, until the user quits. A failure (platform::Failure) thrown anywhere in a
// step is caught here, once, and handled by the armed trap.

#include "screen/console_device.h"

namespace shell {

// Runs the whole program on the device; returns the exit status.
int run_program(screen::ConsoleDevice& device);

}  // namespace shell
