#pragma once
// The chart of accounts of an import: the accounts file's accounts, with every
// account of the journal that it does not know added. A new account's type
// letter comes from its account directive's "letter:" tag, else from its top
// level (Assets A, Liabilities L, Equity C, Income I, Expenses E), else from
// an account of the accounts file under the same top level; its number from
// its directive's "number:" tag when that number is free, else the next free
// number after the highest in use (then the lowest free one), grouped by type
// letter in the order A L C I E and within a letter in the order the journal
// first names them; its name is the last part of its journal name in capitals.

#include <map>
#include <string>
#include <vector>

#include "books/accounts_file.h"
#include "books/journal.h"

namespace books {

struct Chart {
    std::vector<ChartAccount> accounts;      // in number order
    std::map<std::string, int> number_of;    // journal name to number
    const ChartAccount* by_number(int number) const;
};

// Throws Refusal for an account it cannot place (no type, a name without a
// code page 437 form, more than 1000 accounts); what it shortened or changed
// goes to `notes`.
Chart make_chart(std::vector<ChartAccount> known, const Journal& journal, const std::string& accounts_file_name,
                 std::vector<std::string>& notes);

}  // namespace books
