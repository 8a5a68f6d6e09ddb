#include "engine/report_commands.h"

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "engine/report_reader.h"
#include "platform/failure.h"
#include "values/number_text.h"

namespace engine {
namespace {

constexpr int location_space_count = 420;
constexpr int location_balance_record = 430;
constexpr int location_name_record = 431;

enum class Command { AA, SA, ATL, STL, PA, PTX, PTL, PD, PTM, PS, LF, FF, CON, NOR, PH, REM, PL, PM, none };

// Tested in this order; the letters are compared exactly, so lower case is no command.
constexpr struct {
    std::string_view letters;
    Command command;
} command_table[] = {
    {"AA", Command::AA},   {"SA", Command::SA},   {"ATL", Command::ATL}, {"STL", Command::STL},
    {"PA", Command::PA},   {"PTX", Command::PTX}, {"PTL", Command::PTL}, {"PD", Command::PD},
    {"PTM", Command::PTM}, {"PS", Command::PS},   {"LF", Command::LF},   {"FF", Command::FF},
    {"CON", Command::CON}, {"NOR", Command::NOR}, {"PH", Command::PH},   {"REM", Command::REM},
    {"PL", Command::PL},   {"PM", Command::PM},
};

Command command_of(std::string_view item) {
    for (const auto& entry : command_table)
        if (item.starts_with(entry.letters)) return entry.command;
    return Command::none;
}

// The number of spaces PS prints: its count rounded, a half away from zero.
int space_count(double n) {
    const double rounded = std::round(n);
    if (!(rounded >= 0 && rounded <= largest_space_count))
        platform::fail(platform::error::illegal_function_call, location_space_count);
    return static_cast<int>(rounded);
}

class Interpreter {
public:
    Interpreter(ReportState& state, ReportEnvironment& environment)
        : state_(state), environment_(environment), screen_(environment.screen),
          printer_(environment.printer), reader_(state.report_file, environment.unmapped_character) {}

    ReportOutcome run() {
        while (!reader_.at_end()) {
            const std::string item = reader_.read_item();
            state_.command_count += 1;
            const int line = reader_.line();
            state_.command_line = line;
            screen_.write_text(item);
            screen_.write_text(" ");
            if (!(reader_.overlong() ? fault(CommandFault::item_too_long) : execute(item))) {
                return report_command_error(state_, environment_, CommandError{line, item, fault_});
            }
        }
        return ReportOutcome{};
    }

private:
    // A command error of this kind; false, for the command to return.
    bool fault(CommandFault kind) {
        fault_ = kind;
        return false;
    }

    // The test that every command with arguments makes before its effect:
    // an argument too long to hold, then a number below 1.
    bool arguments_pass(std::initializer_list<double> numbers) {
        if (reader_.overlong()) return fault(CommandFault::item_too_long);
        for (double n : numbers)
            if (n < 1) return fault(CommandFault::number_below_one);
        return true;
    }

    // Runs one command; false when it is a command error.
    bool execute(std::string_view item) {
        const Command command = command_of(item);
        switch (command) {
        case Command::AA:
        case Command::SA:
        case Command::ATL:
        case Command::STL: return accumulate(command);
        case Command::PA: return print_formatted(true);
        case Command::PTL: return print_formatted(false);
        case Command::PTX:
            // Printed, then traced, a piece at a time: a text of any length is
            // never held whole, and one of ordinary length is a single piece.
            reader_.read_rest_of_line([this](std::string_view piece) {
                printer_.print_text(piece);
                screen_.write_text(piece);
            });
            screen_.end_line();
            return true;
        case Command::PD: printer_.print_text(date_text(environment_.clock())); return true;
        case Command::PTM: printer_.print_text(time_text(environment_.clock())); return true;
        case Command::PL: printer_.print_text(state_.ledger_name); return true;
        case Command::PM:
            printer_.print_text(state_.mode == ReportMode::year_to_date ? "YEAR TO DATE" : "MONTH");
            return true;
        case Command::PS: {
            const double n = reader_.read_number();
            trace_numbers(n);
            if (!arguments_pass({})) return false;
            printer_.print_text(std::string(static_cast<std::size_t>(space_count(n)), ' '));
            return true;
        }
        case Command::LF:
            screen_.end_line();
            printer_.print_line("");
            return true;
        case Command::FF:
            screen_.write_text(std::string(79, '='));
            screen_.end_line();
            printer_.form_feed();
            return true;
        case Command::CON:
            screen_.end_line();
            printer_.condensed_pitch();
            return true;
        case Command::NOR:
            screen_.end_line();
            printer_.normal_pitch();
            return true;
        case Command::PH: {
            const double a = reader_.read_number();
            if (!arguments_pass({a})) return false;
            const std::string name = account_name_of(state_.files, a);
            screen_.write_text(values::format_number(a));
            screen_.write_text(" ");
            screen_.write_text(name);
            screen_.end_line();
            printer_.print_text(name);
            return true;
        }
        case Command::REM:
            reader_.skip_rest_of_line();
            screen_.end_line();
            return true;
        case Command::none:
            // A blank item (an empty line, two commas in a row) only ends the trace row.
            if (item.empty() || item[0] == '\r') {
                screen_.end_line();
                return true;
            }
            return fault(CommandFault::no_command);
        }
        return fault(CommandFault::no_command);
    }

