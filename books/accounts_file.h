#pragma once
// The accounts file, ACCOUNTS.csv by default: the chart of accounts that ties
// the journal's account names to the account numbers of the ledger files, so
// numbers stay the same from month to month and report files keep working.
// One row an account under the header number,type,name,account: the number
// (1-1000), the type letter (one of ALCIEHSTG), the name as the reports print
// it (at most 25 characters, UTF-8 in the file) and the journal account. The
// account may be empty: a line that only the reports use, a heading or a
// total. Import reads it, adds the new accounts and writes it back.

#include <string>
#include <string_view>
#include <vector>

namespace books {

struct ChartAccount {
    int number = 0;
    char type_letter = ' ';
    std::string name;     // code page 437, at most 25 characters
    std::string account;  // the journal's name; empty for a line only the reports use
    int line = 0;         // its row in the accounts file, 0 for an account new this time
    bool operator==(const ChartAccount&) const = default;
};

// The rows by number; throws Refusal naming the file and row.
std::vector<ChartAccount> read_accounts_file(std::string_view text, const std::string& file_name);
// The file's text for the accounts, which are in number order.
std::string accounts_file_text(const std::vector<ChartAccount>& accounts);

}  // namespace books
