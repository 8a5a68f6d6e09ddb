#include "books/journal_reader.h"

#include <optional>
#include <vector>

#include "books/account_names.h"

namespace books {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// Where an account name ends: at two blanks (spaces or tabs, in any mix), or
// at the end of the line. A lone tab does not end it: ledger-cli reads the
// amount after it, hledger (1.25) takes it into the account's name, so
// `lone_tab` tells the caller to refuse the line.
std::size_t account_end(std::string_view text, bool& lone_tab) {
    lone_tab = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_blank(text[i])) continue;
        if (i + 1 >= text.size() || is_blank(text[i + 1])) return i;
        if (text[i] == '\t') {
            lone_tab = true;
            return i;
        }
    }
    return text.size();
}

constexpr const char* lone_tab_problem =
    "a single tab between the account and the amount, which hledger reads as part of the account's name: "
    "put two spaces (or a space and a tab) there";

class Reader {
public:
    Reader(std::string_view text, const std::string& file) : text_(text) { journal_.file_name = file; }

    Journal read() {
        if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
        std::size_t start = 0;
        while (start < text_.size()) {
            std::size_t end = text_.find('\n', start);
            if (end == std::string_view::npos) end = text_.size();
            std::string_view line = text_.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            ++line_number_;
            read_line(line);
            start = end + 1;
        }
        finish_transaction();
        return std::move(journal_);
    }

private:
    [[noreturn]] void refuse(const std::string& problem, int line = 0) const {
        throw Refusal(journal_.file_name, line > 0 ? line : line_number_, problem);
    }

    void read_line(std::string_view line) {
        if (line.find('\0') != std::string_view::npos) refuse("a NUL byte: not a text file");
        if (trim(line).empty()) {
            finish_transaction();
            in_account_directive_ = false;
            return;
        }
        if (is_blank(line.front())) {
            const std::string_view body = trim(line);
            if (in_transaction_) {
                read_posting(body);
            } else if (body.front() == ';' || body.front() == '#') {
                // an indented comment, under a directive or on its own
            } else if (in_account_directive_) {
                refuse("only comments may follow an account directive: '" + std::string(body) + "'");
            } else {
                refuse("an indented line outside a transaction: '" + std::string(body) + "'");
            }
            return;
        }
        finish_transaction();
        in_account_directive_ = false;
        const char first = line.front();
        if (first == ';' || first == '#' || first == '*') return;
        if (is_digit(first)) return read_transaction_header(line);
        if (first == '~') refuse("periodic transactions (~) are not read");
        if (first == '=') refuse("automated transactions (=) are not read");
        std::size_t word_end = 0;
        while (word_end < line.size() && !is_blank(line[word_end])) ++word_end;
        const std::string_view word = line.substr(0, word_end);
        if (word == "account") return read_account_directive(trim(line.substr(word_end)));
        if (word == "include" || word == "!include") refuse("include is not read: put the journals together first");
        refuse("the directive '" + std::string(word) + "' is not read");
    }

