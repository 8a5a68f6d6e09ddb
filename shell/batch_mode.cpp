// Placeholder until the batch mode is built.
#include "shell/batch_mode.h"

#include <cstdio>

namespace shell {
int run_batch(int, char**) {
    std::fputs("quorvel: the batch mode is not built yet\n", stderr);
    return 2;
}
}  // namespace shell
