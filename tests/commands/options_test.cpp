// The one option table of the subcommands: every spelling of an option reads
// the same, "--" ends the options, and each wrong word is named as typed.
#include "commands/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using commands::Option;

constexpr Option table[] = {
    {'l', "ledger", "MM-YY", "the books"},
    {0, "letters", "", "a flag whose name begins as another's"},
    {'f', "force", "", "replace\nwhat is there"},
    {'h', "help", "", "this text"},
};

// What a command line reads as: "name=value" for each option, then "| " and the arguments.
std::string read(const std::string& words, std::string* problem = nullptr) {
    std::vector<std::string> storage{"cmd"};
    std::istringstream in(words);
    for (std::string word; in >> word;) storage.push_back(word == "''" ? "" : word);
    std::vector<char*> argv;
    for (std::string& word : storage) argv.push_back(word.data());
    commands::CommandLine line;
    const std::string found = commands::parse_command_line(table, static_cast<int>(argv.size()), argv.data(), line);
    if (problem != nullptr) *problem = found;
    std::string out;
    for (const auto& given : line.options) out += std::string(given.option->name) + "=" + given.value + " ";
    out += "|";
    for (const std::string& argument : line.arguments) out += " " + argument;
    return out;
}

TEST(OptionTable, EverySpellingReadsTheSame) {
    const struct {
        const char* words;
        const char* read;
    } cases[] = {
        {"-l 11-11", "ledger=11-11 |"},
        {"-l11-11", "ledger=11-11 |"},
        {"--ledger 11-11", "ledger=11-11 |"},
        {"--ledger=11-11", "ledger=11-11 |"},
        {"--led 11-11", "ledger=11-11 |"},   // cut short while unique
        {"-l -f", "ledger=-f |"},            // a value may begin with "-"
        {"-fh", "force= help= |"},           // flags clustered
        {"-fl 11-11", "force= ledger=11-11 |"},
        {"a -f b", "force= | a b"},          // options and arguments in any order
        {"-", "| -"},
        {"-f -- -l x --force", "force= | -l x --force"},
        {"-- --", "| --"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_EQ(read(c.words, &problem), c.read) << c.words;
        EXPECT_EQ(problem, "") << c.words;
    }
}

TEST(OptionTable, WrongWordsAreNamedAsTyped) {
    const struct {
        const char* words;
        const char* problem;
    } cases[] = {
        {"-x", "unknown argument '-x'"},
        {"-fx", "unknown argument '-x'"},
        {"--colour=red", "unknown argument '--colour'"},
        {"--le x", "unknown argument '--le'"},  // ledger or letters
        {"-l", "-l needs a value"},
        {"--ledger", "--ledger needs a value"},
        {"--ledger=", "--ledger needs a value"},
        {"-l ''", "-l needs a value"},
        {"--force=yes", "--force takes no value"},
        {"-f -x -y", "unknown argument '-x'"},  // the first that is wrong
    };
    for (const auto& c : cases) {
        std::string problem;
        read(c.words, &problem);
        EXPECT_EQ(problem, c.problem) << c.words;
    }
}

// The help is the table: both forms, the value, and the text in one column.
TEST(OptionTable, HelpIsMadeFromTheTable) {
    EXPECT_EQ(commands::options_help(table),
              "  -l, --ledger MM-YY  the books\n"
              "      --letters       a flag whose name begins as another's\n"
              "  -f, --force         replace\n"
              "                      what is there\n"
              "  -h, --help          this text\n");
}

}  // namespace
