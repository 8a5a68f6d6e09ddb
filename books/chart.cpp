/*
 * Builds the chart of an import from the accounts file's accounts and the names a journal uses.
 * NamedAccounts gathers declarations and postings while the journal is read, one entry a name, and
 * make_chart then works in stages: collect the accounts not yet known, give each a type, then a
 * number, then a name, and merge them with the known ones. The order matters, since free numbers
 * are handed out by type letter and directives claim theirs before that. What the accounts file
 * says about an account wins over the journal's directives. An account that can't be placed throws
 * Refusal with the line that first named it.
 */
#include "books/chart.h"

#include <algorithm>
#include <optional>
#include <set>

#include "books/account_names.h"
#include "engine/ledger_files.h"
#include "values/cp437.h"

namespace books {
namespace {

// An account on its way into the chart. The number and the type letter start empty unless a
// directive gives them, and both are filled by the time the entry is turned into a ChartAccount.
struct NewAccount {
    std::string account;
    std::string file;
    int line = 0;  // where the journal first names it
    std::optional<int> number;
    std::optional<char> type_letter;
    std::size_t order = 0;
};

// Sort key for new accounts: the letter's position in `type_letters`, or 9 for a letter not found
// there.
int letter_rank(char letter) {
    const std::size_t at = type_letters.find(letter);
    return at == std::string_view::npos ? 9 : static_cast<int>(at);
}

}  // namespace

// A binary search, so `accounts` must be in number order, as make_chart leaves it. The pointer
// goes into the vector and is good until the vector changes.
const ChartAccount* Chart::by_number(int number) const {
    const auto it = std::lower_bound(accounts.begin(), accounts.end(), number,
                                     [](const ChartAccount& a, int n) { return a.number < n; });
    return it != accounts.end() && it->number == number ? &*it : nullptr;
}

namespace {

// A journal may name more accounts than this only to be refused: past it,
// no chart of 1000 holds them, whatever the accounts file knows.
constexpr std::size_t most_names = 2 * engine::account_range;

[[noreturn]] void too_many(const std::string& file, int line) {
    throw Refusal(file, line, "more than 1000 accounts: the books hold 1000 at most");
}

}  // namespace

void NamedAccounts::add(const AccountDeclaration& d) {
    // The index stored is the one the declaration is about to get, so it has to be taken before
    // the push_back below.
    const auto [it, inserted] = declared_.try_emplace(d.account, declarations.size());
    if (inserted) {
        if (declarations.size() >= most_names) too_many(d.file, d.line);
        declarations.push_back(d);
        return;
    }
    // A later directive fills in only what is still missing, and the file and line stay those of
    // the first. After "number 12", a directive with number 15 and letter E leaves 12 and E.
    // `outside_books` is the exception: one directive that sets it is enough.
    AccountDeclaration& merged = declarations[it->second];
    if (!merged.number) merged.number = d.number;
    if (!merged.type_letter) merged.type_letter = d.type_letter;
    if (!merged.hledger_type) merged.hledger_type = d.hledger_type;
    if (!merged.name) merged.name = d.name;
    merged.outside_books = merged.outside_books || d.outside_books;
}

// The pointer is into `declarations`, so adding another declaration may invalidate it.
const AccountDeclaration* NamedAccounts::declaration_of(const std::string& account) const {
    const auto it = declared_.find(account);
    return it == declared_.end() ? nullptr : &declarations[it->second];
}

void NamedAccounts::add(const Transaction& t) {
    for (const Posting& p : t.postings) {
        // A posting that gives a number is recorded by that number with an empty account name; the
        // others are recorded by name. Repeats are dropped, so the file and line kept are those of
        // the first use.
        if (p.account_number) {
            if (numbered_.insert(*p.account_number).second) postings.push_back({{}, p.account_number, t.file, p.line});
            continue;
        }
        if (named_.count(p.account) != 0) continue;
        if (named_.size() >= most_names) too_many(t.file, p.line);
        named_.insert(p.account);
        postings.push_back({p.account, std::nullopt, t.file, p.line});
    }
}

NamedAccounts named_accounts(const Journal& journal) {
    NamedAccounts named;
    for (const AccountDeclaration& d : journal.accounts) named.add(d);
    for (const Transaction& t : journal.transactions) named.add(t);
    return named;
}

Chart make_chart(std::vector<ChartAccount> known, const Journal& journal, const std::string& accounts_file_name,
                 std::vector<std::string>& notes) {
    // This form is for callers that do not need the count of replaced characters; it is dropped on
    // return.
    int replaced = 0;
    return make_chart(std::move(known), named_accounts(journal), accounts_file_name, notes, replaced);
}

Chart make_chart(std::vector<ChartAccount> known, const NamedAccounts& named, const std::string& accounts_file_name,
                 std::vector<std::string>& notes, int& replaced) {
    Chart chart;
    std::set<int> used;
    for (const ChartAccount& a : known) {
        used.insert(a.number);
        if (!a.account.empty()) chart.number_of[a.account] = a.number;
    }
    // An account with a row in the accounts file keeps its number even if the journal declares it
    // outside the books.
    for (const AccountDeclaration& d : named.declarations)
        if (d.outside_books && chart.number_of.count(d.account) == 0) chart.outside_books.insert(d.account);
    // The journal's accounts that the accounts file does not know, in the order it names them.
    std::vector<NewAccount> fresh;
    std::map<std::string, std::size_t> fresh_index;
    // Returns nullptr for an account that needs no new entry, known or outside the books.
    // Otherwise the pointer is into `fresh`, which the next call may reallocate, so it has to be
    // used at once.
    const auto note_account = [&](const std::string& account, const std::string& file, int line) -> NewAccount* {
        if (chart.number_of.count(account) != 0 || chart.outside_books.count(account) != 0) return nullptr;
        const auto [it, inserted] = fresh_index.try_emplace(account, fresh.size());
        if (inserted) fresh.push_back({account, file, line, std::nullopt, std::nullopt, fresh.size()});
        return &fresh[it->second];
    };
    // Declarations go in before postings, so declared accounts come first in `fresh` and take
    // their number and letter from the merged directives.
    for (const AccountDeclaration& d : named.declarations) {
        NewAccount* a = note_account(d.account, d.file, d.line);
        if (a == nullptr) continue;
        a->number = d.number;
        a->type_letter = d.type_letter;
    }
    for (const NamedAccounts::Named& p : named.postings) {
        if (p.number) {
            // Looks among the accounts file's accounts alone: a number that a directive proposes
            // for a new account does not satisfy a posting made by number.
            const auto it = std::find_if(known.begin(), known.end(), [&](const ChartAccount& a) { return a.number == *p.number; });
            if (it == known.end())
                throw Refusal(p.file, p.line, "account number " + std::to_string(*p.number) + " is not in " + accounts_file_name);
            continue;
        }
        note_account(p.account, p.file, p.line);
    }

    // Types are settled for all new accounts before any number, because the sort below reads the
    // letter of each. For "Assets:Bank:Checking" the walk asks that name, then "Assets:Bank", then
    // "Assets", and stops at the first type found; a letter from the directive skips it.
    for (NewAccount& a : fresh) {
        // hledger's type: on the account or the nearest account above it.
        for (std::string_view up = a.account; !a.type_letter && !up.empty();) {
            const AccountDeclaration* d = named.declaration_of(std::string(up));
            if (d != nullptr && d->hledger_type) a.type_letter = d->hledger_type;
            const std::size_t colon = up.rfind(':');
            up = colon == std::string_view::npos ? std::string_view() : up.substr(0, colon);
        }
        if (!a.type_letter) a.type_letter = type_letter_of_top_level(top_level_of(a.account));
        if (!a.type_letter) {
            const std::string_view top = top_level_of(a.account);
            // Borrows the letter of the first known account under the same top level. This
            // comparison is exact in case, unlike the one for the standard names above.
            for (const ChartAccount& k : known)
                if (!k.account.empty() && top_level_of(k.account) == top) {
                    a.type_letter = k.type_letter;
                    break;
                }
        }
        if (!a.type_letter)
            throw Refusal(a.file, a.line,
                          "the account '" + a.account + "' has no type: its top level '" +
                              std::string(top_level_of(a.account)) +
                              "' is none of Assets, Liabilities, Equity, Income, Expenses; give it a row in " +
                              accounts_file_name + " or a type: tag");
    }
    // Numbers: the directives' own first, where free.
    for (NewAccount& a : fresh) {
        if (!a.number) continue;
        // `used` already holds the accounts file's numbers, so those win over a directive. Between
        // two directives that want one number, the account that comes first in `fresh` gets it.
        if (used.insert(*a.number).second) continue;
        notes.push_back(a.file + ":" + std::to_string(a.line) + ": number " + std::to_string(*a.number) +
                        " of '" + a.account + "' is taken; it gets a free number");
        a.number.reset();
    }
    std::vector<NewAccount*> unnumbered;
    for (NewAccount& a : fresh)
        if (!a.number) unnumbered.push_back(&a);
    // Stable, so accounts with the same letter keep the order in which they were collected.
    std::stable_sort(unnumbered.begin(), unnumbered.end(), [](const NewAccount* x, const NewAccount* y) {
        return letter_rank(*x->type_letter) < letter_rank(*y->type_letter);
    });
    // With 1, 2 and 5 in use the next number is 6; 3 and 4 are left alone until the numbers up to
    // the top of the range have run out. A directive that takes 1000 starts the gap search at
    // once. `gap` need not go back, since numbers are only added to `used`.
    int next = used.empty() ? 1 : *used.rbegin() + 1;
    int gap = 1;
    for (NewAccount* a : unnumbered) {
        if (next > engine::account_range) {
            while (gap <= engine::account_range && used.count(gap) != 0) ++gap;
            if (gap > engine::account_range)
                throw Refusal(a->file, a->line, "more than 1000 accounts: no number is left for '" + a->account + "'");
            a->number = gap;
        } else {
            a->number = next++;
        }
        used.insert(*a->number);
    }

    // By now each new account has a letter and a number, so both optionals can be read without a
    // test.
    for (const NewAccount& a : fresh) {
        ChartAccount entry;
        entry.number = *a.number;
        entry.type_letter = *a.type_letter;
        entry.account = a.account;
        const AccountDeclaration* d = named.declaration_of(a.account);
        const bool given = d != nullptr && d->name;
        bool cut = false;
        // A name from a directive keeps its small letters, while one made from the path is put in
        // capitals. Both end in account_file_name and so have the same width limit.
        entry.name = given ? account_file_name(cp437_spelling(*d->name, replaced), cut)
                           : imported_account_name(a.account, replaced, cut);
        if (cut) {
            notes.push_back(a.file + ":" + std::to_string(a.line) + ": the name of '" + a.account +
                            "' is cut to 25 characters: " + values::cp437_to_utf8(entry.name));
        }
        chart.number_of[a.account] = entry.number;
        known.push_back(std::move(entry));
    }
    // The new accounts were appended at the end; by_number and the accounts file's text both need
    // number order.
    std::sort(known.begin(), known.end(), [](const auto& x, const auto& y) { return x.number < y.number; });
    chart.accounts = std::move(known);
    return chart;
}

}  // namespace books
