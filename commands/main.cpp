// quorvel: the report printer. With no arguments, the interactive program on the
// terminal; a subcommand's name first runs that subcommand instead.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "commands/check.h"
#include "commands/export.h"
#include "commands/import.h"
#include "commands/render.h"
#include "commands/run.h"
#include "shell/shell.h"
#include "terminal/terminal.h"

namespace {

// Every subcommand: its name, what it does, and its entry; argv[0] is its name.
struct Subcommand {
    const char* name;
    const char* summary;
    int (*entry)(int argc, char** argv);
};

constexpr Subcommand subcommands[] = {
    {"run", "run one report without menus", commands::run_batch},
    {"render", "lay out a printout as PDF or text", commands::render_command},
    {"import", "make a month's books from a journal or CSV file", commands::import_command},
    {"export", "write a month's books as a journal", commands::export_command},
    {"check", "list what a report would misread in the books", commands::check_command},
};

void print_usage(std::FILE* out) {
    std::fputs("usage: quorvel                 the interactive report printer (needs a terminal)\n", out);
    for (const Subcommand& sub : subcommands)
        std::fprintf(out, "       quorvel %-16s%s (see quorvel %s --help)\n", sub.name, sub.summary, sub.name);
    std::fputs("       quorvel --help | --version\n", out);
}

int interactive_program() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("quorvel: needs a terminal; to run a report without one, use 'quorvel run' (see --help)\n",
                   stderr);
        return 2;
    }
    try {
        terminal::TerminalDevice device;
        return shell::run_program(device);
    } catch (const terminal::UnusableTerminal& e) {
        // Like a missing terminal: the program cannot be used here, nothing was done.
        std::fprintf(stderr, "quorvel: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvel: %s\n", e.what());
        return 1;
    }
}

// Any of descriptors 0-2 that was closed at start is opened on /dev/null, so
// that no file the program opens later takes its number and receives what is
// meant for standard output or error.
void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) < 0) std::_Exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    open_standard_descriptors();
    if (argc <= 1) return interactive_program();
    for (const Subcommand& sub : subcommands)
        if (std::strcmp(argv[1], sub.name) == 0) return sub.entry(argc - 1, argv + 1);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        print_usage(stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("quorvel %s\n", QUORVEL_VERSION);
        return 0;
    }
    std::fprintf(stderr, "quorvel: unknown argument '%s'\n", argv[1]);
    print_usage(stderr);
    return 2;
}
