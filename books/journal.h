#pragma once
// Today's books as the readers hand them on: dated transactions of postings
// in whole cents, in one commodity, each with the file and line it came from,
// and the accounts that the file declares. Both readers (the ledger-cli/hledger
// journal and the spreadsheet CSV) give this, one transaction at a time to a
// JournalSink (so a journal of any length reads in flat memory) or all
// together as a Journal; the ledger writer takes either.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "books/amounts.h"
#include "books/dates.h"

namespace books {

struct Posting {
    std::string account;               // the journal's full name, "Assets:Cash on Hand", aliases applied
    std::optional<int> account_number;  // a CSV row may name the accounts file's number instead
    Cents cents = 0;                    // debits positive, credits negative
    bool unbalanced = false;            // a virtual posting "(account)" outside the balance
    int line = 0;
};

struct Transaction {
    Date date;
    std::string description;  // UTF-8
    std::vector<Posting> postings;
    std::string file;  // the file it stands in: the journal's, or one it includes
    int line = 0;
    // Export's opening transaction ("opening:" tag): the stored balances of
    // every account, the income and expenses of the fiscal year among them.
    bool opening = false;
};

// An account directive. Export writes the tags "number: N" (its record),
// "letter: X" (a type letter outside A L C I E), "number: none" (an account
// the books have no record for) and "name: ..." (the printed name, where it
// is not the one the journal name gives); hledger's "type: A" (L E R X C V,
// or their words) gives the type, inherited by the sub-accounts.
struct AccountDeclaration {
    std::string account;
    std::optional<int> number;
    std::optional<char> type_letter;  // from "letter:"
    std::optional<char> hledger_type;  // from "type:", as a type letter of the books
    std::optional<std::string> name;   // from "name:", UTF-8
    bool outside_books = false;        // "number: none"
    std::string file;
    int line = 0;
};

// Receives a journal's directives and transactions in the order the files
// hold them, includes in their place.
class JournalSink {
public:
    virtual ~JournalSink() = default;
    virtual void account(const AccountDeclaration& declaration) = 0;
    virtual void transaction(const Transaction& transaction) = 0;
};

struct Journal : JournalSink {
    std::string file_name;
    std::string commodity;  // the one commodity of the file, or empty
    std::vector<AccountDeclaration> accounts;
    std::vector<Transaction> transactions;
    // What was passed over or changed, one line a kind ("3 P price lines ...").
    std::vector<std::string> notes;

    void account(const AccountDeclaration& declaration) override { accounts.push_back(declaration); }
    void transaction(const Transaction& transaction) override { transactions.push_back(transaction); }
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