    void read_transaction_header(std::string_view line) {
        std::size_t n = 0;
        while (n < line.size() && !is_blank(line[n]) && line[n] != ';') ++n;
        const std::string_view date_text = line.substr(0, n);
        if (date_text.find('=') != std::string_view::npos) refuse("secondary dates (=) are not read");
        const std::optional<Date> date = parse_journal_date(date_text);
        if (!date) refuse("not a date: '" + std::string(date_text) + "' (YYYY-MM-DD or YYYY/MM/DD)");
        std::string_view rest = trim(line.substr(n));
        if (!rest.empty() && (rest.front() == '*' || rest.front() == '!')) rest = trim(rest.substr(1));
        if (!rest.empty() && rest.front() == '(') {
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos) refuse("a code without its ')'");
            rest = trim(rest.substr(close + 1));
        }
        const std::size_t comment = rest.find(';');
        Transaction t;
        t.date = *date;
        t.description = std::string(trim(rest.substr(0, comment)));
        t.line = line_number_;
        transaction_ = std::move(t);
        in_transaction_ = true;
    }

    // Checks an account name; gives it without the parentheses of an
    // unbalanced virtual posting.
    std::string account_name(std::string_view name, bool& unbalanced) {
        unbalanced = false;
        if (name.size() >= 2 && name.front() == '(' && name.back() == ')') {
            unbalanced = true;
            name = name.substr(1, name.size() - 2);
        } else if (!name.empty() && name.front() == '[') {
            refuse("balanced virtual postings ([account]) are not read");
        }
        if (name.find(';') != std::string_view::npos)
            refuse("a ';' in the account name '" + std::string(name) + "' (two spaces go before a comment)");
        if (name.empty() || name.front() == ':' || name.back() == ':' || name.find("::") != std::string_view::npos ||
            name.front() == ' ' || name.back() == ' ')
            refuse("not an account name: '" + std::string(name) + "'");
        return std::string(name);
    }

    void check_comment(std::string_view comment) {
        if (comment.empty()) return;
        for (const char* key : {"date", "date2"})
            if (!tag_value(comment, key).empty()) refuse("posting dates (" + std::string(key) + ":) are not read");
        for (std::size_t i = comment.find('['); i != std::string_view::npos; i = comment.find('[', i + 1))
            if (i + 1 < comment.size() && (is_digit(comment[i + 1]) || comment[i + 1] == '='))
                refuse("posting dates ([date]) are not read");
    }

    void read_posting(std::string_view body) {
        if (body.front() == ';' || body.front() == '#') {
            check_comment(body.substr(1));
            return;
        }
        if ((body.front() == '*' || body.front() == '!') && body.size() > 1 && is_blank(body[1]))
            body = trim(body.substr(1));
        bool lone_tab = false;
        const std::size_t end = account_end(body, lone_tab);
        if (lone_tab) refuse(lone_tab_problem);
        Posting posting;
        posting.account = account_name(body.substr(0, end), posting.unbalanced);
        posting.line = line_number_;
        std::string_view rest = body.substr(end);
        const std::size_t comment = rest.find(';');
        if (comment != std::string_view::npos) check_comment(rest.substr(comment + 1));
        const std::string_view amount_text = trim(rest.substr(0, comment));
        if (amount_text.empty()) {
            if (posting.unbalanced) refuse("a virtual posting needs its amount");
            if (elided_) refuse("only one posting of a transaction may leave its amount out");
            elided_ = transaction_.postings.size();
        } else {
            const AmountReading reading = parse_amount(amount_text);
            if (!reading.amount) refuse(reading.problem);
            check_commodity(*reading.amount);
            posting.cents = reading.amount->cents;
        }
        transaction_.postings.push_back(std::move(posting));
    }

    void check_commodity(const Amount& amount) {
        if (amount.cents == 0 && amount.commodity.empty()) return;
        if (!commodity_) {
            commodity_ = amount.commodity;
            journal_.commodity = amount.commodity;
        } else if (*commodity_ != amount.commodity) {
            const auto shown = [](const std::string& c) { return c.empty() ? std::string("none") : "'" + c + "'"; };
            refuse("a second commodity " + shown(amount.commodity) + " (the file's is " + shown(*commodity_) +
                   "): one commodity only");
        }
    }

    void finish_transaction() {
        if (!in_transaction_) return;
        in_transaction_ = false;
        Transaction t = std::move(transaction_);
        transaction_ = {};
        const std::optional<std::size_t> elided = elided_;
        elided_.reset();
        if (t.postings.empty()) refuse("a transaction without postings", t.line);
        Cents sum = 0;
        for (const Posting& p : t.postings)
            if (!p.unbalanced) {
                if (__builtin_add_overflow(sum, p.cents, &sum)) refuse("amounts too large to add up", t.line);
            }
        if (elided) {
            t.postings[*elided].cents = -sum;
        } else if (sum != 0) {
            refuse("the transaction does not balance: its postings add up to " + plain_amount_text(sum), t.line);
        }
        journal_.transactions.push_back(std::move(t));
    }

    void read_account_directive(std::string_view rest) {
        bool lone_tab = false;
        const std::size_t end = account_end(rest, lone_tab);
        if (lone_tab) refuse(lone_tab_problem);
        bool unbalanced = false;
        AccountDeclaration declaration;
        declaration.account = account_name(rest.substr(0, end), unbalanced);
        if (unbalanced) refuse("not an account name: '" + std::string(rest.substr(0, end)) + "'");
        declaration.line = line_number_;
        const std::string_view after = trim(rest.substr(end));
        if (!after.empty()) {
            if (after.front() != ';') refuse("after the account name only a comment: '" + std::string(after) + "'");
            const std::string number = tag_value(after.substr(1), "number");
            if (!number.empty()) {
                int value = 0;
                for (char c : number) {
                    if (!is_digit(c) || value > 100000) refuse("number: takes an account number 1-1000, not '" + number + "'");
                    value = value * 10 + (c - '0');
                }
                if (value < 1 || value > 1000) refuse("number: takes an account number 1-1000, not '" + number + "'");
                declaration.number = value;
            }
            const std::string letter = tag_value(after.substr(1), "letter");
            if (!letter.empty()) {
                if (letter.size() != 1 || !is_type_letter(letter[0]))
                    refuse("letter: takes one of the type letters ALCIEHSTG, not '" + letter + "'");
                declaration.type_letter = letter[0];
            }
        }
        journal_.accounts.push_back(std::move(declaration));
        in_account_directive_ = true;
    }

    std::string_view text_;
    Journal journal_;
    int line_number_ = 0;
    bool in_transaction_ = false;
    bool in_account_directive_ = false;
    Transaction transaction_;
    std::optional<std::size_t> elided_;
    std::optional<std::string> commodity_;
};

}  // namespace

std::string tag_value(std::string_view comment, std::string_view key) {
    for (std::size_t at = comment.find(key); at != std::string_view::npos; at = comment.find(key, at + 1)) {
        const bool starts_word = at == 0 || is_blank(comment[at - 1]) || comment[at - 1] == ',' || comment[at - 1] == ';';
        const std::size_t colon = at + key.size();
        if (!starts_word || colon >= comment.size() || comment[colon] != ':') continue;
        std::size_t end = comment.find(',', colon);
        if (end == std::string_view::npos) end = comment.size();
        const std::string_view value = trim(comment.substr(colon + 1, end - colon - 1));
        return value.empty() ? std::string(1, ' ') : std::string(value);
    }
    return {};
}

Journal read_journal(std::string_view text, const std::string& file_name) { return Reader(text, file_name).read(); }

}  // namespace books
