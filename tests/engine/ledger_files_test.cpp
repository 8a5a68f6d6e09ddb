// The account, transaction and scratch files: layouts, opening, reads and
// writes, and the number reader.
#include "engine/ledger_files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

#include "engine/balances.h"
#include "platform/failure.h"
#include "shell/report_screen.h"
#include "tests/support/failure_of.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_device.h"
#include "values/number_text.h"

namespace {

using namespace engine;
using values::parse_number;
using test_support::TempDir;
using test_support::failure_of;

// Every field sits at its offset and width; writer and reader agree, and the
// trailing spaces of a short name are kept.
TEST(LedgerRecords, LayoutsRoundTrip) {
    const AccountRecord account{"CASH", 'A', "   1250.50"};
    const std::string account_bytes = account_record_bytes(account);
    EXPECT_EQ(account_bytes, "CASH                     A   1250.50");
    const AccountRecord read_back = parse_account_record(account_bytes);
    EXPECT_EQ(read_back.account_name, "CASH" + std::string(21, ' '));
    EXPECT_EQ(read_back.type_letter, 'A');
    EXPECT_EQ(read_back.stored_balance, "   1250.50");
    EXPECT_EQ(account_record_bytes(read_back), account_bytes);

    const TransactionRecord transaction{"11/05/11", "   12", "    3", "    452.18", "INV 2214 HILLSIDE"};
    const std::string transaction_bytes = transaction_record_bytes(transaction);
    ASSERT_EQ(transaction_bytes.size(), transaction_record_length);
    EXPECT_EQ(transaction_bytes, "11/05/11   12    3    452.18INV 2214 HILLSIDE        ");
    const TransactionRecord parsed = parse_transaction_record(transaction_bytes);
    EXPECT_EQ(parsed.date, "11/05/11");
    EXPECT_EQ(parsed.debit_account, "   12");
    EXPECT_EQ(parsed.credit_account, "    3");
    EXPECT_EQ(parsed.amount, "    452.18");
    EXPECT_EQ(parsed.description, "INV 2214 HILLSIDE        ");
    EXPECT_EQ(transaction_record_bytes(parsed), transaction_bytes);
}

// Opening creates a missing transaction file and scratch file empty, finds
// the files whatever their case on disk, and never empties the scratch file.
TEST(LedgerFilesOpen, CreatesMissingFilesAndFindsNamesWithoutCase) {
    TempDir dir;
    dir.write("11-11.acc", account_record_bytes({"CASH", 'A', ""}));
    dir.write("ledgtemp.dat", "   17.5   ");
    LedgerFiles files;
    open_ledger_files(files, "11-11");
    EXPECT_TRUE(files.is_open());
    EXPECT_EQ(transaction_count(files), 0);
    EXPECT_TRUE(dir.exists("11-11.TRN"));
    EXPECT_EQ(dir.read("11-11.TRN"), "");
    EXPECT_FALSE(std::filesystem::exists("11-11.ACC"));  // no second account file was made
    EXPECT_EQ(read_account(files, 1).account_name.substr(0, 4), "CASH");
    EXPECT_EQ(read_scratch(files, 1), "   17.5   ");
    close_ledger_files(files);
    EXPECT_FALSE(files.is_open());
    EXPECT_EQ(dir.read("ledgtemp.dat"), "   17.5   ");

    // A ledger name that is not a bare name is refused before anything opens.
    EXPECT_EQ(failure_of([&] { open_ledger_files(files, "../11-11"); }).first, platform::error::bad_file_name);
    EXPECT_FALSE(files.is_open());
}

// transaction_count counts a last record cut short: 53k + r bytes give k, and
// k + 1 for every r > 0; each file's short last record is named with the
// bytes it lacks.
TEST(LedgerFilesOpen, TransactionCountHoldsALastRecordCutShort) {
    for (std::size_t k : {0u, 1u, 3u}) {
        for (std::size_t r = 0; r < transaction_record_length; ++r) {
            TempDir dir;
            dir.write("01-12.ACC", std::string(account_record_length * k + r % account_record_length, 'A'));
            dir.write("01-12.TRN", std::string(transaction_record_length * k + r, '1'));
            LedgerFiles files;
            open_ledger_files(files, "01-12");
            EXPECT_EQ(transaction_count(files), static_cast<std::int64_t>(k + (r != 0))) << k << " " << r;
            std::vector<ShortRecord> expected;
            if (r % account_record_length != 0)
                expected.push_back({"01-12.ACC", static_cast<std::int64_t>(k + 1), account_record_length - r % account_record_length,
                                    account_record_length});
            if (r != 0)
                expected.push_back({"01-12.TRN", static_cast<std::int64_t>(k + 1), transaction_record_length - r,
                                    transaction_record_length});
            EXPECT_EQ(files.short_records, expected) << k << " " << r;
            close_ledger_files(files);
        }
    }
    EXPECT_EQ(short_record_text({"11-11.TRN", 146, 5, 53}), "11-11.TRN record 146 lacks 5 of its 53 bytes: read with spaces");
}

// A read beyond the end of a file gives a record of spaces: no type letter,
// and texts that read as 0; record 0 is no record.
TEST(LedgerFilesRecords, ReadsBeyondTheEndGiveSpaces) {
    TempDir dir;
    dir.write("11-11.ACC", account_record_bytes({"CASH", 'A', "    100.00"}) + account_record_bytes({"LOAN", 'L', ""}));
    LedgerFiles files;
    open_ledger_files(files, "11-11");
    for (std::int64_t n : {3, 1000, 1500}) {
        const AccountRecord beyond = read_account(files, n);
        EXPECT_EQ(beyond.account_name, std::string(25, ' '));
        EXPECT_EQ(beyond.type_letter, ' ');
        EXPECT_EQ(parse_number(beyond.stored_balance), 0);
        EXPECT_EQ(read_scratch(files, n), std::string(10, ' '));
    }
    EXPECT_EQ(read_transaction(files, 1).date, std::string(8, ' '));
    EXPECT_EQ(failure_of([&] { read_account(files, 0); }).first, platform::error::bad_record_number);
    close_ledger_files(files);
}

// Scratch writes pad with spaces to ten characters, empty stores ten spaces,
// and a text longer than ten is an overflow.
TEST(LedgerFilesRecords, ScratchWritesPadAndRefuseWhatIsTooLong) {
    TempDir dir;
    dir.write("11-11.ACC", account_record_bytes({"CASH", 'A', "    100.00"}));
    LedgerFiles files;
    open_ledger_files(files, "11-11");
    write_scratch(files, 2, "-12.5");
    write_scratch(files, 1, " 999999.99");
    write_scratch(files, 3, "");
    EXPECT_EQ(dir.read("LEDGTEMP.DAT"), " 999999.99-12.5               ");
    EXPECT_EQ(read_scratch(files, 2), "-12.5     ");
    EXPECT_EQ(failure_of([&] { write_scratch(files, 1, " 1234567.89"); }).first, platform::error::overflow);
    close_ledger_files(files);
}

// Deleting the scratch file removes it; deleting it when it is gone is file not found.
TEST(LedgerFilesRecords, DeletingTheScratchFile) {
    TempDir dir;
    dir.write("11-11.ACC", account_record_bytes({"CASH", 'A', "    100.00"}));
    LedgerFiles files;
    open_ledger_files(files, "11-11");
    write_scratch(files, 1, "1");
    close_ledger_files(files);
    ASSERT_TRUE(dir.exists("LEDGTEMP.DAT"));
    delete_scratch_file();
    EXPECT_FALSE(dir.exists("LEDGTEMP.DAT"));
    EXPECT_EQ(failure_of([] { delete_scratch_file(); }).first, platform::error::file_not_found);
}

// The scratch file is the report's alone while it is open: a second opening
// in the folder (another run) is refused, File already open at 103, with the
// scratch file as the first left it, and a leftover of more than 1000
// records not cut; once the first has closed, the second opens. A file that
// is deleted while open and locked (the end of a report) leaves the name free.
TEST(LedgerFilesOpen, TheScratchFileIsLockedWhileItIsOpen) {
    TempDir dir;
    dir.write("11-11.ACC", account_record_bytes({"CASH", 'A', "    100.00"}));
    LedgerFiles first;
    open_ledger_files(first, "11-11");
    write_scratch(first, 1, "1");
    dir.write("LEDGTEMP.DAT", std::string(20000, '7'));  // the same file, grown past its records
    LedgerFiles second;
    EXPECT_EQ(failure_of([&] { open_ledger_files(second, "11-11"); }),
              std::make_pair(platform::error::file_already_open, 103));
    EXPECT_FALSE(second.scratch.is_open());
    EXPECT_EQ(dir.read("LEDGTEMP.DAT").size(), 20000u);
    close_ledger_files(second);
    delete_scratch_file();  // removed while the first holds it
    open_ledger_files(second, "11-11");
    EXPECT_EQ(read_scratch(second, 1), std::string(10, ' '));
    close_ledger_files(second);
    close_ledger_files(first);
    open_ledger_files(first, "11-11");
    close_ledger_files(first);
}

// A record number is the value rounded to the nearest whole number, a half
// away from zero; NaN and values that round below 1 or above 2147483647 fail.
TEST(RecordNumber, RoundsAndRefusesWhatIsNoRecord) {
    const struct {
        double value;
        std::int64_t expected;  // 0: bad record number
    } cases[] = {
        {1, 1},           {1.2, 1},         {1.5, 2},       {2.5, 3},        {0.5, 1},
        {0.49, 0},        {0, 0},           {-1, 0},        {-0.5, 0},       {1000.49, 1000},
        {1000.5, 1001},   {2147483647, 2147483647},         {2147483647.4, 2147483647},
        {2147483647.5, 0}, {1e300, 0},      {std::numeric_limits<double>::infinity(), 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        if (c.expected == 0) {
            EXPECT_EQ(failure_of([&] { record_number(c.value, 149); }), std::make_pair(platform::error::bad_record_number, 149))
                << c.value;
        } else {
            EXPECT_EQ(record_number(c.value), c.expected) << c.value;
        }
    }
}

// The ledger files are opened read-only: with the files and their directory
// write-protected (and the program not privileged), a year-to-date run works
// and leaves both files byte for byte as they were. A missing transaction
// file cannot be created there and is a failure, not a crash.
TEST(LedgerFilesOpen, ReadOnlyLedgerWorksAndStaysUnchanged) {
    TempDir dir;
    dir.copy_sample("11-11.ACC");
    dir.copy_sample("11-11.TRN");
    dir.write("LEDGTEMP.DAT", "");
    std::filesystem::copy_file("11-11.ACC", "12-11.ACC");
    const std::string accounts = dir.read("11-11.ACC");
    const std::string transactions = dir.read("11-11.TRN");
    chmod("LEDGTEMP.DAT", 0666);
    chmod("11-11.ACC", 0444);
    chmod("11-11.TRN", 0444);
    chmod("12-11.ACC", 0444);
    chmod(".", 0555);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The superuser writes through any permission; drop to nobody first.
        if (geteuid() == 0 && setuid(65534) != 0) _exit(10);
        try {
            test_support::VirtualDevice device;
            screen::Console console{device};
            shell::ConsoleReportScreen report_screen{console};
            TotalsRegister totals;
            LedgerFiles files;
            open_ledger_files(files, "11-11");
            compute_balances(files, ReportMode::year_to_date, totals, report_screen);
            if (parse_number(read_scratch(files, 1)) == 0) _exit(11);
            close_ledger_files(files);
        } catch (...) {
            _exit(12);
        }
        try {
            LedgerFiles files;
            open_ledger_files(files, "12-11");
            _exit(13);
        } catch (const platform::Failure& failure) {
            _exit(failure.error_number == platform::error::permission_denied ? 0 : 14);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(".", 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.read("11-11.ACC"), accounts);
    EXPECT_EQ(dir.read("11-11.TRN"), transactions);
    EXPECT_EQ(dir.read("LEDGTEMP.DAT").size(), 10000u);
}

}  // namespace
