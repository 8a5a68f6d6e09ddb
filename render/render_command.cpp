// Placeholder until the renderer is built.
#include "render/render_command.h"

#include <cstdio>

namespace render {
int render_command(int, char**) {
    std::fputs("quorvel: render is not built yet\n", stderr);
    return 2;
}
}  // namespace render
