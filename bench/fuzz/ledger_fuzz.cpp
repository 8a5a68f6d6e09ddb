// The ledger files as another program might leave them, any bytes at all:
// reading them and compute_balances in either mode never crash; the balances,
// or the failure, are those that the computation's rules give step by step; every scratch record 1-1000 is ten characters that read
// back as a number; and neither ledger file is changed by a single byte.

#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "bench/fuzz/fuzz_support.h"
#include "engine/balances.h"
#include "engine/ledger_files.h"
#include "engine/totals_register.h"
#include "platform/failure.h"
#include "screen/console.h"
#include "shell/report_screen.h"
#include "values/number_text.h"

namespace {

// The balance computation as its rules read, on the files' bytes: the value
// every scratch record ends with, or nothing when a step must fail (a number
// too wide for its ten characters, an account number outside 1-1000).
std::optional<std::vector<double>> model(std::string_view accounts, std::string_view transactions,
                                         engine::ReportMode mode) {
    auto account_byte = [&](std::int64_t n, std::size_t offset, std::size_t width) {
        std::string field(width, ' ');
        const std::size_t at = static_cast<std::size_t>(n - 1) * engine::account_record_length + offset;
        for (std::size_t i = 0; i < width && at + i < accounts.size(); ++i) field[i] = accounts[at + i];
        return field;
    };
    std::vector<std::string> scratch(engine::account_range + 1, std::string(10, ' '));
    auto post = [&](std::string_view field, double amount, std::string_view adding) {
        const double a = values::parse_number(field);
        if (a == 0) return true;
        const double r = std::round(a);
        if (!(r >= 1 && r <= engine::account_range)) return false;
        const auto n = static_cast<std::int64_t>(r);
        const char type = account_byte(n, 25, 1)[0];
        double b = values::parse_number(scratch[n]);
        b = adding.find(type) != std::string_view::npos ? b + amount : b - amount;
        try {
            scratch[n] = values::number_text(b);
        } catch (const platform::Failure&) {
            return false;
        }
        return true;
    };
    // A last record cut short is read with spaces in place of what it lacks.
    std::string records(transactions);
    records.resize((records.size() + engine::transaction_record_length - 1) / engine::transaction_record_length *
                       engine::transaction_record_length, ' ');
    for (std::size_t at = 0; at < records.size(); at += engine::transaction_record_length) {
        const std::string_view record = std::string_view(records).substr(at, engine::transaction_record_length);
        if (record[0] == ' ') continue;
        const double amount = values::parse_number(record.substr(18, 10));
        if (!post(record.substr(8, 5), amount, "EA") || !post(record.substr(13, 5), amount, "ICL")) return std::nullopt;
    }
    if (mode == engine::ReportMode::year_to_date) {
        for (int n = 1; n <= engine::account_range; ++n) {
            if (std::string_view("ALCIEHSTG").find(account_byte(n, 25, 1)[0]) == std::string_view::npos) continue;
            std::string t;
            try {
                t = values::number_text(values::parse_number(account_byte(n, 26, 10)) + values::parse_number(scratch[n]));
            } catch (const platform::Failure&) {
                return std::nullopt;
            }
            const double stored = values::parse_number(t);
            if (stored > -static_cast<double>(0.01f) && stored < static_cast<double>(0.01f)) t.clear();
            scratch[n] = t;
        }
    }
    std::vector<double> values;
    for (int n = 1; n <= engine::account_range; ++n) values.push_back(values::parse_number(scratch[n]));
    return values;
}

// The model restates the sign rules, so a rule wrong in both would pass the
// comparison below; what the model adds is the same rules on any bytes at all,
// fields that read as no number, account numbers out of range, texts too wide.
// These books, small enough to work out by hand, pin the model itself: cash
// 1000.00 (A), a loan 500.00 (L), sales (I), rent (E), a heading 7.00 (H), an
// account with no letter holding 3.00; sales 250.25 into cash, rent 100.10 and
// a loan payment 50.00 out of it, 1.01 from the heading to the account with no
// letter, and a deleted entry of 999.99.
void pin_the_model_by_hand() {
    auto account = [](const char* name, char letter, const char* stored) {
        return engine::account_record_bytes({name, letter, stored});
    };
    auto entry = [](const char* date, const char* debit, const char* credit, const char* amount) {
        return engine::transaction_record_bytes({date, debit, credit, amount, "BY HAND"});
    };
    const std::string accounts = account("CASH", 'A', "   1000.00") + account("LOAN", 'L', "    500.00") +
                                 account("SALES", 'I', "") + account("RENT", 'E', "") +
                                 account("HEADING", 'H', "      7.00") + account("NO LETTER", ' ', "      3.00");
    const std::string transactions = entry("11/05/11", "1", "3", "250.25") + entry("11/05/11", "4", "1", "100.10") +
                                     entry("11/05/11", "2", "1", "50.00") + entry("11/05/11", "5", "6", "1.01") +
                                     entry(" 1/05/11", "1", "3", "999.99");
    const struct {
        engine::ReportMode mode;
        std::int64_t cents[6];
    } cases[] = {
        {engine::ReportMode::month, {10015, -5000, 25025, 10010, -101, -101}},
        {engine::ReportMode::year_to_date, {110015, 45000, 25025, 10010, 599, -101}},
    };
    for (const auto& c : cases) {
        const std::optional<std::vector<double>> values = model(accounts, transactions, c.mode);
        if (!values) fuzz_support::finding("the model fails on the books worked out by hand");
        for (std::size_t n = 0; n < 6; ++n)
            if (std::llround((*values)[n] * 100) != c.cents[n])
                fuzz_support::finding("the model differs from the books worked out by hand");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool pinned = (pin_the_model_by_hand(), true);
    (void)pinned;
    if (size < 3) return 0;
    fuzz_support::enter_work_dir("ledger");
    // Byte 0: the mode; bytes 1-2: how many of the rest belong to the account file.
    const engine::ReportMode mode = data[0] & 1 ? engine::ReportMode::year_to_date : engine::ReportMode::month;
    const std::size_t rest = size - 3;
    const std::size_t split = rest == 0 ? 0 : (static_cast<std::size_t>(data[1]) << 8 | data[2]) % (rest + 1);
    const std::string_view accounts(reinterpret_cast<const char*>(data) + 3, split);
    const std::string_view transactions(reinterpret_cast<const char*>(data) + 3 + split, rest - split);
    fuzz_support::write_file("FZ-ZZ.ACC", accounts);
    fuzz_support::write_file("FZ-ZZ.TRN", transactions);

    // The records themselves parse and write back byte for byte.
    for (std::size_t at = 0; at + engine::account_record_length <= accounts.size(); at += engine::account_record_length) {
        const auto bytes = accounts.substr(at, engine::account_record_length);
        if (engine::account_record_bytes(engine::parse_account_record(bytes)) != bytes)
            fuzz_support::finding("account record does not write back as read");
    }
    for (std::size_t at = 0; at + engine::transaction_record_length <= transactions.size();
         at += engine::transaction_record_length) {
        const auto bytes = transactions.substr(at, engine::transaction_record_length);
        if (engine::transaction_record_bytes(engine::parse_transaction_record(bytes)) != bytes)
            fuzz_support::finding("transaction record does not write back as read");
    }

    fuzz_support::HeadlessDevice device;
    screen::Console console(device);
    shell::ConsoleReportScreen report_screen(console);
    engine::TotalsRegister totals;
    engine::LedgerFiles files;
    bool computed = false;
    const std::optional<std::vector<double>> expected = model(accounts, transactions, mode);
    try {
        engine::open_ledger_files(files, "FZ-ZZ");
        const std::size_t records = (transactions.size() + engine::transaction_record_length - 1) / engine::transaction_record_length;
        if (files.transaction_count != static_cast<std::int64_t>(records))
            fuzz_support::finding("transaction_count is not the number of records, a last one cut short included");
        engine::compute_balances(files, mode, totals, report_screen);
        computed = true;
        for (int n = 1; n <= engine::account_range; ++n) {
            const std::string text = engine::read_scratch(files, n);
            if (text.size() != engine::scratch_record_length) fuzz_support::finding("scratch record not ten characters");
            if (!std::isfinite(values::parse_number(text))) fuzz_support::finding("scratch record does not read as a number");
            if (totals.at(n) != 0) fuzz_support::finding("a total was not cleared");
            if (expected && values::parse_number(text) != (*expected)[n - 1])
                fuzz_support::finding("a balance differs from the computation's rules");
        }
        if (!expected) fuzz_support::finding("the computation finished where its rules say it fails");
    } catch (const platform::Failure&) {
        // An expected ending, the general error screen, when the rules say so.
        if (expected) fuzz_support::finding("the computation failed where its rules say it finishes");
    }
    engine::close_ledger_files(files);
    struct stat scratch {};
    if (computed && (stat("LEDGTEMP.DAT", &scratch) != 0 ||
                     scratch.st_size < static_cast<off_t>(engine::account_range * engine::scratch_record_length)))
        fuzz_support::finding("scratch file holds fewer than 1000 records");
    if (fuzz_support::read_file("FZ-ZZ.ACC") != accounts) fuzz_support::finding("the account file was changed");
    if (fuzz_support::read_file("FZ-ZZ.TRN") != transactions) fuzz_support::finding("the transaction file was changed");
    return 0;
}
