/*
 * Holds the steps that subcommands run around their own work: checking a ledger name, collecting
 * the files that must not be written, refusing standard streams that clash with them, and turning
 * exceptions into a message and an exit status. A command passes the list from files_read to
 * refuse_standard_streams before it starts, and runs its body inside run_telling_refusals.
 */
#include "commands/command_line.h"

#include <unistd.h>

#include <cstdio>

#include "books/journal.h"
#include "platform/failure.h"
#include "platform/directory.h"

namespace commands {

std::optional<std::string> ledger_option_problem(const std::string& value) {
    if (value.empty() || !platform::is_bare_name(value)) return "--ledger takes a name such as 11-11, not '" + value + "'";
    return std::nullopt;
}

std::vector<platform::ProtectedFile> files_read(const std::vector<std::string>& names) {
    std::vector<platform::ProtectedFile> files;
    for (const std::string& name : names) platform::protect_by_name(files, name);
    platform::protect_ledgers(files);
    return files;
}

std::optional<int> refuse_standard_streams(const char* command, const std::vector<platform::ProtectedFile>& files,
                                           platform::StandardStreamUse use) {
    const auto problem = platform::standard_streams_problem(files, use);
    if (!problem) return std::nullopt;
    // Told on standard error, or standard output when standard error is the file.
    const bool error_is_read = platform::find_protected(files, platform::regular_file_identity(STDERR_FILENO)) != nullptr;
    const bool output_is_read = platform::find_protected(files, platform::regular_file_identity(STDOUT_FILENO)) != nullptr;
    // If both streams are protected files there is nowhere to write, so the message is dropped and
    // only the returned status tells of the refusal.
    std::FILE* stream = !error_is_read ? stderr : !output_is_read ? stdout : nullptr;
    if (stream != nullptr) std::fprintf(stream, "quorvel %s: %s; nothing was done\n", command, problem->c_str());
    return exit_output_refused;
}

int run_telling_refusals(const char* command, int refused_status, const std::function<int()>& body) {
    try {
        return body();
    } catch (const platform::OutputRefusal& refusal) {
        std::fprintf(stderr, "quorvel %s: %s\n", command, platform::failure_message(refusal).c_str());
        // Returns at once with its own status, whatever refused_status is; the two handlers below
        // print and fall through to refused_status. An exception of another type passes on to the
        // caller.
        return exit_output_refused;
    } catch (const books::Refusal& refusal) {
        std::fprintf(stderr, "quorvel %s: %s\n", command, refusal.what());
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "quorvel %s: %s\n", command, platform::failure_message(failure).c_str());
    }
    return refused_status;
}

}  // namespace commands
