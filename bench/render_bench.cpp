// Rendering long printouts, as PDF and as text: time per printout of 100,
// 1,000 and 10,000 pages. With --write-printout PAGES FILE it only writes the generated
// printout, for measuring the peak memory of quorvel render (render_memory.sh).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "render/render_file.h"

namespace {

// A ledger printout page: a boxed heading, 50 account lines with amounts, a
// condensed note every eighth line, a rule, and the form feed that ends it.
std::string generated_printout(int pages) {
    // Every note line ends with this same code, so page 1 starts in the normal width that later
    // pages start in.
    std::string bytes = "\x12";
    char line[200];
    for (int page = 1; page <= pages; ++page) {
        bytes += "\r\n                  \xc9";
        bytes.append(42, '\xcd');
        bytes += "\xbb\r\n";
        std::snprintf(line, sizeof line, "                  \xba        GENERAL LEDGER  page %5d        \xba\r\n", page);
        bytes += line;
        bytes += "                  \xc8";
        bytes.append(42, '\xcd');
        bytes += "\xbc\r\n\r\n";
        // With its six notes a page fills 62 lines, and 63 after the first, since the CR LF behind
        // each form feed moves the next page down one. Both fit the 66 lines of a sheet, so the
        // form feed alone ends the page; many more rows would spill over and spoil the page count.
        for (int row = 1; row <= 50; ++row) {
            // Computed from page and row, so equal page counts give equal bytes. Page 1, row 1
            // gives 7919 + 104729 = 112648 cents, printed as 1,126.48. The modulus keeps the part
            // before the comma to three digits.
            const long cents = (static_cast<long>(page) * 7919 + row * 104729) % 100000000;
            std::snprintf(line, sizeof line, "%4d  %-25s%26s%11ld,%03ld.%02ld\r\n", page * 100 + row,
                          row % 5 == 0 ? "Caf\x82 supplies" : "Accounts receivable", "", cents / 100000,
                          cents / 100 % 1000, cents % 100);
            bytes += line;
            // Rows 8, 16 and so on to 48 get a note.
            if (row % 8 == 0) {
                std::snprintf(line, sizeof line,
                              "\x0f      note: %-40s  posted %02d-%02d-1991  ref %08d  checked by J. M\x81ller\x12\r\n",
                              "balance carried forward from the previous month", row % 12 + 1, row % 28 + 1,
                              page * 1000 + row);
                bytes += line;
            }
        }
        bytes.append(80, '\xc4');
        bytes += "\r\n\f\r\n";
    }
    return bytes;
}

std::string printout_file(int pages) {
    const auto path = std::filesystem::temp_directory_path() / ("quorvel-bench-" + std::to_string(pages) + ".prn");
    // The stream is flushed and closed when the function returns, so the caller finds the file
    // complete.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = generated_printout(pages);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

void BM_render_pdf(benchmark::State& state) {
    // The input is generated before the timed loop, so only rendering counts.
    const std::string input = printout_file(static_cast<int>(state.range(0)));
    const std::string output = std::filesystem::temp_directory_path() / "quorvel-bench.pdf";
    for (auto _ : state) render::render_pdf_file(input, output);
    state.counters["pages"] = static_cast<double>(state.range(0));
    // Read after the loop, from the last PDF written, and before the file is removed.
    state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(output));
    std::filesystem::remove(output);
}
BENCHMARK(BM_render_pdf)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_render_text(benchmark::State& state) {
    const std::string input = printout_file(static_cast<int>(state.range(0)));
    // Writing to /dev/null keeps disk output out of the time.
    for (auto _ : state) benchmark::DoNotOptimize(render::render_text_file(input, "/dev/null"));
    state.counters["pages"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_render_text)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments, which it would report as
    // unrecognized.
    if (argc == 4 && std::strcmp(argv[1], "--write-printout") == 0) {
        std::ofstream out(argv[3], std::ios::binary);
        const std::string bytes = generated_printout(std::atoi(argv[2]));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return out ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
