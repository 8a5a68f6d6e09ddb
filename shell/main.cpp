// quorvel: the report printer. With no arguments, the interactive program on the
// terminal; "run" runs one report in batch mode; "render" lays out a printout.

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "platform/terminal.h"
#include "render/render_command.h"
#include "shell/batch_mode.h"
#include "shell/shell.h"

namespace {

// The caller picks the stream: stdout when help was asked for, stderr after an unknown argument,
// so the error stays out of piped output.
void print_usage(std::FILE* out) {
    std::fputs(
        "usage: quorvel                 the interactive report printer (needs a terminal)\n"
        "       quorvel run --ledger MM-YY --report NAME [--mode M|Y] [--printer PATH] [--pdf OUT.pdf]\n"
        "                               run one report without menus\n"
        "       quorvel render FILE.PRN -o OUT.pdf | --text [-o OUT.txt]\n"
        "                               lay out a printout as PDF or text\n"
        "       quorvel --help | --version\n",
        out);
}

}  // namespace

// Only the first argument selects the mode. Status 2 means an unknown argument or no terminal, 1
// an exception caught below; the commands return their own.
int main(int argc, char** argv) {
    if (argc > 1) {
        // The shift by one makes the command's name its argv[0]: "quorvel run --ledger 01-99" has
        // argc 4 here and arrives as 3.
        if (std::strcmp(argv[1], "run") == 0) return shell::run_batch(argc - 1, argv + 1);
        if (std::strcmp(argv[1], "render") == 0) return render::render_command(argc - 1, argv + 1);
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
    // Redirecting either stream is enough to be refused, before any terminal device is
    // constructed.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("quorvel: needs a terminal; to run a report without one, use 'quorvel run' (see --help)\n",
                   stderr);
        return 2;
    }
    try {
        // Declared inside the try, so unwinding destroys the device before the handler writes its
        // message.
        platform::TerminalDevice terminal;
        return shell::run_program(terminal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvel: %s\n", e.what());
        return 1;
    }
}
