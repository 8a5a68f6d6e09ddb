#pragma once
// Today's books as the readers hand them on: dated transactions of postings
// in whole cents, in one commodity, each with the file line it came from, and
// the accounts that the file declares. Both readers (the ledger-cli/hledger
// journal and the spreadsheet CSV) give this, and the ledger writer takes it.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "books/amounts.h"
#include "books/dates.h"

namespace books {

struct Posting {
    std::string account;               // the journal's full name, "Assets:Cash on Hand"
    std::optional<int> account_number;  // a CSV row may name the accounts file's number instead
    Cents cents = 0;                    // debits positive, credits negative
    bool unbalanced = false;            // a virtual posting "(account)" outside the balance
    int line = 0;
};

struct Transaction {
    Date date;
    std::string description;  // UTF-8
    std::vector<Posting> postings;
    int line = 0;
};

// An account directive; `number` from a "number: N" tag in its comment and
// `type_letter` from a "letter: X" tag, as export writes them.
struct AccountDeclaration {
    std::string account;
    std::optional<int> number;
    std::optional<char> type_letter;
    int line = 0;
};

struct Journal {
    std::string file_name;
    std::string commodity;  // the one commodity of the file, or empty
    std::vector<AccountDeclaration> accounts;
    std::vector<Transaction> transactions;
};

// Input that is refused: what the file holds that the books cannot take, with
// the file and the line (0 for the file as a whole). The commands print
// what() ("millbrook.journal:12: a second commodity 'EUR'") and end with
// status 1.
class Refusal : public std::runtime_error {
public:
    Refusal(const std::string& file, int line, const std::string& problem);
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    const std::string& problem() const { return problem_; }

private:
    std::string file_;
    int line_;
    std::string problem_;
};

}  // namespace books
