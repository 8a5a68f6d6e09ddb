// The balance computation over generated ledgers of 1000 accounts: its
// items_per_second is transactions per second. Then the two number conversions
// of its inner loop on their own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/balances.h"
#include "platform/failure.h"
#include "screen/console.h"
#include "screen/headless_device.h"
#include "shell/report_screen.h"
#include "values/number_text.h"
#include "tools/ledger_generator.h"

namespace {

// A directory of its own for the generated ledgers, the current directory
// while the benchmarks run, removed at the end.
class BenchDir {
public:
    BenchDir() : previous_(std::filesystem::current_path()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~BenchDir() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }
    // The ledger name of a generated ledger with `count` transactions.
    std::string ledger(std::int64_t count) {
        std::string name = std::to_string(count);
        name.insert(name.begin(), 'B');
        if (!std::filesystem::exists(name + ".TRN")) tools::write_bench_ledger(name, count, 1, "");
        return name;
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

BenchDir& bench_dir() {
    static BenchDir dir;
    return dir;
}

void compute_balances_mode(benchmark::State& state, engine::ReportMode mode) {
    const std::string name = bench_dir().ledger(state.range(0));
    screen::HeadlessDevice device;
    screen::Console console{device};
    shell::ConsoleReportScreen report_screen{console};
    engine::TotalsRegister totals;
    for (auto _ : state) {
        engine::LedgerFiles files;
        engine::open_ledger_files(files, name);
        engine::compute_balances(files, mode, totals, report_screen);
        engine::close_ledger_files(files);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ComputeBalancesYearToDate(benchmark::State& state) {
    compute_balances_mode(state, engine::ReportMode::year_to_date);
}
BENCHMARK(BM_ComputeBalancesYearToDate)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ComputeBalancesMonth(benchmark::State& state) { compute_balances_mode(state, engine::ReportMode::month); }
BENCHMARK(BM_ComputeBalancesMonth)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Balances as the computation meets them: cent values and their sums.
std::vector<double> sample_balances() {
    std::mt19937_64 random(3);
    std::vector<double> values;
    for (int i = 0; i < 4096; ++i)
        values.push_back(static_cast<double>(static_cast<std::int64_t>(random() % 20000000) - 10000000) / 100 +
                         static_cast<double>(random() % 100000) / 100);
    return values;
}

void BM_NumberText(benchmark::State& state) {
    const std::vector<double> values = sample_balances();
    char out[values::number_text_width];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values::number_text_into(out, values[i++ & 4095]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NumberText);

void BM_ParseNumber(benchmark::State& state) {
    std::vector<std::string> texts;
    for (double v : sample_balances()) texts.push_back(values::number_text(v));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(values::parse_number(texts[i++ & 4095]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseNumber);

}  // namespace

BENCHMARK_MAIN();
