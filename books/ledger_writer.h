#pragma once
// Makes a month's ledger files from a journal: MM-YY.ACC with one record for
// every account of the chart (its number is its record; the gaps are records
// of spaces) and MM-YY.TRN with the month's transactions, a transaction of
// more than two postings as several records that post the same amounts.
//
// The stored balance of an account is its balance before the month, signed as
// its type letter takes it (debits add for A and E, credits for L, C and I):
// for A, L and C every posting before the month, for I and E the postings from
// the first day of the fiscal year. So a report in mode M gives the month's
// movement and in mode Y the balance sheet and the year to date.
//
// Every amount and every balance that a report will store must have a
// 10-character number_text to the cent; one that has none is refused.

#include <string>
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

// Throws Refusal naming the journal's file and line.
MonthBooks make_month_books(const Journal& journal, const Chart& chart, ImportPeriod period);

// The bytes of the two files.
std::string account_file_bytes(const MonthBooks& books);
std::string transaction_file_bytes(const MonthBooks& books);

}  // namespace books
