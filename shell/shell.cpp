#include "shell/shell.h"

#include <memory>
#include <utility>

#include "platform/installed_files.h"
#include "platform/print_queue.h"
#include "shell/program.h"

namespace shell {

// The printer file is opened afresh for every printout and checked, at each
// opening, against the files the program reads; a print queue gets each
// printout as a job.
int run_program(screen::ConsoleDevice& device) {
    platform::ignore_write_signals();
    std::unique_ptr<Program> program;
    const auto printer = platform::make_printer(platform::printer_destination(), platform::FilePrinter::Mode::append,
                                                [&program] { return protected_files(*program); });
    program = std::make_unique<Program>(device, *printer, platform::current_date_time);
    program->installed_documents = platform::installed_data_directory();
    return run_steps(*program);
}

int run_program(screen::ConsoleDevice& device, platform::PrinterDevice& printer,
                std::function<platform::DateTime()> clock) {
    // On the heap: the state holds the 80 x 25 screen and the 1001 totals.
    auto program = std::make_unique<Program>(device, printer, std::move(clock));
    program->installed_documents = platform::installed_data_directory();
    return run_steps(*program);
}

}  // namespace shell
