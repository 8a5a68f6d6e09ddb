#pragma once
// Makes ledgers: the sample books of Millbrook Hardware for November 2011, and
// ledgers of any size over 1000 accounts for the benchmarks, optionally with
// the same transactions as a ledger-cli journal. Everything is deterministic:
// the same arguments give the same bytes on every machine (a fixed-width
// generator of our own, no library distributions, no clock).
//
// Field forms written: dates as MM/DD/YY in the 8-byte date field; account
// numbers right-aligned in their 5 bytes; amounts and stored balances
// right-aligned with two decimals ("    452.18", "  -9850.00"); a stored
// balance of zero is left as ten spaces. A deleted transaction is a slot whose
// date begins with a space.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ledger_files.h"

namespace tools {

// splitmix64: small, fast and the same everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    std::int64_t between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

private:
    std::uint64_t state_;
};

// Cents as the ledger program writes an amount: right-aligned, two decimals.
inline std::string cents_text(std::int64_t cents, std::size_t width = 10) {
    char text[32];
    const std::int64_t magnitude = cents < 0 ? -cents : cents;
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", static_cast<long long>(magnitude / 100),
                  static_cast<long long>(magnitude % 100));
    std::string out(text);
    if (out.size() < width) out.insert(0, width - out.size(), ' ');
    return out;
}

inline std::string right_aligned(std::int64_t value, std::size_t width) {
    std::string out = std::to_string(value);
    if (out.size() < width) out.insert(0, width - out.size(), ' ');
    return out;
}

inline std::string date_text(int month, int day, int year) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", month % 100, day % 100, year % 100);
    return text;
}

struct Account {
    std::string name;
    char type_letter = ' ';
    std::int64_t stored_cents = 0;
    bool blank_balance = false;  // stored balance left as ten spaces
};

struct Transaction {
    std::string date;  // a space first: a deleted slot
    int debit = 0;     // 0: no debit side (five spaces)
    int credit = 0;
    std::int64_t cents = 0;
    std::string description;
};

inline std::string account_bytes(const Account& a) {
    engine::AccountRecord r;
    r.account_name = a.name;
    r.type_letter = a.type_letter;
    r.stored_balance = a.blank_balance ? std::string(10, ' ') : cents_text(a.stored_cents);
    return engine::account_record_bytes(r);
}

inline std::string transaction_bytes(const Transaction& t) {
    engine::TransactionRecord r;
    r.date = t.date;
    r.debit_account = t.debit == 0 ? std::string(5, ' ') : right_aligned(t.debit, 5);
    r.credit_account = t.credit == 0 ? std::string(5, ' ') : right_aligned(t.credit, 5);
    r.amount = cents_text(t.cents);
    r.description = t.description;
    return engine::transaction_record_bytes(r);
}

