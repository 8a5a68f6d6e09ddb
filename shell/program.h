#pragma once
// The program-wide state of the interactive program, all in one place: the
// console, the colour scheme, the title animation's colour counter, the report
// state of the engine (names, mode, totals, open files), the open instruction
// document, the armed error trap and the printer channel. It outlives every
// failure; only the handlers and resume steps close or reset parts of it, and
// only restart_program resets it all.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/printer_channel.h"
#include "engine/report_run.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/printer_device.h"
#include "screen/console.h"
#include "screen/console_device.h"
#include "shell/error_traps.h"
#include "shell/printer_watch.h"
#include "shell/step.h"

namespace shell {

struct Program {
    Program(screen::ConsoleDevice& device, platform::PrinterDevice& printer_device,
            std::function<platform::DateTime()> clock_source = platform::current_date_time);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    screen::Console console;
    PrinterWatch watched_printer;  // the printer device, watched for the waits it makes
    engine::PrinterChannel printer;
    std::function<platform::DateTime()> clock;

    screen::ColourScheme scheme = screen::default_scheme;
    int banner_colour = 0;  // 0 at start and restart, then 1-15 in turn
    engine::ReportState report;
    platform::SequentialFile document;  // INSTRUCT.DOC or CATALOG while they print
    // The folder of the installed INSTRUCT.DOC and CATALOG, printed when the
    // current directory has no readable copy; none in a bare Program.
    std::optional<std::string> installed_documents;
    ErrorTrap trap;

    // How long each pass of the title animation waits for a key, in
    // milliseconds. A key ends the wait at once, so the answer is immediate;
    // the wait only keeps the animation watchable and the processor idle.
    int title_pass_ms = 90;

    // Called by the step loop before each step; lets a watcher follow the flow.
    std::function<void(Step)> step_observer;
};

// The files the printer must never write: the books and the report file (see
// engine::protected_files) and the instruction documents.
std::vector<platform::ProtectedFile> protected_files(const Program& program);

// Runs one step and names the next.
Step run_step(Program& program, Step step);

// Runs steps from `first` until the program ends; returns the exit status:
// 0 after the quit, screen::left_with_ctrl_c when Ctrl-C left a screen that
// has no other way out. Failures go to the armed trap; any other exception
// leaves the loop.
int run_steps(Program& program, Step first = Step::start_program);

}  // namespace shell
