#include "engine/report_run.h"

#include <optional>

#include "engine/report_commands.h"
#include "platform/directory.h"

namespace engine {
namespace {

constexpr int location_open_report_file = 301;

}  // namespace

std::string printout_title(const ReportState& state) { return state.report_file_name + " " + state.ledger_name; }

// The run is one printout, begun once the scratch file is the run's own (a
// run refused for another run's lock prints nothing) and ended with the form
// feed of either ending, or with the command error report, before the scratch
// file goes: a print queue that refuses the job leaves the file as any printer
// failure does. After a failure the printout is left to whoever handles the
// failure to abandon.
ReportOutcome run_report(ReportState& state, ReportEnvironment& environment) {
    open_ledger_files(state.files, state.ledger_name);
    if (environment.short_records && !state.files.short_records.empty()) {
        // The program waits for ENTER there.
        environment.printer.flush();
        environment.short_records(state.files.short_records);
    }
    environment.printer.begin_printout(printout_title(state));
    compute_balances(state.files, state.mode, state.totals, environment.screen);
    state.report_file.open(platform::resolve_name(state.report_file_name, location_open_report_file),
                           location_open_report_file);
    state.command_count = 0;
    environment.screen.clear_screen();
    environment.screen.trace_begins();
    ReportOutcome outcome = interpret_report(state, environment);
    if (outcome.ending == ReportEnding::end_of_file) environment.printer.form_feed();
    environment.printer.end_printout();
    if (outcome.ending == ReportEnding::end_of_file) {
        // Removed while it is still open and locked, so no other run can take
        // it up between the closing and the removal.
        delete_scratch_file();
        close_all_files(state);
    }
    return outcome;
}

std::vector<platform::ProtectedFile> protected_files(const ReportState& state) {
    std::vector<platform::ProtectedFile> files;
    const auto add = [&files](const std::string& name, const std::optional<platform::FileIdentity>& identity) {
        if (identity) files.push_back({name, *identity});
    };
    // One reading of the directory serves every name below.
    const platform::DirectoryListing listing;
    platform::protect_ledgers(files, listing);
    // The names of this run, whether or not they end as the books do.
    for (const std::string& name : {state.ledger_name + ".ACC", state.ledger_name + ".TRN", scratch_file_name,
                                    state.report_file_name}) {
        if (!platform::is_bare_name(name)) {
            add(name, platform::regular_file_identity(name));
        } else if (const std::optional<std::string> found = listing.find(name)) {
            add(name, platform::regular_file_identity_on_disk(*found));
        }
    }
    add(state.ledger_name + ".ACC", state.files.accounts.identity());
    add(state.ledger_name + ".TRN", state.files.transactions.identity());
    add(scratch_file_name, state.files.scratch.identity());
    add(state.report_file_name, state.report_file.identity());
    return files;
}

void close_all_files(ReportState& state) noexcept {
    close_ledger_files(state.files);
    state.report_file.close();
}

}  // namespace engine
