// quorvel sample DIR: copies every installed sample file into DIR, made when it
// is missing. A file that is already there is never overwritten: the command
// then copies nothing, so a folder of one's own books cannot be hurt.
#include "commands/sample.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands/options.h"
#include "platform/installed_files.h"

namespace commands {
namespace {

namespace fs = std::filesystem;

constexpr int exit_done = 0;
constexpr int exit_failure = 1;

constexpr Option sample_options[] = {{'h', "help", "", "this text"}};

std::string usage_text() {
    return "usage: quorvel sample DIR\n"
           "\n"
           "Makes DIR (when it is missing) and copies into it every installed sample file:\n"
           "the sample ledger 11-11 (11-11.ACC, 11-11.TRN), the same books as a journal\n"
           "(millbrook.journal) with its accounts file (ACCOUNTS.csv), the sample reports\n"
           "(*.REP), INSTRUCT.DOC and CATALOG, so that a report can be tried at once:\n"
           "  cd DIR && quorvel\n" +
           options_help(sample_options) +
           "\n"
           "A file of the same name already in DIR is not overwritten: nothing is copied.\n"
           "Exit status: 0 copied, 1 a file could not be read or written, 2 usage error\n"
           "or a name already taken.\n";
}

int failure(const std::string& what, const fs::path& path, const std::error_code& error) {
    std::fprintf(stderr, "quorvel sample: cannot %s %s: %s\n", what.c_str(), path.c_str(), error.message().c_str());
    return exit_failure;
}

// The regular files of the samples folder, by name.
std::vector<fs::path> sample_files(const fs::path& folder, std::error_code& error) {
    std::vector<fs::path> files;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file()) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int sample_command(int argc, char** argv) {
    CommandLine line;
    if (std::string problem = parse_command_line(sample_options, argc, argv, line); !problem.empty())
        return usage_error("sample", problem);
    if (line.given("help")) {
        std::fputs(usage_text().c_str(), stdout);
        return exit_done;
    }
    if (line.arguments.empty()) return usage_error("sample", "no folder given");
    if (line.arguments.size() > 1) return usage_error("sample", "unexpected argument '" + line.arguments[1] + "'");
    const fs::path target = line.arguments.front();

    const auto installed = platform::installed_data_directory();
    if (!installed) {
        std::fputs("quorvel sample: the installed samples are missing (share/quorvel beside the program's bin/)\n",
                   stderr);
        return exit_failure;
    }
    std::error_code error;
    const std::vector<fs::path> files = sample_files(*installed, error);
    if (error) return failure("read", *installed, error);

    for (const fs::path& file : files) {
        const fs::path copy = target / file.filename();
        if (fs::exists(fs::symlink_status(copy, error)))
            return usage_error("sample", copy.string() + " already exists; nothing copied");
    }
    fs::create_directories(target, error);
    if (error) return failure("make", target, error);
    for (const fs::path& file : files) {
        const fs::path copy = target / file.filename();
        fs::copy_file(file, copy, fs::copy_options::none, error);
        if (error) return failure("copy to", copy, error);
        // The copies are the user's to change, whatever the installed ones allow.
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
        if (error) return failure("change the permissions of", copy, error);
    }
    std::printf("The sample books and reports are in %s. To try them:\n  cd %s && quorvel\n", target.c_str(),
                target.c_str());
    return exit_done;
}

}  // namespace commands
