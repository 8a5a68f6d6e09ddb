// The journal reader on any bytes: it takes the text or refuses it with a
// books::Refusal, nothing else; what it takes balances, and the ledger files
// made from it carry the postings' balances (bench/fuzz/books_fuzz_support.h).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bench/fuzz/books_fuzz_support.h"
#include "books/journal_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned char choice = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    books::Journal journal;
    try {
        journal = books::read_journal(text, "fuzz.journal");
    } catch (const books::Refusal& refusal) {
        if (refusal.line() < 1 || refusal.line() > fuzz_support::line_count(text))
            fuzz_support::finding("a refusal names a line outside the file");
        return 0;
    }
    fuzz_support::check_books(journal, fuzz_support::line_count(text), choice);
    return 0;
}
