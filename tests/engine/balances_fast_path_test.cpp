// The balance computation's whole-cents fast paths against its general path,
// which reads every field with parse_number and writes every balance with
// number_text: on random and edge-case books both must leave the same scratch
// bytes, the same progress lines, the same failure (error and location) and
// the same printout of a report over the balances.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/balances.h"
#include "engine/report_commands.h"
#include "engine/report_run.h"
#include "platform/failure.h"
#include "shell/report_screen.h"
#include "tests/support/first_counter_hook.h"
#include "tests/support/recording_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_device.h"

namespace {

using namespace engine;
using test_support::TempDir;

struct Outcome {
    std::string scratch;
    std::string screen;
    std::string printed;
    int error_number = 0;
    int error_location = 0;
};

// Another program at work in the folder: when the progress counter is
// first drawn (after the first run of records), it stores its own text in
// some scratch records, as a second writer of the file would.
struct Intruder {
    std::vector<std::pair<int, std::string>> records;  // record number, ten bytes
    std::vector<std::pair<int, char>> type_letters;    // account number, its new letter
};

// What the intruder stores.
void intrude(const Intruder& intruder) {
    std::FILE* file = std::fopen("LEDGTEMP.DAT", "r+b");
    for (const auto& [n, bytes] : intruder.records) {
        std::fseek(file, (n - 1) * 10L, SEEK_SET);
        std::fwrite(bytes.data(), 1, 10, file);
    }
    std::fclose(file);
    file = std::fopen("11-11.ACC", "r+b");
    for (const auto& [n, letter] : intruder.type_letters) {
        std::fseek(file, (n - 1) * 36L + 25, SEEK_SET);
        std::fputc(letter, file);
    }
    std::fclose(file);
}

// Computes the balances by one path and, when that succeeds, runs a report
// that prints every account's balance and a total of them all.
Outcome run(const TempDir& dir, ReportMode mode, bool fast, const Intruder& intruder = {}) {
    std::remove("LEDGTEMP.DAT");
    test_support::VirtualDevice device;
    screen::Console console{device};
    shell::ConsoleReportScreen console_screen{console};
    test_support::FirstCounterHook report_screen{console_screen, [&] { intrude(intruder); }};
    test_support::RecordingPrinter printer_device;
    PrinterChannel printer{printer_device};
    printer.begin_printout("");
    ReportEnvironment environment{report_screen, printer, [] { return platform::DateTime{1991, 3, 7, 14, 5, 9}; }};
    Outcome out;
    {
        ReportState state;
        try {
            open_ledger_files(state.files, "11-11");
            detail::compute_balances(state.files, mode, state.totals, report_screen, fast);
            for (int row = 11; row <= 13; ++row) out.screen += console.row_text(row) + "\n";
            state.report_file.open("DIFF.REP", 0);
            interpret_report(state, environment);
            printer.end_printout();
        } catch (const platform::Failure& failure) {
            out.error_number = failure.error_number;
            out.error_location = failure.error_location;
        }
        close_all_files(state);
    }
    out.scratch = dir.read("LEDGTEMP.DAT");
    out.printed = printer_device.printed;
    return out;
}

void expect_same(const std::string& accounts, const std::string& transactions, const std::string& what,
                 const Intruder& intruder = {}) {
    TempDir dir;
    dir.write("11-11.ACC", accounts);
    dir.write("11-11.TRN", transactions);
    std::string report;
    for (int n = 1; n <= 14; ++n)
        report += "PA," + std::to_string(n) + ",#########.##\r\nAA," + std::to_string(n) + ",1\r\nLF\r\n";
    report += "PTL,1,############.###\r\nLF\r\n";
    dir.write("DIFF.REP", report);
    for (ReportMode mode : {ReportMode::month, ReportMode::year_to_date}) {
        // Each run from the same books: an intruder may have changed them.
        dir.write("11-11.ACC", accounts);
        const Outcome fast = run(dir, mode, true, intruder);
        dir.write("11-11.ACC", accounts);
        const Outcome reference = run(dir, mode, false, intruder);
        ASSERT_EQ(fast.error_number, reference.error_number) << what;
        ASSERT_EQ(fast.error_location, reference.error_location) << what;
        ASSERT_EQ(fast.screen, reference.screen) << what;
        ASSERT_EQ(fast.scratch, reference.scratch) << what;
        ASSERT_EQ(fast.printed, reference.printed) << what;
        if (reference.error_number == 0) {
            ASSERT_FALSE(reference.printed.empty()) << what;
        }
    }
}

std::string right(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text.substr(0, width);
}

std::string cents_text(std::int64_t cents) {
    const std::int64_t m = cents < 0 ? -cents : cents;
    std::string text = std::to_string(m / 100) + "." + (m % 100 < 10 ? "0" : "") + std::to_string(m % 100);
    return (cents < 0 ? "-" : "") + text;
}

// Amount texts of every form a field can hold.
class Fields {
public:
    explicit Fields(std::uint64_t seed) : random_(seed) {}

