#pragma once
// Writes a month's ledger files as a journal that ledger-cli and hledger read
// (UTF-8): an account directive for every named account, its number in a
// comment ("account Assets:CASH ON HAND  ; number: 1"), the top level from its
// type letter; an opening transaction on the day before the month that
// carries the stored balances; then one transaction a record, the debit
// posting and the credit posting of the record's amount, a one-sided record as
// an unbalanced virtual posting. So the journal's balances over all dates are
// a report's year-to-date figures, and from the month's first day its month
// figures, for every account of type A, L, C, I or E (signed as the type
// letter takes them: L, C and I with the journal's sign turned).
//
// Accounts of the other type letters (H, S, T, G) lose on both sides in a
// report, which no double-entry journal can follow; they are written under a
// top level of their own ("Type H:...") with a "letter:" tag, and named in a
// warning, as are accounts with no type letter ("Untyped:...").

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "books/dates.h"
#include "books/ledger_reader.h"

namespace books {

// Throws Refusal for a record that a report run fails on (an account number
// below 1, an amount that is no number to store). `journal_names` gives
// accounts of type A, L, C, I or E the names they have in a journal (from the
// accounts file that an import wrote), in place of the top level and the
// printed name.
void write_journal(const LedgerReader& books, Month month, std::ostream& out, std::vector<std::string>& warnings,
                   const std::map<int, std::string>& journal_names = {});

// The top level that a type letter's accounts go under.
std::string top_level_for(char type_letter);

}  // namespace books
