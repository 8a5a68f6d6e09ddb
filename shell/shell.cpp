// Placeholder until the screens are built: the interactive program is not here yet.
#include "shell/shell.h"

#include <cstdio>

namespace shell {
int run_program(screen::ConsoleDevice&) {
    std::fputs("quorvel: the interactive program is not built yet\n", stderr);
    return 1;
}
}  // namespace shell
