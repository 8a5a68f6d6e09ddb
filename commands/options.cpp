/*
 * Turns a subcommand's words into options and arguments by a table of Option entries, and makes
 * the help text from the same table. parse_command_line looks options up with find_long or
 * find_short and stops at the first problem with its message; an empty string means success. It
 * checks only whether a value is there, and leaves its meaning to the caller. The options it
 * stores point into the table, which must outlive the CommandLine.
 */
#include "commands/options.h"

#include <algorithm>
#include <cstdio>

namespace commands {
namespace {

constexpr int exit_usage = 2;

// The option a long name (without its dashes) stands for: the one of that
// name, else the only one that begins with it; nullptr when none or several.
const Option* find_long(std::span<const Option> table, std::string_view name) {
    const Option* found = nullptr;
    for (const Option& option : table) {
        if (option.name == name) return &option;
        // --led finds ledger this way. An empty name, as from --=x, would begin every name and is
        // kept out.
        if (!name.empty() && option.name.starts_with(name)) {
            if (found != nullptr) return nullptr;  // ambiguous
            found = &option;
        }
    }
    return found;
}

// An option whose letter is 0 has no short form and is passed over.
const Option* find_short(std::span<const Option> table, char letter) {
    for (const Option& option : table)
        if (option.letter != 0 && option.letter == letter) return &option;
    return nullptr;
}

// The words of a help text, one line after another, each line but the first
// indented to `column`.
void append_help_lines(std::string& out, std::string_view help, std::size_t column) {
    for (bool first = true;; first = false) {
        const std::size_t end = help.find('\n');
        if (!first) out.append(column, ' ');
        out.append(help.substr(0, end));
        out.push_back('\n');
        if (end == std::string_view::npos) break;
        help.remove_prefix(end + 1);
    }
}

std::string option_column(const Option& option) {
    // The six spaces are as wide as a short option with its indent and comma, so the long names
    // stand in one column.
    std::string text = option.letter != 0 ? std::string("  -") + option.letter + ", " : std::string(6, ' ');
    text.append("--").append(option.name);
    if (!option.value.empty()) text.append(" ").append(option.value);
    return text;
}

}  // namespace

bool CommandLine::given(std::string_view name) const {
    return std::any_of(options.begin(), options.end(), [name](const GivenOption& o) { return o.is(name); });
}

std::string parse_command_line(std::span<const Option> table, int argc, char** argv, CommandLine& line) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--") {
            for (++i; i < argc; ++i) line.arguments.emplace_back(argv[i]);
            break;
        }
        // A lone "-" and an empty word are arguments, not options; import takes "-" as the
        // standard input.
        if (word.size() < 2 || word[0] != '-') {
            line.arguments.emplace_back(word);
            continue;
        }
        if (word.starts_with("--")) {
            const std::size_t equals = word.find('=');
            const std::string typed(word.substr(0, equals));
            const Option* option = find_long(table, typed.substr(2));
            if (option == nullptr) return "unknown argument '" + typed + "'";
            GivenOption given{option, typed, ""};
            if (option->value.empty()) {
                if (equals != std::string_view::npos) return typed + " takes no value";
            } else if (equals != std::string_view::npos) {
                given.value = word.substr(equals + 1);
            } else if (i + 1 < argc) {
                // The next word is taken as it stands, even with a dash in front, so --output -
                // gives the value "-".
                given.value = argv[++i];
            } else {
                return typed + " needs a value";
            }
            // --ledger= and an empty next word are both refused, so callers never see an empty
            // value for an option that takes one.
            if (!option->value.empty() && given.value.empty()) return typed + " needs a value";
            line.options.push_back(std::move(given));
            continue;
        }
        // One or more short options: flags, then at most one that takes a
        // value, from the rest of the word or from the next word.
        for (std::size_t at = 1; at < word.size(); ++at) {
            // -fm2011-11 gives the flag f, then m with the value 2011-11; -fm 2011-11 gives the
            // same. An equals sign is not special here and would become part of the value.
            const std::string typed = std::string("-") + word[at];
            const Option* option = find_short(table, word[at]);
            if (option == nullptr) return "unknown argument '" + typed + "'";
            GivenOption given{option, typed, ""};
            if (!option->value.empty()) {
                if (at + 1 < word.size()) given.value = word.substr(at + 1);
                else if (i + 1 < argc) given.value = argv[++i];
                else return typed + " needs a value";
                if (given.value.empty()) return typed + " needs a value";
                line.options.push_back(std::move(given));
                break;
            }
            line.options.push_back(std::move(given));
        }
    }
    return "";
}

std::string options_help(std::span<const Option> table) {
    // The widest left part sets the column for the whole table. For export that is -m, --month
    // YYYY-MM with its indent, 21 characters, so the help texts start after 23.
    std::size_t width = 0;
    for (const Option& option : table) width = std::max(width, option_column(option).size());
    const std::size_t column = width + 2;
    std::string out;
    for (const Option& option : table) {
        std::string row = option_column(option);
        row.resize(column, ' ');
        out += row;
        append_help_lines(out, option.help, column);
    }
    return out;
}

int usage_error(std::string_view command, const std::string& message) {
    // Copied because a string_view need not end in a null character, which %s relies on.
    const std::string name(command);
    std::fprintf(stderr, "quorvel %s: %s\n", name.c_str(), message.c_str());
    std::fprintf(stderr, "Try 'quorvel %s --help'.\n", name.c_str());
    return exit_usage;
}

}  // namespace commands