class Output {
public:
    explicit Output(const std::string& path) : file_(std::fopen(path.c_str(), "wb")), path_(path) {
        if (file_ == nullptr) throw std::runtime_error("cannot create " + path);
    }
    ~Output() {
        if (file_ != nullptr) std::fclose(file_);
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    void write(const std::string& bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            throw std::runtime_error("cannot write " + path_);
    }
    void finish() {
        const int result = std::fclose(file_);
        file_ = nullptr;
        if (result != 0) throw std::runtime_error("cannot write " + path_);
    }

private:
    std::FILE* file_;
    std::string path_;
};

// ------------------------------------------------------------ ledger-cli

inline std::string journal_account(const std::vector<Account>& accounts, int n) {
    const Account& a = accounts[static_cast<std::size_t>(n - 1)];
    const char* group = "Other";
    switch (a.type_letter) {
    case 'A': group = "Assets"; break;
    case 'L': group = "Liabilities"; break;
    case 'C': group = "Equity"; break;
    case 'I': group = "Income"; break;
    case 'E': group = "Expenses"; break;
    default: break;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%s:A%04d", group, n);
    return text;
}

// One journal entry per transaction with both sides; the debit posting takes
// the amount and ledger-cli balances the credit posting itself.
inline std::string journal_entry(const std::vector<Account>& accounts, const Transaction& t) {
    if (t.date.empty() || t.date[0] == ' ' || t.debit == 0 || t.credit == 0) return {};
    std::string entry = "20" + t.date.substr(6, 2) + "/" + t.date.substr(0, 2) + "/" + t.date.substr(3, 2) + " " +
                        t.description + "\n    " + journal_account(accounts, t.debit) + "    $" +
                        cents_text(t.cents, 0) + "\n    " + journal_account(accounts, t.credit) + "\n";
    return entry;
}

// ------------------------------------------------------- benchmark ledgers

inline std::vector<Account> bench_accounts(Rng& rng) {
    // Mostly the five ordinary letters, a few of the other four and a few with
    // no letter, as a long-kept chart of accounts has.
    static const char letters[] = "AAAAALLLCIIIEEEEEEEHSTG ";
    std::vector<Account> accounts;
    for (int n = 1; n <= engine::account_range; ++n) {
        Account a;
        const char letter = letters[rng.between(0, sizeof letters - 2)];
        a.type_letter = letter;
        a.name = "ACCOUNT " + right_aligned(n, 4) + (letter == ' ' ? " (UNUSED)" : "");
        a.stored_cents = rng.between(-5000000, 50000000);
        a.blank_balance = letter == ' ';
        accounts.push_back(a);
    }
    return accounts;
}

// NAME.ACC with 1000 accounts and NAME.TRN with `count` transactions, and the
// journal when `journal_path` is not empty.
inline void write_bench_ledger(const std::string& name, std::int64_t count, std::uint64_t seed,
                               const std::string& journal_path) {
    Rng rng(seed);
    const std::vector<Account> accounts = bench_accounts(rng);
    {
        Output out(name + ".ACC");
        for (const Account& a : accounts) out.write(account_bytes(a));
        out.finish();
    }
    // Transactions post between accounts of the five ordinary letters only, whose
    // balances then wander about zero; an account of the other letters loses
    // on both sides and would soon pass the million below zero that a balance
    // text holds.
    // With amounts below 1000 the balances of ten million transactions stay
    // well inside it.
    std::vector<int> postable;
    for (int n = 1; n <= engine::account_range; ++n)
        if (std::string_view("ALCIE").find(accounts[static_cast<std::size_t>(n - 1)].type_letter) !=
            std::string_view::npos)
            postable.push_back(n);
    Output trn(name + ".TRN");
    std::unique_ptr<Output> journal;
    if (!journal_path.empty()) journal = std::make_unique<Output>(journal_path);
    std::string batch;
    std::string journal_batch;
    for (std::int64_t i = 1; i <= count; ++i) {
        Transaction t;
        const int day = static_cast<int>(rng.between(1, 30));
        t.date = date_text(11, day, 11);
        if (rng.between(0, 199) == 0) t.date[0] = ' ';  // a deleted slot now and then
        t.debit = postable[static_cast<std::size_t>(rng.between(0, static_cast<std::int64_t>(postable.size()) - 1))];
        t.credit = postable[static_cast<std::size_t>(rng.between(0, static_cast<std::int64_t>(postable.size()) - 1))];
        t.cents = rng.between(1, 99999);
        t.description = "ENTRY " + std::to_string(i);
        batch += transaction_bytes(t);
        if (journal) journal_batch += journal_entry(accounts, t);
        if (batch.size() >= (1 << 20)) {
            trn.write(batch);
            batch.clear();
            if (journal) journal->write(journal_batch);
            journal_batch.clear();
        }
    }
    trn.write(batch);
    trn.finish();
    if (journal) {
        journal->write(journal_batch);
        journal->finish();
    }
}

}  // namespace tools