    // AA, SA, ATL, STL: both numbers, the trace, the test, then the effect.
    bool accumulate(Command command) {
        const double source = reader_.read_number();
        const double target = reader_.read_number();
        trace_numbers(source, target);
        if (!arguments_pass({source, target})) return false;
        TotalsRegister& totals = state_.totals;
        switch (command) {
        case Command::AA: totals.add_to_total(target, balance_of(state_.files, source)); break;
        case Command::SA: totals.subtract_from_total(target, balance_of(state_.files, source)); break;
        case Command::ATL: totals.add_to_total(target, totals.total_value(source)); break;
        default: totals.subtract_from_total(target, totals.total_value(source)); break;
        }
        return true;
    }

    // PA (an account's balance) and PTL (a total): number and format, trace, test, print.
    bool print_formatted(bool account) {
        const double n = reader_.read_number();
        const std::string format = reader_.read_rest_of_line();
        screen_.write_text(values::format_number(n));
        screen_.write_text(" ");
        screen_.write_text(format);
        screen_.end_line();
        if (!arguments_pass({n})) return false;
        if (format.find('#') == std::string::npos) return fault(CommandFault::format_without_digit);
        const double value = account ? balance_of(state_.files, n) : state_.totals.total_value(n);
        printer_.print_using(format, value);
        return true;
    }

    void trace_numbers(double n) {
        screen_.write_text(values::format_number(n));
        screen_.end_line();
    }

    void trace_numbers(double first, double second) {
        screen_.write_text(values::format_number(first));
        screen_.write_text(" ");
        screen_.write_text(values::format_number(second));
        screen_.end_line();
    }

    ReportState& state_;
    ReportEnvironment& environment_;
    ReportScreen& screen_;
    PrinterChannel& printer_;
    ReportReader reader_;
    CommandFault fault_ = CommandFault::no_command;
};

}  // namespace

std::string command_error_text(const CommandError& error) {
    switch (error.fault) {
    case CommandFault::no_command: return error.item + " is no command";
    case CommandFault::number_below_one: return error.item + ": a number below 1";
    case CommandFault::format_without_digit: return error.item + ": a format without #";
    case CommandFault::item_too_long: break;
    }
    return "an item or format longer than " + std::to_string(longest_item) + " characters";
}

// A failure leaves only after the bytes of the commands before it have reached
// the printer, as they would have one by one; should the printer refuse them,
// its failure came first and is the one that leaves.
ReportOutcome interpret_report(ReportState& state, ReportEnvironment& environment) {
    try {
        return Interpreter(state, environment).run();
    } catch (...) {
        environment.printer.flush();
        throw;
    }
}

ReportOutcome report_command_error(ReportState& state, ReportEnvironment& environment, const CommandError& error) {
    ReportOutcome outcome{ReportEnding::command_error, error, {}};
    outcome.messages.push_back("COMMAND LINE ERROR OCCURS IN LINE #" + values::format_number(state.command_count));
    outcome.messages.emplace_back("Please check your report command file for errors.");
    state.command_count = 0;
    close_all_files(state);
    environment.printer.form_feed();
    // The printout is over with its form feed: its reader need not wait for the ENTER the screen asks for.
    environment.printer.end_printout();
    return outcome;
}

double balance_of(const LedgerFiles& files, double a) { return values::parse_number(read_scratch(files, record_number(a, location_balance_record))); }

std::string account_name_of(const LedgerFiles& files, double a) {
    std::string name = read_account(files, record_number(a, location_name_record)).account_name;
    name.resize(25, ' ');
    return name;
}

}  // namespace engine
