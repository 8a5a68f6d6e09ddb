// The layers of the source tree, read from the sources themselves: a folder
// includes its own headers and those of the folders it stands on, never one
// above or beside it; only terminal/ includes ncurses, and only commands/
// (quorvel-print, which alone links it) the print service's libcups. The value model
// (values/) sits right above platform/, so the engine, the books and the
// printout renderer reach the number format and code page 437 without the
// screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// What each folder may include besides its own headers.
const std::map<std::string, std::set<std::string>> may_include = {
    {"platform", {}},
    {"values", {"platform"}},
    {"screen", {"values", "platform"}},
    {"engine", {"values", "platform"}},
    {"terminal", {"screen", "values", "platform"}},
    {"books", {"engine", "values", "platform"}},
    {"render", {"values", "platform"}},
    {"shell", {"engine", "screen", "values", "platform"}},
    {"commands", {"shell", "books", "render", "engine", "terminal", "screen", "values", "platform"}},
};

bool is_curses_header(const std::string& header) {
    return header == "curses.h" || header == "term.h" || header.starts_with("ncurses");
}

// What a line includes: the opening '<' or '"' and the header's name; an
// opening of 0 when the line is no include.
std::pair<char, std::string> included(std::string_view line) {
    const auto skip_blanks = [&line] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip_blanks();
    if (!line.starts_with('#')) return {0, ""};
    line.remove_prefix(1);
    skip_blanks();
    if (!line.starts_with("include")) return {0, ""};
    line.remove_prefix(7);
    skip_blanks();
    if (line.empty() || (line.front() != '<' && line.front() != '"')) return {0, ""};
    const char opening = line.front();
    line.remove_prefix(1);
    const std::size_t end = line.find(opening == '<' ? '>' : '"');
    if (end == std::string_view::npos) return {0, ""};
    return {opening, std::string(line.substr(0, end))};
}

// The includes of one source file of `folder` that break the layers, each as
// the line that holds it.
std::vector<std::string> layer_faults(const std::string& folder, const std::string& source) {
    std::vector<std::string> faults;
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line)) {
        const auto [opening, header] = included(line);
        if (opening == 0) continue;
        if (opening == '<') {
            if (is_curses_header(header) && folder != "terminal") faults.push_back(line);
            if (header.starts_with("cups/") && folder != "commands") faults.push_back(line);
            continue;
        }
        const std::string top = header.substr(0, header.find('/'));
        const auto allowed = may_include.at(folder);
        if (top != folder && !allowed.contains(top)) faults.push_back(line);
    }
    return faults;
}

// The checker itself: each row a folder, a line of its source and whether it breaks the layers.
TEST(Layering, TheRulesCatchWhatTheyShould) {
    const struct {
        const char* folder;
        const char* line;
        bool fault;
    } cases[] = {
        {"engine", "#include \"screen/console.h\"", true},
        {"books", "#include \"screen/cp437.h\"", true},
        {"render", "#include \"screen/number_text.h\"", true},
        {"engine", "  #  include \"screen/key_prompts.h\"", true},
        {"screen", "#include \"engine/report_run.h\"", true},
        {"values", "#include \"screen/console.h\"", true},
        {"platform", "#include \"values/cp437.h\"", true},
        {"render", "#include \"engine/ledger_files.h\"", true},
        {"shell", "#include <ncurses.h>", true},
        {"commands", "#include <curses.h>", true},
        {"platform", "#include <cups/cups.h>", true},
        {"shell", "#include <cups/ipp.h>", true},
        {"commands", "#include <cups/cups.h>", false},
        {"engine", "#include \"values/number_text.h\"", false},
        {"books", "#include \"engine/ledger_files.h\"", false},
        {"render", "#include \"values/cp437.h\"", false},
        {"shell", "#include \"screen/console.h\"", false},
        {"terminal", "#include <ncursesw/ncurses.h>", false},
        {"engine", "#include <string>", false},
        {"engine", "// #include \"screen/console.h\" in a comment", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layer_faults(c.folder, std::string(c.line) + "\n").size(), c.fault ? 1u : 0u)
            << c.folder << ": " << c.line;
}

// Every source file of the program, as it stands.
TEST(Layering, TheSourcesKeepTheLayers) {
    const std::filesystem::path root = QUORVEL_SOURCE_DIR;
    int files = 0;
    for (const auto& [folder, allowed] : may_include) {
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension != ".cpp" && extension != ".h") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            for (const std::string& line : layer_faults(folder, source))
                ADD_FAILURE() << folder << "/" << entry.path().filename().string() << ": " << line;
            ++files;
        }
    }
    EXPECT_GT(files, 100) << "the source folders were not found under " << root;
}

}  // namespace
