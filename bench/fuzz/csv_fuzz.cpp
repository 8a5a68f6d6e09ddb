// The CSV transaction reader and the accounts file reader on any bytes: each
// takes the text or refuses it with a books::Refusal, nothing else; what the
// transaction reader takes is two postings a row that balance, and the ledger
// files made from it carry their balances; an accounts file that is taken
// writes out and reads back as the same accounts.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bench/fuzz/books_fuzz_support.h"
#include "books/accounts_file.h"
#include "books/csv_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned char choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (choice & 0x80) {
        try {
            const std::vector<books::ChartAccount> accounts = books::read_accounts_file(text, "ACCOUNTS.csv");
            std::vector<books::ChartAccount> back =
                books::read_accounts_file(books::accounts_file_text(accounts), "ACCOUNTS.csv");
            if (back.size() != accounts.size()) fuzz_support::finding("the accounts file does not read back");
            for (std::size_t i = 0; i < back.size(); ++i) {
                back[i].line = accounts[i].line;
                if (!(back[i] == accounts[i])) fuzz_support::finding("an account does not read back");
            }
        } catch (const books::Refusal&) {
        }
        return 0;
    }
    books::Journal journal;
    try {
        journal = books::read_csv_transactions(text, "fuzz.csv");
    } catch (const books::Refusal& refusal) {
        if (refusal.line() < 1 || refusal.line() > fuzz_support::line_count(text))
            fuzz_support::finding("a refusal names a line outside the file");
        return 0;
    }
    for (const books::Transaction& t : journal.transactions)
        if (t.postings.size() != 2) fuzz_support::finding("a row is not two postings");
    fuzz_support::check_books(journal, fuzz_support::line_count(text), choice);
    return 0;
}
