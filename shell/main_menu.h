#pragma once
// The main menu, the hub of the program: every entry re-arms the general trap,
// closes every file, sends the printer its normal-pitch byte (18) and redraws
// the screen from scratch; then P, ! or Q. Quitting asks for ENTER and ends
// the program.

#include "shell/program.h"

namespace shell {

Step main_menu(Program& program);
Step quit_program(Program& program);

}  // namespace shell
