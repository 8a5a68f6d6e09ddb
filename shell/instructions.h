#pragma once
// Instruction printing: after P at its prompt, INSTRUCT.DOC and then CATALOG go
// to the printer line by line, and S between any two lines stops the printout.
// Every way out (finished, stopped, Q, printer trouble) restarts the program
// from the title screen. These screens use 7 on 0, not the colour scheme.

#include <string_view>

#include "shell/program.h"

namespace shell {

inline constexpr std::string_view instruction_document = "INSTRUCT.DOC";
inline constexpr std::string_view catalog_document = "CATALOG";

Step print_instructions(Program& program);
// The instruction trap's resume step: any key, then the restart.
Step printer_trouble_screen(Program& program);

}  // namespace shell
