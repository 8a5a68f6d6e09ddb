#include "books/chart.h"

#include <algorithm>
#include <optional>
#include <set>

#include "books/account_names.h"
#include "engine/ledger_files.h"
#include "values/cp437.h"

namespace books {
namespace {

struct NewAccount {
    std::string account;
    int line = 0;  // where the journal first names it
    std::optional<int> number;
    std::optional<char> type_letter;
    std::size_t order = 0;
};

int letter_rank(char letter) {
    const std::size_t at = type_letters.find(letter);
    return at == std::string_view::npos ? 9 : static_cast<int>(at);
}

}  // namespace

const ChartAccount* Chart::by_number(int number) const {
    const auto it = std::lower_bound(accounts.begin(), accounts.end(), number,
                                     [](const ChartAccount& a, int n) { return a.number < n; });
    return it != accounts.end() && it->number == number ? &*it : nullptr;
}

Chart make_chart(std::vector<ChartAccount> known, const Journal& journal, const std::string& accounts_file_name,
                 std::vector<std::string>& notes) {
    Chart chart;
    std::set<int> used;
    for (const ChartAccount& a : known) {
        used.insert(a.number);
        if (!a.account.empty()) chart.number_of[a.account] = a.number;
    }
    // The journal's accounts that the accounts file does not know, in the order it names them.
    std::vector<NewAccount> fresh;
    std::map<std::string, std::size_t> fresh_index;
    const auto note_account = [&](const std::string& account, int line) -> NewAccount* {
        if (chart.number_of.count(account) != 0) return nullptr;
        const auto [it, inserted] = fresh_index.try_emplace(account, fresh.size());
        if (inserted) fresh.push_back({account, line, std::nullopt, std::nullopt, fresh.size()});
        return &fresh[it->second];
    };
    for (const AccountDeclaration& d : journal.accounts) {
        NewAccount* a = note_account(d.account, d.line);
        if (a == nullptr) continue;
        if (d.number && !a->number) a->number = d.number;
        if (d.type_letter && !a->type_letter) a->type_letter = d.type_letter;
    }
    for (const Transaction& t : journal.transactions)
        for (const Posting& p : t.postings) {
            if (p.account_number) {
                const auto it = std::find_if(known.begin(), known.end(),
                                             [&](const ChartAccount& a) { return a.number == *p.account_number; });
                if (it == known.end())
                    throw Refusal(journal.file_name, p.line,
                                  "account number " + std::to_string(*p.account_number) + " is not in " +
                                      accounts_file_name);
                continue;
            }
            note_account(p.account, p.line);
        }

    for (NewAccount& a : fresh) {
        if (!a.type_letter) a.type_letter = type_letter_of_top_level(top_level_of(a.account));
        if (!a.type_letter) {
            const std::string_view top = top_level_of(a.account);
            for (const ChartAccount& k : known)
                if (!k.account.empty() && top_level_of(k.account) == top) {
                    a.type_letter = k.type_letter;
                    break;
                }
        }
        if (!a.type_letter)
            throw Refusal(journal.file_name, a.line,
                          "the account '" + a.account + "' has no type: its top level '" +
                              std::string(top_level_of(a.account)) +
                              "' is none of Assets, Liabilities, Equity, Income, Expenses; give it a row in " +
                              accounts_file_name);
    }
    // Numbers: the directives' own first, where free.
    for (NewAccount& a : fresh) {
        if (!a.number) continue;
        if (used.insert(*a.number).second) continue;
        notes.push_back(journal.file_name + ":" + std::to_string(a.line) + ": number " + std::to_string(*a.number) +
                        " of '" + a.account + "' is taken; it gets a free number");
        a.number.reset();
    }
    std::vector<NewAccount*> unnumbered;
    for (NewAccount& a : fresh)
        if (!a.number) unnumbered.push_back(&a);
    std::stable_sort(unnumbered.begin(), unnumbered.end(), [](const NewAccount* x, const NewAccount* y) {
        return letter_rank(*x->type_letter) < letter_rank(*y->type_letter);
    });
    int next = used.empty() ? 1 : *used.rbegin() + 1;
    int gap = 1;
    for (NewAccount* a : unnumbered) {
        if (next > engine::account_range) {
            while (gap <= engine::account_range && used.count(gap) != 0) ++gap;
            if (gap > engine::account_range)
                throw Refusal(journal.file_name, a->line,
                              "more than 1000 accounts: no number is left for '" + a->account + "'");
            a->number = gap;
        } else {
            a->number = next++;
        }
        used.insert(*a->number);
    }

    for (const NewAccount& a : fresh) {
        ChartAccount entry;
        entry.number = *a.number;
        entry.type_letter = *a.type_letter;
        entry.account = a.account;
        std::string offending;
        const std::optional<std::string> name = cp437_of(last_part_of(a.account), offending);
        if (!name)
            throw Refusal(journal.file_name, a.line,
                          "the account name '" + a.account + "' has '" + offending +
                              "', which code page 437 has not; give it a name in " + accounts_file_name);
        entry.name = capitals(*name);
        if (entry.name.size() > account_name_width) {
            entry.name.resize(account_name_width);
            while (!entry.name.empty() && entry.name.back() == ' ') entry.name.pop_back();
            notes.push_back(journal.file_name + ":" + std::to_string(a.line) + ": the name of '" + a.account +
                            "' is cut to 25 characters: " + values::cp437_to_utf8(entry.name));
        }
        chart.number_of[a.account] = entry.number;
        known.push_back(std::move(entry));
    }
    std::sort(known.begin(), known.end(), [](const auto& x, const auto& y) { return x.number < y.number; });
    chart.accounts = std::move(known);
    return chart;
}

}  // namespace books