    std::string amount() {
        switch (pick(12)) {
        case 0: case 1: case 2: case 3:  // plain cents, as the ledger program writes them
            return right(cents_text(between(-99999, 99999)), 10);
        case 4:  // whole numbers, one decimal, left-aligned, no leading zero
            return pick(options({"5", "12.5", ".5", "-.25", "100.", "  7.1", "-0", "-.00", "0"}));
        case 5:  // three and more decimals
            return right(std::to_string(between(-99999, 99999)) + "." + std::to_string(between(100, 99999)), 10);
        case 6:  // exponent forms and things that look like them
            return pick(options({"1E3", "1.5E-8", "2e2", "12E", "12E-", "4EX", "1E+3", "-1e-400", "3.25E1"}));
        case 7:  // garbage after the number, signs, no number at all
            return pick(options({"12.34XY", "+5", "  +12.50", "- 5", "ABC", "1.2.3", "12 34", "", "-", "."}));
        case 8:  // the edges of the fast range
            return right(cents_text(pick(2) ? 99999999 - between(0, 3) : -99999999 + between(0, 3)), 10);
        case 9:  // beyond the fast range, and too large to store
            return pick(options({"1000000", "-1000000.0", "99999999.9", "1234567.89", "9999999999", "1e400"}));
        case 10:  // small values whose double sums leave residues
            return pick(options({".1", ".2", ".3", ".7", "0.01", "-.01", "33.33", "-66.67"}));
        default:
            return right(cents_text(between(-999, 999)), 10);
        }
    }

    std::string account_number(int accounts) {
        switch (pick(14)) {
        case 0: return pick(options({"", "00000", "    0", "0.4"}));
        case 1: return pick(options({"12.5", "  1.5", "2.49", "1e2", "+7", "00007", "7AB", " 3 4"}));
        case 2: return pick(options({"1000", "1001", "-3", "99999", "1E9", "-0"}));
        default: return right(std::to_string(between(1, accounts + 2)), 5);
        }
    }

    std::string stored_balance() {
        switch (pick(6)) {
        case 0: return "";
        case 1: return pick(options({"1E3", ".005", "-.004", "999999.99", "-999999.99", "12.345", "1234567.8"}));
        default: return right(cents_text(between(-9999999, 9999999)), 10);
        }
    }

    char type_letter() { return "ALCIEHSTG ael"[pick(13)]; }

    int pick(int n) { return static_cast<int>(between(0, n - 1)); }
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
    }

private:
    static std::vector<std::string> options(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }
    std::string pick(const std::vector<std::string>& list) { return list[static_cast<std::size_t>(pick(static_cast<int>(list.size())))]; }
    std::mt19937_64 random_;
};

std::string transaction(const std::string& debit, const std::string& credit, const std::string& amount,
                        const std::string& date = "11/05/11") {
    return transaction_record_bytes({date, debit, credit, amount, "TEST ENTRY"});
}

TEST(BalancesFastPath, RandomBooksGiveTheSameBytesAsTheGeneralPath) {
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        Fields fields(seed);
        const int account_count = static_cast<int>(fields.between(1, 12));
        std::string accounts;
        for (int n = 1; n <= account_count; ++n)
            accounts += account_record_bytes({"ACCOUNT " + std::to_string(n), fields.type_letter(), fields.stored_balance()});
        // Mostly plain postings, so that runs go on long enough to reach odd
        // balances; the odd fields are spread among them.
        std::string transactions;
        const int count = static_cast<int>(fields.between(1, 300));
        for (int i = 0; i < count; ++i) {
            const bool odd = fields.pick(8) == 0;
            const std::string debit = odd ? fields.account_number(account_count)
                                          : right(std::to_string(fields.between(1, account_count)), 5);
            const std::string credit = odd ? fields.account_number(account_count)
                                           : right(std::to_string(fields.between(1, account_count)), 5);
            const std::string amount = fields.pick(3) == 0 ? fields.amount() : right(cents_text(fields.between(-5000, 50000)), 10);
            transactions += transaction(debit, credit, amount, fields.pick(20) == 0 ? " 1/01/11" : "11/05/11");
        }
        expect_same(accounts, transactions, "seed " + std::to_string(seed));
    }
}

