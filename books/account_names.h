#pragma once
// Account names between the journal and the account file. The journal names
// an account by its path ("Assets:Bank:First National Checking"), in UTF-8;
// the account file holds a 25-character name in code page 437, printed as it
// stands. A new account's name is the path's last part in capitals.

#include <optional>
#include <string>
#include <string_view>

#include "values/type_letters.h"

namespace books {

inline constexpr std::size_t account_name_width = 25;

// The type letters and their sign rules, for the books' own code.
using values::is_balance_letter;
using values::is_type_letter;
using values::type_letters;

// The text with the ASCII capitals made small letters; other bytes as they are.
std::string lower_ascii(std::string_view text);

// The type letter that a top-level name gives: assets A, liabilities L,
// equity or capital C, income or revenue I, expenses E, without regard to
// case and in the singular too; nullopt for any other name.
std::optional<char> type_letter_of_top_level(std::string_view top_level);
std::string_view top_level_of(std::string_view account);
std::string_view last_part_of(std::string_view account);

// UTF-8 to code page 437, character by character; nullopt when a character has
// no code page 437 form or the text is not UTF-8, with that character (or the
// bad bytes) in `offending`.
std::optional<std::string> cp437_of(std::string_view utf8, std::string& offending);

// UTF-8 as code page 437, for a description or a name: a character that code
// page 437 lacks becomes its close spelling where one is plain ("—" as "-",
// "’" as "'", "…" as "...") and one "?" otherwise, and each adds one to
// `replaced`; so does a malformed byte (one "?" each). Control characters
// become spaces. Stops once `limit` characters are made (a close spelling
// may be cut), so what is cut off is not counted.
std::string cp437_spelling(std::string_view utf8, int& replaced, std::size_t limit = std::string_view::npos);

// The capitals of a code page 437 text: a-z and the accented letters whose
// capitals code page 437 has (e to E acute, n tilde, a and o umlaut, ...);
// the other letters stay as they are.
std::string capitals(std::string_view cp437);

// A printed name as the account file holds it: code page 437 without trailing
// spaces, cut to 25 characters and its trailing spaces trimmed again; `cut`
// says whether anything was cut off.
std::string account_file_name(std::string cp437, bool& cut);

// The printed name that import gives an account of the journal that no
// "name:" tag names: the last part of its journal name in code page 437 (see
// cp437_spelling) and in capitals, as the account file holds it. Export
// writes a "name:" tag for every printed name that this does not give back.
std::string imported_account_name(std::string_view account, int& replaced, bool& cut);

}  // namespace books
