#pragma once
// Reads comma-separated files as spreadsheets write them: fields in double
// quotes may hold commas, line ends and doubled quotes; lines end in LF or
// CR LF; a UTF-8 byte order mark at the start is passed over; blank lines are
// skipped. Transactions come one a row under the header
// date,debit,credit,amount,description: the amount is debited to the one
// account and credited to the other, each named as in a journal
// ("Assets:Cash") or by its number in the accounts file; amounts as a journal
// writes them, in one commodity (a cell without the symbol is in it too).

#include <string>
#include <string_view>
#include <vector>

#include "books/journal.h"

namespace books {

struct CsvRow {
    std::vector<std::string> fields;
    int line = 0;  // the line the row starts on
};

// Throws Refusal for a quote that is never closed or text after a closing quote.
std::vector<CsvRow> read_csv_rows(std::string_view text, const std::string& file_name);

// The header's names, compared without regard to case or surrounding spaces.
bool csv_header_is(const CsvRow& header, const std::vector<std::string>& names);

// Throws Refusal naming the file and line of a row it cannot take.
Journal read_csv_transactions(std::string_view text, const std::string& file_name);

// A field that is quoted when it has to be, for writing.
std::string csv_field(std::string_view text);

}  // namespace books