// Balances driven to the edges of the fast range (999999.99 either way) and
// across them, where the text grows to "1000000" or overflows; and sums whose
// doubles leave residues (.1 + .2) but whose cents are whole.
TEST(BalancesFastPath, EdgesOfTheFastRangeAndResidues) {
    const std::string accounts = account_record_bytes({"CASH", 'A', " 999999.99"}) +
                                 account_record_bytes({"LOAN", 'L', "-999999.99"}) +
                                 account_record_bytes({"SALES", 'I', ""});
    const struct {
        const char* what;
        std::vector<std::string> transactions;
    } cases[] = {
        {"up to the edge", {transaction("1", "", " 999999.98"), transaction("1", "", "       .01")}},
        {"over the edge", {transaction("1", "", " 999999.99"), transaction("1", "", "       .01")}},
        {"down to the edge", {transaction("", "1", " 999999.99"), transaction("1", "", "       .00")}},
        {"below the edge", {transaction("", "1", " 999999.99"), transaction("", "1", "       .01")}},
        {"whole million then back", {transaction("1", "", "1000000"), transaction("", "1", "       .01")}},
        {"too wide", {transaction("1", "", " 999999.99"), transaction("1", "", "     12.34")}},
        {"residues", {transaction("3", "", ".1"), transaction("3", "", ".2"), transaction("", "3", ".3"),
                      transaction("3", "", "   .7"), transaction("", "3", "  .69")}},
        {"zero both ways", {transaction("1", "1", "   5.55"), transaction("2", "2", "-0"), transaction("3", "", "-.00")}},
        {"year to date over the edge", {transaction("", "2", "      .02"), transaction("1", "", "      .01")}},
    };
    for (const auto& c : cases) {
        std::string transactions;
        for (const auto& t : c.transactions) transactions += t;
        expect_same(accounts, transactions, c.what);
    }
}

// The fast path holds balances back from the scratch file and takes the type
// letters once a run; bytes that another writer stores between two runs are
// read as they are, and what was held back for that record is not stored
// over them, as when every update reads and stores its records at once.
TEST(BalancesFastPath, ScratchRecordsRewrittenDuringThePass) {
    const std::string accounts = account_record_bytes({"CASH", 'A', ""}) + account_record_bytes({"SALES", 'I', ""}) +
                                 account_record_bytes({"RENT", 'E', ""}) + account_record_bytes({"IDLE", 'L', ""});
    // More than one run of records, so the counter is drawn during the pass;
    // accounts 1 and 2 are posted on both sides of the draw, account 3 only
    // before it, account 4 never.
    std::string transactions;
    for (std::int64_t i = 0; i < detail::run_records - 5; ++i) transactions += transaction("    1", "    2", "     12.34");
    transactions += transaction("    3", "    1", "      5.00");
    for (int i = 0; i < 3000; ++i) transactions += transaction("    1", "    2", "      1.01");
    const struct {
        const char* what;
        Intruder intruder;
    } cases[] = {
        {"plain cents over a held balance", {{{1, "    100.5 "}, {3, "-7        "}}, {}}},
        {"a text only the general path reads", {{{1, " 1E2      "}, {2, "12.345    "}}, {}}},
        {"a balance never posted", {{{4, " 3.25     "}}, {}}},
        {"the held text itself", {{{1, "          "}}, {}}},
        {"type letters changed", {{}, {{1, 'L'}, {2, 'E'}}}},
        {"type letters and balances changed", {{{2, "   -40    "}}, {{2, 'A'}, {3, ' '}}}},
    };
    for (const auto& c : cases) expect_same(accounts, transactions, c.what, c.intruder);
}

}  // namespace
