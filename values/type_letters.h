#pragma once
// The type letters of the account file, and the sign rules that follow from
// them. Each account carries one byte, its type letter; the nine capitals
// "ALCIEHSTG" are the types a report knows, and any other byte (a space, a
// small letter) is none of them. Letters are compared exactly, upper case.
//
// A transaction adds its amount to the account on its debit side when that
// account is an asset (A) or an expense (E), and to the account on its credit
// side when that is a liability (L), capital (C) or income (I); every other
// letter, the other four and none at all, has the amount subtracted on both
// sides. So the balances of A and E grow with debits and those of L, C and I
// with credits, which is how a report wants to print them: every balance of
// those five as a positive figure.

#include <string_view>

namespace values {

inline constexpr std::string_view type_letters = "ALCIEHSTG";

constexpr bool is_type_letter(char letter) {
    switch (letter) {
    case 'A': case 'L': case 'C': case 'I': case 'E': case 'H': case 'S': case 'T': case 'G': return true;
    default: return false;
    }
}

// The amount of a transaction is added to a debit-side account of this letter
// (else subtracted).
constexpr bool debit_adds(char letter) { return letter == 'A' || letter == 'E'; }
// The amount is added to a credit-side account of this letter (else subtracted).
constexpr bool credit_adds(char letter) { return letter == 'L' || letter == 'C' || letter == 'I'; }

// A L C I E: the letters whose balances follow double entry, one side adding
// and the other subtracting. H S T G lose on both sides.
constexpr bool is_balance_letter(char letter) { return debit_adds(letter) || credit_adds(letter); }

// A L C: the balance-sheet letters, whose balances run on from year to year;
// those of I and E start again with each fiscal year.
constexpr bool is_balance_sheet_letter(char letter) { return letter == 'A' || letter == 'L' || letter == 'C'; }

// A balance as it is stored (positive for what the account's type holds) turns
// its sign when it is written the way journals write money, debits positive:
// so for the credit-side letters L, C and I.
constexpr bool turns_sign(char letter) { return credit_adds(letter); }

}  // namespace values
