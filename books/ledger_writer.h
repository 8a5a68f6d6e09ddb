#pragma once
// Makes a month's ledger files from a journal: MM-YY.ACC with one record for
// every account of the chart (its number is its record; the gaps are records
// of spaces) and MM-YY.TRN with the month's transactions, a transaction of
// more than two postings as several records that post the same amounts.
//
// The stored balance of an account is its balance before the month, signed as
// its type letter takes it (debits add for A and E, credits for L, C and I):
// for A, L and C every posting before the month, for the other letters the
// postings from the first day of the fiscal year (and those of export's
// opening transaction, which carries them). So a report in mode M gives the
// month's movement and in mode Y the balance sheet and the year to date.
//
// Every amount and every balance that a report will store must have a
// 10-character number_text to the cent; one that has none is refused.
//
// The journal comes one transaction at a time (MonthBuilder is a
// JournalSink): what lies before the month is summed by account as it
// passes, the month's transactions are kept on disk by day, so the books of
// a journal of any length are made in flat memory. Once the chart is made,
// the phases run in turn: type letters, opening balances, the month's
// transactions in date order split into records, and the checks.

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "books/chart.h"
#include "books/dates.h"
#include "books/journal.h"
#include "engine/ledger_files.h"

namespace books {

struct MonthBooks {
    std::vector<engine::AccountRecord> accounts;          // record n is accounts[n - 1]
    std::vector<engine::TransactionRecord> transactions;  // in date order, the file's order within a day
};

struct ImportPeriod {
    Month month;
    int year_start = 1;  // the fiscal year starts on the first of this month
};

class MonthBuilder : public JournalSink {
public:
    explicit MonthBuilder(ImportPeriod period);
    ~MonthBuilder() override;
    MonthBuilder(const MonthBuilder&) = delete;
    MonthBuilder& operator=(const MonthBuilder&) = delete;

    void account(const AccountDeclaration& declaration) override;
    void transaction(const Transaction& transaction) override;

    // The accounts named so far, for the chart.
    const NamedAccounts& named() const { return named_; }

    // The records in date order to `records`, then the account records.
    // Throws Refusal naming the file and line; what would surprise goes to `notes`.
    using RecordSink = std::function<void(const engine::TransactionRecord&)>;
    std::vector<engine::AccountRecord> finish(const Chart& chart, const RecordSink& records,
                                              std::vector<std::string>& notes);
    // Characters of descriptions that code page 437 lacks, written as "?" or a close spelling.
    int replaced_characters() const { return replaced_; }

private:
    struct Sums {
        Cents before_month = 0;  // every posting before the month
        Cents in_year = 0;       // those since the fiscal year began, and the opening's
    };
    struct Posted;  // the splitting phase's state
    // A month's transaction as it comes back from the disk: its accounts by
    // the ids of names_ (or a spreadsheet's number).
    struct SpooledPosting {
        std::uint32_t name = 0;
        std::optional<int> number;
        Cents cents = 0;
        bool unbalanced = false;
        int line = 0;
    };
    struct Spooled {
        Date date;
        std::string record_date;  // its MM-DD-YY
        std::string description;
        std::uint32_t file = 0;
        int line = 0;
        std::vector<SpooledPosting> postings;
    };

    std::vector<char> type_letters(const Chart& chart) const;
    std::vector<Cents> opening_balances(const Chart& chart, const std::vector<char>& letter,
                                        std::vector<std::string>& notes) const;
    void split(const Spooled& t, Posted& posted) const;
    void check_balances(const Chart& chart, const std::vector<Cents>& stored, const Posted& posted) const;
    void spool(const Transaction& t);
    bool unspool(std::FILE* file, Spooled& t) const;
    std::uint32_t name_id(const std::string& text);

    ImportPeriod period_;
    Date month_start_, month_end_, year_start_;
    NamedAccounts named_;
    std::unordered_map<std::string, Sums> by_name_;
    std::map<int, Sums> by_number_;
    std::FILE* days_[32] = {};  // the month's transactions of each day, in the file's order
    std::vector<std::string> names_;  // accounts and files of the spooled transactions
    std::unordered_map<std::string, std::uint32_t> name_ids_;
    mutable int replaced_ = 0;
    std::string first_file_;  // the journal's, for what concerns the books as a whole
};

// The in-memory form, for a journal read whole. Throws Refusal naming the
// journal's file and line.
MonthBooks make_month_books(const Journal& journal, const Chart& chart, ImportPeriod period);

// The bytes of the two files.
std::string account_file_bytes(const MonthBooks& books);
std::string transaction_file_bytes(const MonthBooks& books);

}  // namespace books
