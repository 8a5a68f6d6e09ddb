/*
 * Reads the chart of accounts from CSV text and writes it back. read_accounts_file checks the
 * header, then takes each row through number, type, name and account, and throws Refusal at the
 * first problem, so a caller gets the whole chart or nothing. Names are held in code page 437 in
 * memory, and accounts_file_text turns them back into UTF-8. Rows may stand in any order in the
 * text; the result is sorted by number.
 */
#include "books/accounts_file.h"

#include <algorithm>
#include <set>

#include "books/account_names.h"
#include "books/csv_reader.h"
#include "books/journal.h"
#include "values/cp437.h"

namespace books {

std::vector<ChartAccount> read_accounts_file(std::string_view text, const std::string& file_name) {
    const std::vector<CsvRow> rows = read_csv_rows(text, file_name);
    if (rows.empty() || !csv_header_is(rows.front(), {"number", "type", "name", "account"}))
        throw Refusal(file_name, rows.empty() ? 1 : rows.front().line,
                      "the first line must be the header number,type,name,account");
    std::vector<ChartAccount> accounts;
    std::set<int> numbers;
    std::set<std::string> names;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        // Throws, so the code after a call can rely on what was tested: the field count makes
        // indexes 0 to 3 valid.
        const auto refuse = [&](const std::string& problem) { throw Refusal(file_name, row.line, problem); };
        if (row.fields.size() != 4) refuse("a row has 4 fields, this one " + std::to_string(row.fields.size()));
        ChartAccount a;
        a.line = row.line;
        const std::string& number = row.fields[0];
        // Length and digits are tested before std::stoi, which would throw its own exception for
        // an empty or wordy field. Leading zeros pass, and duplicates are found by value: "7" and
        // "007" are the same number.
        if (number.empty() || number.size() > 4 || number.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(number) < 1 || std::stoi(number) > 1000)
            refuse("the account number '" + number + "' is not 1-1000");
        a.number = std::stoi(number);
        if (!numbers.insert(a.number).second) refuse("account number " + number + " is given twice");
        const std::string& type = row.fields[1];
        if (type.size() != 1 || !is_type_letter(type[0]))
            refuse("the type '" + type + "' is none of the letters A L C I E H S T G");
        a.type_letter = type[0];
        std::string offending;
        const std::optional<std::string> name = cp437_of(row.fields[2], offending);
        if (!name) refuse("the name '" + row.fields[2] + "' has '" + offending + "', which code page 437 has not");
        // Counted after the conversion, where a character is one byte: É takes two bytes in UTF-8
        // and one here.
        if (name->size() > account_name_width)
            refuse("the name '" + row.fields[2] + "' is longer than 25 characters");
        a.name = *name;
        a.account = row.fields[3];
        // Rows without an account skip the duplicate test as well, so several headings or totals
        // can stand side by side.
        if (!a.account.empty()) {
            // In a journal two spaces or a tab end an account name, a semicolon can start a
            // comment and an opening bracket marks a virtual posting, so a name with one of these
            // could not be written there and read back.
            if (a.account.front() == ':' || a.account.back() == ':' || a.account.find("::") != std::string::npos ||
                a.account.find("  ") != std::string::npos || a.account.find_first_of("\t;\n") != std::string::npos ||
                a.account.front() == '(' || a.account.front() == '[')
                refuse("not a journal account name: '" + a.account + "'");
            if (!names.insert(a.account).second) refuse("the account '" + a.account + "' has two numbers");
        }
        accounts.push_back(std::move(a));
    }
    std::sort(accounts.begin(), accounts.end(), [](const auto& x, const auto& y) { return x.number < y.number; });
    return accounts;
}

std::string accounts_file_text(const std::vector<ChartAccount>& accounts) {
    std::string out = "number,type,name,account\n";
    for (const ChartAccount& a : accounts) {
        out += std::to_string(a.number) + "," + a.type_letter + "," + csv_field(values::cp437_to_utf8(a.name)) + "," +
               csv_field(a.account) + "\n";
    }
    return out;
}

}  // namespace books
