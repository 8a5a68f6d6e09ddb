// Ledger files cut short or full of bytes the ledger program never writes: the
// balances come out or the run ends in a platform::Failure (the general error
// screen), never a crash or another exception, and neither file changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/balances.h"
#include "engine/ledger_files.h"
#include "engine/totals_register.h"
#include "platform/failure.h"
#include "screen/console.h"
#include "shell/report_screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_device.h"

namespace {

using engine::ReportMode;
using test_support::TempDir;

struct Balances {
    std::vector<std::string> scratch;   // records 1-1000, when the computation finished
    std::optional<int> error_number;    // the failure's kind, when it did not
};

// Runs the balance computation on 11-11 as the report run does, then closes the files.
Balances compute(ReportMode mode) {
    test_support::VirtualDevice device;
    screen::Console console(device);
    shell::ConsoleReportScreen report_screen(console);
    engine::TotalsRegister totals;
    engine::LedgerFiles files;
    Balances result;
    try {
        engine::open_ledger_files(files, "11-11");
        engine::compute_balances(files, mode, totals, report_screen);
        for (int n = 1; n <= engine::account_range; ++n) result.scratch.push_back(engine::read_scratch(files, n));
    } catch (const platform::Failure& failure) {
        result.error_number = failure.error_number;
    }
    engine::close_ledger_files(files);
    return result;
}

class LedgerFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir.copy_sample("11-11.ACC");
        dir.copy_sample("11-11.TRN");
        accounts = dir.read("11-11.ACC");
        transactions = dir.read("11-11.TRN");
    }
    TempDir dir;
    std::string accounts;
    std::string transactions;
};

// An account file cut anywhere gives the balances of the file whose last
// record has spaces in place of the bytes cut away, as the transaction file.
TEST_F(LedgerFaults, AccountFileCutAtEveryLengthReadsItsLastRecordWithSpaces) {
    for (std::size_t cut = 0; cut <= accounts.size(); ++cut) {
        const std::size_t records = (cut + engine::account_record_length - 1) / engine::account_record_length;
        std::string padded = accounts.substr(0, cut);
        padded.resize(records * engine::account_record_length, ' ');
        dir.write("11-11.ACC", padded);
        const Balances expected = compute(ReportMode::year_to_date);
        ASSERT_FALSE(expected.error_number) << "cut at " << cut << ", padded: error " << *expected.error_number;
        const std::string part = accounts.substr(0, cut);
        dir.write("11-11.ACC", part);
        const Balances balances = compute(ReportMode::year_to_date);
        ASSERT_FALSE(balances.error_number) << "cut at " << cut << ": error " << *balances.error_number;
        ASSERT_EQ(balances.scratch, expected.scratch) << "cut at " << cut;
        ASSERT_EQ(dir.read("11-11.ACC"), part) << "cut at " << cut;
    }
}

// A cut inside record k+1 gives the balances of the file whose record k+1
// has spaces in place of the bytes cut away: the bytes that are there are read.
TEST_F(LedgerFaults, TransactionFileCutAnywhereReadsItsLastRecordWithSpaces) {
    const std::size_t records = transactions.size() / engine::transaction_record_length;
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut <= 3 * engine::transaction_record_length; ++cut) cuts.push_back(cut);
    for (std::size_t k = 3; k <= records; ++k)
        for (std::size_t r : {0, 1, 26, 52}) cuts.push_back(k * engine::transaction_record_length + r);
    for (std::size_t cut : cuts) {
        if (cut > transactions.size()) continue;
        const std::size_t whole = (cut + engine::transaction_record_length - 1) / engine::transaction_record_length;
        std::string padded = transactions.substr(0, cut);
        padded.resize(whole * engine::transaction_record_length, ' ');
        dir.write("11-11.TRN", padded);
        const Balances expected = compute(ReportMode::month);
        ASSERT_FALSE(expected.error_number) << whole << " records";
        const std::string part = transactions.substr(0, cut);
        dir.write("11-11.TRN", part);
        const Balances balances = compute(ReportMode::month);
        ASSERT_FALSE(balances.error_number) << "cut at " << cut;
        ASSERT_EQ(balances.scratch, expected.scratch) << "cut at " << cut;
        ASSERT_EQ(dir.read("11-11.TRN"), part) << "cut at " << cut;
    }
}

// Each corruption is applied to a copy of the sample; the run may only end
// with balances or a Failure of a kind the error screen can name.
TEST_F(LedgerFaults, CorruptedFilesEndInBalancesOrAFailureAndStayAsTheyWere) {
    auto every_field = [](std::string bytes, std::size_t length, std::size_t offset, std::string_view text) {
        for (std::size_t at = offset; at + text.size() <= bytes.size(); at += length) bytes.replace(at, text.size(), text);
        return bytes;
    };
    std::mt19937 random(20261231);
    auto noise = [&](std::string bytes, int percent) {
        for (char& b : bytes)
            if (static_cast<int>(random() % 100) < percent) b = static_cast<char>(random() % 256);
        return bytes;
    };
    const std::size_t a = engine::account_record_length, t = engine::transaction_record_length;
    const struct {
        const char* what;
        std::string accounts, transactions;
    } cases[] = {
        {"all NUL bytes", std::string(accounts.size(), '\0'), std::string(transactions.size(), '\0')},
        {"all 0xFF bytes", std::string(accounts.size(), '\xff'), std::string(transactions.size(), '\xff')},
        {"huge amounts", accounts, every_field(transactions, t, 18, "9.9E+99   ")},
        {"huge stored balances", every_field(accounts, a, 26, "-9.99E+307"), transactions},
        {"amounts that overflow the field", accounts, every_field(transactions, t, 18, "9999999999")},
        {"accounts beyond 1000", accounts, every_field(transactions, t, 8, "99999")},
        {"negative accounts", accounts, every_field(transactions, t, 13, "-5   ")},
        {"fractional accounts", accounts, every_field(transactions, t, 8, "0.4  ")},
        {"accounts in exponent form", accounts, every_field(transactions, t, 8, "1E+09")},
        {"accounts at 1000", accounts, every_field(transactions, t, 8, "1000 ")},
        {"signs without digits", every_field(accounts, a, 26, "+-.E      "), every_field(transactions, t, 18, "-.")},
        {"light noise", noise(accounts, 5), noise(transactions, 5)},
        {"heavy noise", noise(accounts, 60), noise(transactions, 60)},
        {"noise, odd lengths", noise(accounts, 30).substr(7), noise(transactions, 30).substr(11)},
    };
    const std::vector<int> kinds = {platform::error::overflow, platform::error::bad_record_number};
    for (const auto& c : cases) {
        dir.write("11-11.ACC", c.accounts);
        dir.write("11-11.TRN", c.transactions);
        for (ReportMode mode : {ReportMode::month, ReportMode::year_to_date}) {
            Balances balances;
            EXPECT_NO_THROW(balances = compute(mode)) << c.what;
            if (balances.error_number) {
                EXPECT_NE(std::find(kinds.begin(), kinds.end(), *balances.error_number), kinds.end())
                    << c.what << ": error " << *balances.error_number;
            }
            for (const std::string& text : balances.scratch) EXPECT_EQ(text.size(), 10u) << c.what;
        }
        EXPECT_EQ(dir.read("11-11.ACC"), c.accounts) << c.what;
        EXPECT_EQ(dir.read("11-11.TRN"), c.transactions) << c.what;
    }
}

}  // namespace
