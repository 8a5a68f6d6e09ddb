#pragma once
// Reads the plain-text journal that ledger-cli and hledger both read, in the
// subset on which the two agree: dated transactions ("2011-11-04 * (1042)
// description", or with slashes) of indented postings ("account  amount",
// two blanks between: two spaces, or a space and a tab; a lone tab is refused,
// for hledger takes it into the account's name), amounts in one commodity, one posting per
// transaction that may leave its amount out, unbalanced virtual postings
// "(account)", ";" "#" "*" comment lines and "account" directives. Anything
// outside the subset is refused with its line, never guessed at: a second
// commodity, an unbalanced transaction, periodic and automated transactions,
// include and every other directive, balance assertions, prices, posting dates.

#include <string>
#include <string_view>

#include "books/journal.h"

namespace books {

// Throws Refusal naming `file_name` and the line.
Journal read_journal(std::string_view text, const std::string& file_name);

// The "key: value" tags of a comment's text ("number: 1, letter: H").
std::string tag_value(std::string_view comment, std::string_view key);

}  // namespace books
