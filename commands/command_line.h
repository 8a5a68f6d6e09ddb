#pragma once
// What the subcommands share on the command line: the check of a
// ledger name given as an option, and the one way a refused input or a
// failed file operation is told on standard error.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/output_file.h"

#include "commands/options.h"

namespace commands {

// The problem with VALUE as the argument of --ledger (a bare name such as
// 11-11), or nothing when it will do.
std::optional<std::string> ledger_option_problem(const std::string& value);

// The status of an output refused because it would write a file the command
// reads (or a ledger), as of a usage error: nothing was done.
inline constexpr int exit_output_refused = 2;

// The files a command reads and must never write: every account and
// transaction file of the current directory, and the files named (those
// that are there).
std::vector<platform::ProtectedFile> files_read(const std::vector<std::string>& names);

// When standard output or standard error is one of `files` (quorvel export
// >> 11-11.ACC), or the product would come from or go to a standard stream
// that was closed (USE): tells so where it may be told (never into the file
// itself) and returns exit_output_refused; nothing when all are safe.
std::optional<int> refuse_standard_streams(const char* command, const std::vector<platform::ProtectedFile>& files,
                                           platform::StandardStreamUse use = {});

// Runs BODY and returns its status. A refused input (books::Refusal) or a
// failure (platform::Failure, named with its file and the system's reason)
// is told on standard error as "quorvel NAME: ..." and gives refused_status;
// an output refused (platform::OutputRefusal) gives exit_output_refused.
int run_telling_refusals(const char* command, int refused_status, const std::function<int()>& body);

}  // namespace commands
