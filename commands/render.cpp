// quorvel render, as the main program sees it: quorvel-render does the work.
#include "commands/render.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/failure.h"
#include "platform/files.h"
#include "platform/installed_files.h"
#include "platform/output_file.h"

extern char** environ;

namespace commands {
namespace {

// Where a PDF of the batch mode's --pdf failed.
constexpr int location_render_program = 886;

}  // namespace

std::string render_program_path() { return platform::helper_program("quorvel-render"); }

int render_command(int argc, char** argv) {
    const std::string program = render_program_path();
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    std::fflush(nullptr);
    // The helper takes this command's place and sees the descriptors as the user gave them.
    platform::reclose_standard_descriptors();
    ::execv(program.c_str(), arguments.data());
    const int exec_error = errno;
    platform::open_standard_descriptors();
    std::fprintf(stderr, "quorvel render: cannot run %s: %s\n", program.c_str(), std::strerror(exec_error));
    return 1;
}

void render_pdf_file(const std::string& prn_path, const std::string& pdf_path, std::int64_t from) {
    const std::string program = render_program_path();
    // A part of the file comes on standard input, where it begins.
    struct Part {
        int fd = -1;
        posix_spawn_file_actions_t actions;
        Part() { posix_spawn_file_actions_init(&actions); }
        ~Part() {
            posix_spawn_file_actions_destroy(&actions);
            if (fd >= 0) ::close(fd);
        }
    } part;
    if (from > 0) {
        part.fd = platform::open_regular_input(prn_path, location_render_program);
        if (::lseek(part.fd, from, SEEK_SET) < 0) platform::fail(platform::error_from_errno(errno), location_render_program);
        posix_spawn_file_actions_adddup2(&part.actions, part.fd, STDIN_FILENO);
    }
    // "--" keeps a file name that begins with "-" a file name.
    std::string arguments[] = {"render", "-o", pdf_path, "--", from > 0 ? "-" : prn_path};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &part.actions, nullptr, argv.data(), environ);
    if (spawned != 0) {
        std::fprintf(stderr, "quorvel: cannot run %s: %s\n", program.c_str(), std::strerror(spawned));
        platform::fail(platform::error_from_errno(spawned), location_render_program);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) platform::fail(platform::error_from_errno(errno), location_render_program);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        platform::fail(platform::error::device_io_error, location_render_program);
}

}  // namespace commands
