#pragma once
// Money as the books move it: whole cents in a 64-bit integer, so sums are
// exact and compare exactly with what ledger-cli and hledger print. Amounts
// are read as both tools read them (a currency symbol before or after, a sign
// before the symbol or the digits, commas between groups of three digits) and
// written into the 10-byte fields of the ledger files only when a report can
// hold them: the balance computation stores every balance as number_text,
// which has 10 characters, so an amount or balance with no 10-character
// number_text to the cent is refused, never cut.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace books {

using Cents = std::int64_t;

struct Amount {
    Cents cents = 0;
    std::string commodity;  // "$", "EUR", or empty
};

// An amount read, or the reason it was refused ("amounts are kept to the
// cent: 1.005"), in the words a message after the file and line needs.
struct AmountReading {
    std::optional<Amount> amount;
    std::string problem;
};
// With `decimal_mark` ',' (a journal's "decimal-mark ,") the comma is the
// decimal point and the full stop groups thousands.
AmountReading parse_amount(std::string_view text, char decimal_mark = '.');

// The text for a 10-byte amount or balance field: two decimals where they fit
// ("   1234.56", " 999999999" for a whole 999999999), nullopt when no text of
// 10 characters reads back as the value to the cent.
std::optional<std::string> ledger_field_text(Cents cents);

// True when a balance of this many cents can be stored by a report run.
bool fits_balance_field(Cents cents);

// "1234.56", "-0.05": the plain journal form of cents, as export writes it.
std::string plain_amount_text(Cents cents);

// A number read from a ledger field (parse_number's value) in cents, when it
// is a whole number of cents; nullopt for fractions of a cent and values no
// 64-bit count of cents holds.
std::optional<Cents> whole_cents(double value);

}  // namespace books
