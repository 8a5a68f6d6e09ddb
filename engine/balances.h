#pragma once
// The balance computation: one pass over the transactions posts each to its
// debit and credit accounts in the scratch file; in year-to-date mode a pass
// over accounts 1-1000 adds each account's stored balance. Each update reads
// the account's scratch record and computes its new text; a balance of whole
// cents may be held in memory until something needs its text, but the
// scratch file holds every update's text at each picture of the progress
// counter (after every run of records), at any failure and at the end of the
// pass, byte for byte as if each had been stored at once. The type letters
// are taken from the account records at the start of each run of records
// (at each update once a page of the account file was found cut away), so
// another program that changes the books between two runs is seen from the
// next one. Progress lines show on the screen.
//
// A transaction side whose account number reads as 0 (blank, zeros) is no
// side. Any other account number is rounded to its record number (a half
// away from zero) and must lie within 1-1000: outside that range the run
// fails with bad record number, since posting there would only grow the
// scratch file. A balance that no 10-character text holds to the cent fails
// with overflow. After a failure the scratch file holds what was written.

#include <cstdint>

#include "engine/ledger_files.h"
#include "engine/totals_register.h"
#include "engine/report_screen.h"

namespace engine {

enum class ReportMode : char { month = 'M', year_to_date = 'Y' };

void compute_balances(LedgerFiles& files, ReportMode mode, TotalsRegister& totals, ReportScreen& screen);

namespace detail {
// The transactions are read in runs of this many records; the progress
// counter is drawn after each run.
inline constexpr std::int64_t run_records = 16384;

// The same with the whole-cents fast paths on or off: off, every field goes
// through parse_number and every balance through number_text, the reference
// that the fast paths are tested against. Both give the same bytes.
void compute_balances(LedgerFiles& files, ReportMode mode, TotalsRegister& totals, ReportScreen& screen,
                      bool fast);
}  // namespace detail

}  // namespace engine
