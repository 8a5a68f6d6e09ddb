#pragma once
// What the subcommands share on the command line: the check of a
// ledger name given as an option, and the one way a refused input or a
// failed file operation is told on standard error.

#include <functional>
#include <optional>
#include <string>

#include "commands/options.h"

namespace commands {

// The problem with VALUE as the argument of --ledger (a bare name such as
// 11-11), or nothing when it will do.
std::optional<std::string> ledger_option_problem(const std::string& value);

// Runs BODY and returns its status. A refused input (books::Refusal) or a
// failure (platform::Failure, named with its file and the system's reason)
// is told on standard error as "quorvel NAME: ..." and gives refused_status.
int run_telling_refusals(const char* command, int refused_status, const std::function<int()>& body);

}  // namespace commands
