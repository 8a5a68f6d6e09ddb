/*
 * Splits comma-separated text into rows of fields, turns such rows into transactions of two
 * postings, and quotes single fields for writing. read_csv_rows walks the text once, character by
 * character, with flags that tell whether it stands inside quotes, whether the field was quoted
 * and whether the row holds anything. read_csv_transactions checks the first row against the fixed
 * header, then builds one Transaction from each later row. Refused input leaves as a thrown
 * Refusal, so the caller gets the whole Journal or none of it.
 */
#include "books/csv_reader.h"

#include <optional>

#include "books/account_names.h"

namespace books {
namespace {

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

std::vector<CsvRow> read_csv_rows(std::string_view text, const std::string& file_name) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    int line = 1;
    row.line = 1;
    bool quoted = false;       // inside a quoted field
    bool was_quoted = false;   // the field began with a quote
    bool row_has_text = false;
    const auto end_field = [&] {
        // Blanks inside quotes belong to the field, so only an unquoted field is trimmed.
        row.fields.push_back(was_quoted ? field : trimmed(field));
        field.clear();
        was_quoted = false;
    };
    const auto end_row = [&] {
        // The last field of a row has no comma after it, so it is closed here. A row of blanks
        // alone is dropped, while a lone comma counts as text and gives a row of two empty fields.
        end_field();
        if (row_has_text) rows.push_back(std::move(row));
        row = {};
        row_has_text = false;
        // The caller counts the line end only after this, so the next row starts at line + 1.
        row.line = line + 1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') throw Refusal(file_name, line, "a NUL byte: not a text file");
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                    // Only spaces may stand between the closing quote and the comma.
                    std::size_t j = i + 1;
                    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
                    if (j < text.size() && text[j] != ',' && text[j] != '\n' && text[j] != '\r')
                        throw Refusal(file_name, line, "text after a closing quote");
                    // The loop's ++i then lands on the comma or line end, which closes the field
                    // in the ordinary way.
                    i = j - 1;
                }
            } else {
                // A line end inside quotes is part of the field but still counts, so that later
                // rows keep their true line numbers.
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only when nothing but blanks stands before it; the one in
        // 5" pipe is kept as text.
        if (c == '"' && trimmed(field).empty()) {
            field.clear();
            quoted = true;
            was_quoted = true;
            row_has_text = true;
        } else if (c == ',') {
            end_field();
            row_has_text = true;
        } else if (c == '\n') {
            end_row();
            ++line;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // CR LF: the LF ends the row
        } else {
            if (c != ' ' && c != '\t' && c != '\r') row_has_text = true;
            field += c;
        }
    }
    // An open quote swallows everything up to the end of the text, so the message names the line
    // where the row began.
    if (quoted) throw Refusal(file_name, row.line, "a quote that is never closed");
    // Text that stops without a line end leaves its last row open; it is closed here.
    if (row_has_text || !field.empty()) {
        end_field();
        if (row_has_text) rows.push_back(std::move(row));
    }
    return rows;
}

bool csv_header_is(const CsvRow& header, const std::vector<std::string>& names) {
    if (header.fields.size() != names.size()) return false;
    // Only the header's side is lowered, so `names` must come in lower case.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (lower_ascii(trimmed(header.fields[i])) != names[i]) return false;
    return true;
}

Journal read_csv_transactions(std::string_view text, const std::string& file_name) {
    static const std::vector<std::string> header = {"date", "debit", "credit", "amount", "description"};
    const std::vector<CsvRow> rows = read_csv_rows(text, file_name);
    Journal journal;
    journal.file_name = file_name;
    if (rows.empty() || !csv_header_is(rows.front(), header))
        throw Refusal(file_name, rows.empty() ? 1 : rows.front().line,
                      "the first line must be the header date,debit,credit,amount,description");
    std::optional<std::string> commodity;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        // This throws and never returns, which the code below relies on when it reads *date and
        // *reading.amount.
        const auto refuse = [&](const std::string& problem) { throw Refusal(file_name, row.line, problem); };
        // The count is checked first because fields 0 to 4 are read by index below.
        if (row.fields.size() != header.size())
            refuse("a row has " + std::to_string(header.size()) + " fields, this one " +
                   std::to_string(row.fields.size()));
        const std::optional<Date> date = parse_journal_date(trimmed(row.fields[0]));
        if (!date) refuse("not a date: '" + row.fields[0] + "' (YYYY-MM-DD or YYYY/MM/DD)");
        Transaction t;
        t.date = *date;
        t.description = trimmed(row.fields[4]);
        t.file = file_name;
        t.line = row.line;
        const AmountReading reading = parse_amount(row.fields[3]);
        if (!reading.amount) refuse(reading.problem);
        // A spreadsheet formats some cells with the currency and some without:
        // an amount without a symbol is in the file's one commodity.
        if (!reading.amount->commodity.empty()) {
            // The first symbol met sets the file's commodity; if no row has one, journal.commodity
            // stays empty.
            if (!commodity) {
                commodity = reading.amount->commodity;
                journal.commodity = *commodity;
            } else if (*commodity != reading.amount->commodity) {
                refuse("a second commodity '" + reading.amount->commodity + "' (the file's is '" + *commodity +
                       "'): one commodity only");
            }
        }
        for (int side = 0; side < 2; ++side) {
            const std::string account = trimmed(row.fields[1 + static_cast<std::size_t>(side)]);
            const char* side_name = side == 0 ? "debit" : "credit";
            if (account.empty()) refuse(std::string("no ") + side_name + " account: each row debits one account and credits another");
            Posting p;
            p.line = row.line;
            // An amount of 1250 cents gives 1250 on the debit side and -1250 on the credit side,
            // so the two postings add up to zero by construction.
            p.cents = side == 0 ? reading.amount->cents : -reading.amount->cents;
            if (account.find_first_not_of("0123456789") == std::string::npos) {
                // The length test comes first, so std::stoi never meets a number too large for an
                // int. "0007" is account 7; "00007" is refused.
                if (account.size() > 4 || std::stoi(account) < 1 || std::stoi(account) > 1000)
                    refuse(std::string("the ") + side_name + " account number " + account + " is not 1-1000");
                p.account_number = std::stoi(account);
            } else {
                // In a journal these marks would change what the name means: a ';' begins a
                // comment, brackets make a posting virtual and two blanks end the name.
                if (account.find(';') != std::string::npos || account.front() == '(' || account.front() == '[' ||
                    account.front() == ':' || account.back() == ':' || account.find("::") != std::string::npos ||
                    account.find("  ") != std::string::npos || account.find('\t') != std::string::npos ||
                    account.find('\n') != std::string::npos)
                    refuse("not an account name: '" + account + "'");
                p.account = account;
            }
            t.postings.push_back(std::move(p));
        }
        journal.transactions.push_back(std::move(t));
    }
    return journal;
}

std::string csv_field(std::string_view text) {
    // Outer spaces call for quotes because read_csv_rows trims an unquoted field.
    if (text.find_first_of(",\"\n\r") == std::string_view::npos && (text.empty() || (text.front() != ' ' && text.back() != ' ')))
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        // say "hi" is written as "say ""hi""", which the reader turns back into the same text.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace books
