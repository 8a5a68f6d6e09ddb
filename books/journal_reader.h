#pragma once
// Reads the plain-text journal that ledger-cli and hledger both read, in the
// part on which the two agree, line by line, so a journal of any length reads
// in flat memory: dated transactions ("2011-11-04 * (1042) description", with
// slashes, or without the year after a "Y 2011"; an effective date after "="
// is passed over, both tools take the first) of indented postings ("account
// amount", two blanks between: two spaces, or a space and a tab; a lone tab is
// refused, for hledger takes it into the account's name), amounts in one
// commodity, one posting per transaction that may leave its amount out,
// virtual postings "(account)" and "[account]", balance assertions
// ("= $10.00", checked against the account's own balance, as both tools check
// it), comments, and the directives that change no figure of one commodity:
// account (with its tags), commodity, P, payee, tag, D, decimal-mark, Y or
// year, alias, apply account, include, and periodic transactions ("~", which
// neither tool counts in a balance). What is passed over is told in the
// journal's notes, one line a kind with its count.
//
// Anything the two read differently, or one month's books cannot hold, is
// refused with its file and line, never guessed at: a second commodity, an
// unbalanced transaction, costs (@), lots, automated transactions, posting
// dates, a failing balance assertion (naming both lines), an include that
// leaves the journal's folder or comes round again.

#include <string>
#include <string_view>

#include "books/journal.h"

namespace books {

// The journal in `text`, its includes read from disk beside `file_name`.
// Throws Refusal naming the file and the line.
Journal read_journal(std::string_view text, const std::string& file_name);

// Reads the file (or the standard input, for "-") a line at a time into
// `sink`; the notes of what was passed over go to `notes`, the one commodity
// to `commodity`.
void read_journal_file(const std::string& path, JournalSink& sink, std::vector<std::string>& notes,
                       std::string& commodity);

// The "key: value" tags of a comment's text ("number: 1, letter: H").
std::string tag_value(std::string_view comment, std::string_view key);

}  // namespace books
