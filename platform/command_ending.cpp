/*
 * Runs a command's body after setting up how failed writes and signals are handled, then checks
 * that standard output took everything. Running out of memory skips that check and gives the
 * failure status at once.
 */
#include "platform/command_ending.h"

#include <poll.h>
#include <unistd.h>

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
    // Cleared so that an errno left by the body is not taken for the reason when ferror reports an
    // earlier write and this flush succeeds.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        int error = errno != 0 ? errno : EIO;
        // A write that failed earlier left no errno: a pipe whose reader has
        // gone still says so.
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        if (errno == 0 && ::poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0) error = EPIPE;
        if (error != EPIPE)
            std::fprintf(stderr, "quorvel %s: cannot write standard output: %s\n", name, std::strerror(error));
        return status != 0 ? status : failure_status;
    }
    return status;
}

}  // namespace platform
