#include "platform/command_ending.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/output_file.h"

namespace platform {

int run_command(const char* name, int failure_status, const std::function<int()>& body) {
    ignore_write_signals();
    remove_temporary_files_on_signals();
    int status = failure_status;
    try {
        status = body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "quorvel %s: out of memory; nothing more was done\n", name);
        return failure_status;
    }
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno != 0 ? errno : EIO;
        // A command that failed has told its own failure already.
        if (error != EPIPE && status == 0)
            std::fprintf(stderr, "quorvel %s: cannot write standard output: %s\n", name, std::strerror(error));
        return status != 0 ? status : failure_status;
    }
    return status;
}

}  // namespace platform
