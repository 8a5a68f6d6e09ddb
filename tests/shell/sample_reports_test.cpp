// The sample reports print, through the batch mode, exactly as their golden
// printouts; the date and time of PD and PTM are masked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "tests/support/temp_dir.h"

using namespace test_support;

namespace {

std::string golden(const std::string& name) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/tests/golden/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "no golden file " << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The printout with every MM-DD-YYYY date and hh:mm:ss time replaced by those letters.
std::string masked(const std::string& printout) {
    static const std::regex date{"[0-9]{2}-[0-9]{2}-[0-9]{4}"};
    static const std::regex time{"[0-9]{2}:[0-9]{2}:[0-9]{2}"};
    return std::regex_replace(std::regex_replace(printout, date, "MM-DD-YYYY"), time, "hh:mm:ss");
}

// Each sample report against the sample books, in the mode it is written for;
// the printer bytes and, for the trial balance, the trace as golden files.
TEST(SampleReports, PrintAsTheirGoldenFiles) {
    const struct {
        const char* report;
        const char* mode;
        const char* printout;
        const char* trace;
    } cases[] = {
        {"BALANCE", "Y", "BALANCE.Y.prn", nullptr},
        {"INCOME", "M", "INCOME.M.prn", nullptr},
        {"INCOME", "Y", "INCOME.Y.prn", nullptr},
        {"TRIAL", "Y", "TRIAL.Y.prn", "TRIAL.Y.trace"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.copy_sample("11-11.ACC");
        dir.copy_sample("11-11.TRN");
        dir.copy_sample(std::string(c.report) + ".REP");
        const std::string command = std::string(QUORVEL_BINARY_DIR "/quorvel run --ledger 11-11 --report ") +
                                    c.report + " --mode " + c.mode + " --printer OUT.PRN >TRACE.TXT 2>ERR.TXT";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.report;
        EXPECT_EQ(WEXITSTATUS(raw), 0) << c.report << ": " << dir.read("ERR.TXT");
        EXPECT_EQ(masked(dir.read("OUT.PRN")), golden(c.printout)) << c.printout;
        if (c.trace != nullptr) {
            EXPECT_EQ(dir.read("TRACE.TXT"), golden(c.trace)) << c.trace;
        }
    }
}

}  // namespace
