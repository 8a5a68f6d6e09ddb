// quorvel sample DIR: copies every installed sample file into DIR, made when it
// is missing. A file that is already there, under any capitals, is never
// overwritten: the command then copies nothing, so a folder of one's own books
// cannot be hurt. The copies arrive together or not at all.
#include "commands/sample.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "commands/command_line.h"
#include "commands/options.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "platform/installed_files.h"
#include "platform/output_file.h"

namespace commands {
namespace {

namespace fs = std::filesystem;

constexpr int exit_done = 0;
constexpr int exit_failure = 1;
constexpr int location_sample_copy = 875;
constexpr std::int64_t sample_limit_bytes = std::int64_t{64} << 20;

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
           "A file of the same name already in DIR (in any capitals) is not overwritten:\n"
           "nothing is copied. A copy that fails part way leaves nothing behind.\n"
           "Exit status: 0 copied, 1 a file could not be read or written, 2 usage error,\n"
           "a name already taken, or standard output or error is one of the books.\n";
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

std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The entry of `folder` whose name is `name` but for capitals (11-11.acc for
// 11-11.ACC), as the reports would find it there; nothing when none is.
std::optional<fs::path> taken_name(const fs::path& folder, const std::string& name) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder / name, error))) return folder / name;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (lower(it->path().filename().string()) == lower(name)) return it->path();
    return std::nullopt;
}

// Copies every file into `target` as one: all are written and synced under
// names of their own, then renamed into place in a row; a failure before that
// leaves no file behind.
void copy_samples(const std::vector<fs::path>& files, const fs::path& target,
                  const std::vector<platform::ProtectedFile>& read) {
    std::vector<std::unique_ptr<platform::OutputFile>> copies;
    for (const fs::path& file : files) {
        copies.push_back(std::make_unique<platform::OutputFile>((target / file.filename()).string(), read,
                                                                location_sample_copy,
                                                                platform::OutputFile::Kind::new_file));
        copies.back()->write(platform::read_regular_file(file.string(), sample_limit_bytes, location_sample_copy));
    }
    std::vector<platform::OutputFile*> outputs;
    for (const auto& copy : copies) outputs.push_back(copy.get());
    platform::put_in_place_together(outputs);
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
    std::vector<std::string> names;
    for (const fs::path& file : files) names.push_back(file.string());
    const std::vector<platform::ProtectedFile> read = files_read(names);
    if (const auto refused = refuse_standard_streams("sample", read)) return *refused;

    for (const fs::path& file : files)
        if (const auto taken = taken_name(target, file.filename().string()))
            return usage_error("sample", taken->string() + " already exists; nothing copied");
    // The folders made here are taken away again when the copy fails.
    std::vector<fs::path> made;
    for (fs::path folder = target; !folder.empty() && !fs::exists(fs::symlink_status(folder, error));
         folder = folder.parent_path()) {
        made.push_back(folder);
        if (folder == folder.parent_path()) break;
    }
    fs::create_directories(target, error);
    if (error) return failure("make", target, error);
    try {
        copy_samples(files, target, read);
    } catch (const platform::Failure& failed) {
        for (const fs::path& folder : made) fs::remove(folder, error);
        std::fprintf(stderr, "quorvel sample: %s; nothing was copied\n", platform::failure_message(failed).c_str());
        return exit_failure;
    }
    std::printf("The sample books and reports are in %s. To try them:\n  cd %s && quorvel\n", target.c_str(),
                target.c_str());
    return exit_done;
}

}  // namespace commands
