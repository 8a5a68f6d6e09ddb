// A report of 100,000 commands, run whole (balances, interpreter, trace and
// printer) as the batch mode runs it: the printer bytes go to a file through
// the file printer, the trace through a sink that turns it into UTF-8.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/ledger_files.h"
#include "engine/report_run.h"
#include "platform/printer_device.h"
#include "screen/console.h"
#include "screen/headless_device.h"
#include "shell/report_screen.h"
#include "values/cp437.h"

namespace {

class Utf8Trace : public screen::TextSink {
public:
    void text(std::string_view cp437) override { out += values::cp437_to_utf8(cp437); }
    void line_end() override { out += '\n'; }
    std::string out;
};

void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// 1000 accounts with a stored balance each; a report of `commands` commands,
// cycling through the ones a real report uses most.
void write_books(int commands) {
    std::string acc;
    for (int n = 1; n <= 1000; ++n)
        acc += engine::account_record_bytes({"ACCOUNT " + std::to_string(n), "ALCIE"[n % 5], std::to_string(n * 3) + ".25"});
    write_file("11-11.ACC", acc);
    write_file("11-11.TRN", "");
    std::string report;
    for (int i = 0; i < commands; i += 8) {
        const std::string a = std::to_string(i % 1000 + 1);
        const std::string t = std::to_string(i % 997 + 1);
        report += "PH," + a + "\r\nPA," + a + ",###,###.##\r\nAA," + a + "," + t + "\r\nATL," + t + ",1000\r\n";
        report += "PS,3\r\nPTL," + t + ",##,###,###.##\r\nPTX,  carried forward\r\nLF\r\n";
    }
    write_file("BIG.REP", report);
}

void BM_Report100kCommands(benchmark::State& bench) {
    char pattern[] = "/tmp/quorvel-bench-XXXXXX";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(mkdtemp(pattern));
    write_books(100000);
    for (auto _ : bench) {
        screen::HeadlessDevice device;
        screen::Console console{device};
        platform::FilePrinter printer_device{"OUT.PRN", platform::FilePrinter::Mode::truncate};
        engine::PrinterChannel printer{printer_device};
        Utf8Trace trace;
        shell::ConsoleReportScreen report_screen{console, &trace};
        engine::ReportEnvironment environment{report_screen, printer, platform::current_date_time};
        engine::ReportState state;
        state.ledger_name = "11-11";
        state.report_file_name = "BIG.REP";
        state.mode = engine::ReportMode::year_to_date;
        if (engine::run_report(state, environment).ending != engine::ReportEnding::end_of_file) bench.SkipWithError("no end");
        benchmark::DoNotOptimize(trace.out.size());
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_Report100kCommands)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
