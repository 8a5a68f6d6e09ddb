#pragma once
// The options of a subcommand as one table, read by one loop, and the help
// text made from the same rows, so that every subcommand takes its options the
// same way: "-l VALUE", "-lVALUE", "--ledger VALUE", "--ledger=VALUE", a long
// name cut short while it stays unique (--led), flags clustered (-fh), options
// and arguments in any order, and "--" to end the options: every word after it
// is an argument, even one that begins with "-". A lone "-" is an argument.
// Standard library only, so the layout helper (quorvel-render) shares it.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace commands {

struct Option {
    char letter = 0;          // the short form, -l; 0 when it has none
    std::string_view name;    // the long form without its dashes: --ledger
    std::string_view value;   // what it takes, as the help names it ("MM-YY"); empty for a flag
    std::string_view help;    // its help text; "\n" starts another line of it
};

struct GivenOption {
    const Option* option = nullptr;
    std::string typed;  // as typed, without a value: "-l", "--led"
    std::string value;  // never empty for an option that takes one; empty for a flag
    bool is(std::string_view name) const { return option->name == name; }
};

struct CommandLine {
    std::vector<GivenOption> options;    // in the order given
    std::vector<std::string> arguments;  // the other words, in order
    bool given(std::string_view name) const;
};

// Reads argv[1] to argv[argc - 1] (argv[0] is the subcommand's name) by the
// table into `line`. Returns the problem with the first word that is wrong,
// empty when there is none: "unknown argument '-x'", "--report needs a value",
// "--force takes no value".
std::string parse_command_line(std::span<const Option> table, int argc, char** argv, CommandLine& line);

// The table as the help shows it: a row an option, "  -l, --ledger MM-YY" (or
// "      --pdf OUT.pdf" without a short form), then its help text in one column.
std::string options_help(std::span<const Option> table);

// A usage error of `command`, in the one form of every subcommand: "quorvel
// COMMAND: MESSAGE", then "Try 'quorvel COMMAND --help'.", on standard error.
// Returns the usage status, 2.
int usage_error(std::string_view command, const std::string& message);

}  // namespace commands
