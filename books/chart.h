#pragma once
// The chart of accounts of an import: the accounts file's accounts, with every
// account of the journal that it does not know added. A new account's type
// letter comes from its account directive's "letter:" tag, else from hledger's
// "type:" tag on it or on the nearest account above it, else from its top
// level (Assets A, Liabilities L, Equity C, Income I, Expenses E), else from
// an account of the accounts file under the same top level; its number from
// its directive's "number:" tag when that number is free, else the next free
// number after the highest in use (then the lowest free one), grouped by type
// letter in the order A L C I E and within a letter in the order the journal
// first names them; its name is its directive's "name:" tag, else the last
// part of its journal name in capitals. An account declared "number: none"
// has no record: its postings before the month are passed over.

#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <vector>

#include "books/accounts_file.h"
#include "books/journal.h"

namespace books {

// The accounts a journal names, gathered while it is read: one declaration an
// account (the tags of all its directives together), and the accounts of its
// postings in the order it first names them. More names than any chart holds
// are refused as they come, so a journal of any size costs little memory.
struct NamedAccounts {
    struct Named {
        std::string account;
        std::optional<int> number;  // a spreadsheet row's account number
        std::string file;
        int line = 0;
    };
    std::vector<AccountDeclaration> declarations;
    std::vector<Named> postings;

    void add(const AccountDeclaration& declaration);
    void add(const Transaction& transaction);
    // The account's declaration, or nullptr for an account no directive declares.
    const AccountDeclaration* declaration_of(const std::string& account) const;

private:
    std::unordered_map<std::string, std::size_t> declared_;
    std::unordered_set<std::string> named_;
    std::set<int> numbered_;
};
NamedAccounts named_accounts(const Journal& journal);

struct Chart {
    std::vector<ChartAccount> accounts;      // in number order
    std::map<std::string, int> number_of;    // journal name to number
    std::set<std::string> outside_books;     // declared "number: none"
    const ChartAccount* by_number(int number) const;
};

// Throws Refusal for an account it cannot place (no type, more than 1000
// accounts); what it shortened or changed goes to `notes`, and the characters
// of names that code page 437 lacks are counted in `replaced`.
Chart make_chart(std::vector<ChartAccount> known, const NamedAccounts& named, const std::string& accounts_file_name,
                 std::vector<std::string>& notes, int& replaced);
Chart make_chart(std::vector<ChartAccount> known, const Journal& journal, const std::string& accounts_file_name,
                 std::vector<std::string>& notes);

}  // namespace books
