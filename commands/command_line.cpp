#include "commands/command_line.h"

#include <cstdio>

#include "books/journal.h"
#include "platform/failure.h"
#include "platform/directory.h"

namespace commands {

std::optional<std::string> ledger_option_problem(const std::string& value) {
    if (value.empty() || !platform::is_bare_name(value)) return "--ledger takes a name such as 11-11, not '" + value + "'";
    return std::nullopt;
}

int run_telling_refusals(const char* command, int refused_status, const std::function<int()>& body) {
    try {
        return body();
    } catch (const books::Refusal& refusal) {
        std::fprintf(stderr, "quorvel %s: %s\n", command, refusal.what());
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "quorvel %s: %s\n", command, platform::failure_message(failure).c_str());
    }
    return refused_status;
}

}  // namespace commands
