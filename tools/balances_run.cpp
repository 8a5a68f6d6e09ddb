// balances_run: runs the balance computation on a ledger in the current
// directory and prints how long it took and the peak memory in use.
//
//   balances_run NAME [M|Y]
//
// The console is the model alone, as in the batch mode: nothing is shown.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/balances.h"
#include "platform/failure.h"
#include "screen/console.h"
#include "screen/headless_device.h"
#include "shell/report_screen.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: balances_run NAME [M|Y]\n");
        return 2;
    }
    const engine::ReportMode mode =
        argc == 3 && argv[2][0] == 'M' ? engine::ReportMode::month : engine::ReportMode::year_to_date;
    screen::HeadlessDevice device;
    screen::Console console{device};
    shell::ConsoleReportScreen report_screen{console};
    engine::TotalsRegister totals;
    engine::LedgerFiles files;
    try {
        const auto start = std::chrono::steady_clock::now();
        engine::open_ledger_files(files, argv[1]);
        const std::int64_t count = engine::transaction_count(files);
        engine::compute_balances(files, mode, totals, report_screen);
        engine::close_ledger_files(files);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("mode %c: %lld transactions in %.4f s (%.0f transactions/s), peak RSS %ld kB\n",
                    static_cast<char>(mode), static_cast<long long>(count), seconds,
                    static_cast<double>(count) / seconds, usage.ru_maxrss);
    } catch (const platform::Failure& failure) {
        std::fprintf(stderr, "balances_run: %s\n", failure.what());
        return 1;
    }
    return 0;
}
