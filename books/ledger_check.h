#pragma once
// Checks a month's ledger files for what a report would silently misread: a
// file length that is not whole records, fields that do not read as numbers
// or read only in part ("12x4.5" reads as 12), account numbers outside 1-1000
// or naming an account with no type letter (one finding an account, at the
// first record that names it, with the count), type letters outside the nine,
// stored balances and amounts with no 10-character text to the cent or
// below the cent. Records of spaces (a free
// slot) are passed over; a transaction whose date begins with a space is an
// empty slot to the reports, so one that holds anything else is a finding.

#include <cstdint>
#include <string>
#include <vector>

#include "books/ledger_reader.h"

namespace books {

struct Finding {
    std::string file;
    std::int64_t record = 0;  // 0: the file as a whole
    std::string problem;
    std::string text() const;  // "11-11.TRN record 12: ..."
    bool operator==(const Finding&) const = default;
};

std::vector<Finding> check_ledger(const LedgerReader& books);

}  // namespace books
