// quorvel: the report printer. With no arguments, the interactive program on the
// terminal; a subcommand's name first runs that subcommand instead.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "commands/check.h"
#include "commands/export.h"
#include "commands/import.h"
#include "commands/render.h"
#include "commands/run.h"
#include "commands/sample.h"
#include "platform/command_ending.h"
#include "platform/installed_files.h"
#include "platform/print_queue.h"
#include "platform/output_file.h"
#include "shell/shell.h"
#include "terminal/terminal.h"

namespace {

// The report system's version, as the title screen and the main menu show it.
constexpr const char* report_system_version = "vB.3";

// Every subcommand: its name, what it does, and its entry; argv[0] is its name.
struct Subcommand {
    const char* name;
    const char* summary;
    // Called with the arguments from the subcommand's name on, so an entry finds its own options
    // from argv[1].
    int (*entry)(int argc, char** argv);
    int failure_status;  // when memory runs out or standard output fails
};

// print_usage and main both walk this table, so a new row is enough for a subcommand to be listed
// and run. main compares the name whole and takes no short forms.
constexpr Subcommand subcommands[] = {
    {"run", "run one report without menus", commands::run_batch, 4},
    {"render", "lay out a printout as PDF or text", commands::render_command, 1},
    {"import", "make a month's books from a journal or CSV file", commands::import_command, 1},
    {"export", "write a month's books as a journal", commands::export_command, 1},
    {"check", "list what a report would misread in the books", commands::check_command, 1},
    {"sample", "make a folder of sample books and reports to try", commands::sample_command, 1},
};

// Names are padded to 16 columns so that the summaries line up.
void print_usage(std::FILE* out) {
    std::fputs("usage: quorvel                 the interactive report printer (needs a terminal)\n", out);
    for (const Subcommand& sub : subcommands)
        std::fprintf(out, "       quorvel %-16s%s (see quorvel %s --help)\n", sub.name, sub.summary, sub.name);
    std::fputs("       quorvel -h | --help | -V | --version\n", out);
}

void print_help() {
    print_usage(stdout);
    // May be empty, in which case the text says share/quorvel (not found) in place of a path. It
    // is kept in a variable because printf reads its c_str while the call runs.
    const auto installed = platform::installed_data_directory();
    std::printf(
        "\n"
        "Files: the books (MM-YY.ACC, MM-YY.TRN), the report files (NAME.REP) and the\n"
        "scratch file LEDGTEMP.DAT are looked for in the current directory, by bare\n"
        "name and without regard to capitals. INSTRUCT.DOC and CATALOG, printed by\n"
        "the main menu's !, come from the current directory when they are there,\n"
        "else from the installed copies in %s.\n"
        "\n"
        "Environment:\n"
        "  QUORVEL_PRINTER  the printer's destination, a file or a device, appended to\n"
        "                   (default: LPT1.PRN in the current directory), or a queue\n"
        "                   of the print service: cups:QUEUE, cups: for the default\n"
        "                   queue, each printout one job (options after ?: form=raw|pdf,\n"
        "                   paper=letter|a4, fit; ./cups:x is a file)\n"
        "  QUORVEL_PRINTER_NOTICE   seconds a printer may take nothing before it is\n"
        "                   shown as not responding (default 3)\n"
        "  QUORVEL_PRINTER_TIMEOUT  seconds after which a printer that takes nothing\n"
        "                   fails with Device timeout, error 24 (default 120)\n"
        "\n"
        "Exit status: 0 the program was quit; 130 it was left with Ctrl-C from the\n"
        "error screen or a terminal too small; 1 the terminal failed while it ran;\n"
        "2 a wrong argument, no terminal, or one that cannot be used (TERM not set,\n"
        "unknown, or unable to place the cursor). Each subcommand's --help gives its own.\n",
        installed ? installed->c_str() : "share/quorvel (not found)");
}

// The usage error of the program itself, in the form of the subcommands'.
int usage_error(const std::string& message) {
    std::fprintf(stderr, "quorvel: %s\nTry 'quorvel --help'.\n", message.c_str());
    return 2;
}

// Settles what can be settled before the screen is taken over: a terminal for both input and
// output, where standard error leads, and the printer's name. A problem with one of these returns
// 2 before TerminalDevice is made.
int interactive_program() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("quorvel: needs a terminal; to run a report without one, use 'quorvel run' (see --help)\n",
                   stderr);
        return 2;
    }
    // Whatever the program says on standard error never goes into the books.
    std::vector<platform::ProtectedFile> ledgers;
    platform::protect_ledgers(ledgers);
    if (const auto problem = platform::standard_streams_problem(ledgers)) {
        // Told on standard output, as standard error may be the very stream that leads into the
        // books; isatty has shown above that standard output is a terminal.
        std::fprintf(stdout, "quorvel: %s; nothing was done\n", problem->c_str());
        return 2;
    }
    const std::string printer = platform::printer_destination();
    platform::QueueDestination queue;
    // Only a check: a queue name that cannot be parsed is told now, as a plain line on standard
    // error, before the terminal is in use. The name of a file or device is not tested here.
    if (platform::is_queue_destination(printer)) {
        if (const auto problem = platform::parse_queue_destination(printer, queue)) {
            std::fprintf(stderr, "quorvel: QUORVEL_PRINTER: %s\n", problem->c_str());
            return 2;
        }
    }
    try {
        // device is destroyed before either handler runs, so their messages are printed after its
        // destructor has finished. An unusable terminal gives 2, another standard exception 1.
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

}  // namespace

int main(int argc, char** argv) {
    // Has to run before a file is opened: POSIX gives a new file the lowest free descriptor, so
    // with 0, 1 or 2 closed by the caller a data file could take the place of a standard stream.
    platform::open_standard_descriptors();
    int first = 1;
    // The program's own options come before a subcommand; "--" ends them.
    for (; first < argc && argv[first][0] == '-'; ++first) {
        // A pass either returns or breaks, so only the first argument is looked at here: quorvel
        // -h export prints the program's own help. A lone "-" is an unknown option.
        const char* arg = argv[first];
        if (std::strcmp(arg, "--") == 0) {
            ++first;
            break;
        }
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            print_help();
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0) {
            std::printf("quorvel %s\nQUORVEL REPORT SYSTEM %s\n", QUORVEL_VERSION, report_system_version);
            return 0;
        }
        return usage_error(std::string("unknown option '") + arg + "'");
    }
    // Nothing left, also after a bare "--", means the interactive program.
    if (first >= argc) return interactive_program();
    // For quorvel -- export -l 11-11, argc is 5 and first is 2, so the entry gets an argc of 3 and
    // "export" as argv[0].
    for (const Subcommand& sub : subcommands)
        if (std::strcmp(argv[first], sub.name) == 0)
            return platform::run_command(sub.name, sub.failure_status,
                                         [&] { return sub.entry(argc - first, argv + first); });
    return usage_error(std::string("unknown command '") + argv[first] + "'");
}
