/*
 * Reads journal text line by line and hands each account declaration and each finished, balanced
 * transaction to a JournalSink. Both entry points build a Reader, feed it lines through read_file
 * and then collect the notes and the commodity with finish. A transaction stays open while
 * indented lines add postings to it; a blank line, an unindented line or the end of the file
 * closes it and sets off the balance checks. An include runs read_file again on the same Reader,
 * so balances, commodity and aliases carry over. Input that ledger-cli and hledger would read
 * differently is refused with a thrown Refusal.
 */
#include "books/journal_reader.h"

#include <glob.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "books/account_names.h"
#include "books/text_files.h"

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
        // The test for two blanks comes before the one for a lone tab, so a tab followed by a
        // space ends the name properly. In "Assets:Cash on Hand  $5" the single spaces are stepped
        // over and the result is 19, the first of the two spaces.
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

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string folder_of(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    // The slash is kept so that a name can be appended directly: "books/main.journal" gives
    // "books/", and a bare "main.journal" gives an empty string.
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::optional<std::string> real_path(const std::string& path) {
    char resolved[PATH_MAX];
    // An empty path is what folder_of gives for a file in the current folder, hence the ".".
    // realpath resolves symbolic links and fails for a path that does not exist, which comes back
    // as nullopt.
    if (::realpath(path.empty() ? "." : path.c_str(), resolved) == nullptr) return std::nullopt;
    return std::string(resolved);
}

// hledger's type letters (and words) as the books' type letters.
std::optional<char> books_type_of(std::string_view hledger_type) {
    const std::string t = lower_ascii(hledger_type);
    // The two sets of letters overlap with different meanings: hledger's C is cash and becomes an
    // asset here, while the books' C is equity; hledger's E is equity, while the books' E is
    // expense. Cash and conversion accounts have no letter of their own and fold into A and C.
    if (t == "a" || t == "asset" || t == "assets" || t == "c" || t == "cash") return 'A';
    if (t == "l" || t == "liability" || t == "liabilities") return 'L';
    if (t == "e" || t == "equity" || t == "v" || t == "conversion") return 'C';
    if (t == "r" || t == "revenue" || t == "revenues") return 'I';
    if (t == "x" || t == "expense" || t == "expenses") return 'E';
    return std::nullopt;
}

// The kinds of line passed over, in the order the notes tell them.
enum class PassedOver { price, commodity, payee, tag, periodic, effective_date, count };
// finish looks these up by the number of the PassedOver kind, so a new kind needs its words at the
// same position, and `count` must stay last because it sizes the counters.
const char* const passed_over_words[] = {
    "P price lines (prices change no figure of one commodity)",
    "commodity declarations",
    "payee declarations",
    "tag declarations",
    "periodic transactions (~), which neither ledger-cli nor hledger counts in a balance",
    "effective dates (=DATE), where both tools take the first date",
};

// There is one of these for each file being read. Each keeps its own line count, so that after an
// include the including file goes on from where it stood.
struct FileState {
    std::string name;   // as messages show it
    std::string folder;  // "" or "dir/", for its includes
    int line = 0;
};

// Holds the state of one whole journal, its includes among it. set_root_name comes before
// read_file, because messages and notes use that name, and finish comes after it. A thrown Refusal
// leaves the file stack and the open transaction as they were, so a Reader serves for one journal
// only.
class Reader {
public:
    Reader(JournalSink& sink, const std::string& root_file) : sink_(sink) {
        // If the folder cannot be resolved, root_folder_ stays empty and read_include refuses
        // every include.
        root_folder_ = real_path(folder_of(root_file)).value_or(std::string());
    }

    // One file's lines; `next` gives them one by one.
    void read_file(const std::string& name, std::pair<std::uint64_t, std::uint64_t> identity,
                   const std::function<bool(std::string_view&)>& next) {
        open_files_.insert(identity);  // read_include refuses a file that is open already
        files_.push_back({name, folder_of(name), 0});
        std::string_view line;
        bool first = true;
        while (next(line)) {
            // The byte order mark is dropped from the first line of each file, included ones too;
            // left in place, it would hide the date or directive that opens the file.
            if (first && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
            first = false;
            // Counted before the line is read, so that a refusal names this line.
            ++files_.back().line;
            read_line(line);
        }
        // The last transaction may have no blank line after it. It must be closed before the file
        // leaves files_, because refuse takes the file name from there. The two flags are cleared
        // so that an included file's last block does not claim indented lines of the including
        // file.
        finish_transaction();
        skipping_periodic_ = false;
        in_directive_ = false;
        if (files_.size() > 1 && !apply_account_.empty()) refuse("apply account without its end apply account", 0);
        files_.pop_back();
        open_files_.erase(identity);
    }

    void finish(std::vector<std::string>& notes, std::string& commodity) {
        // Only kinds that did occur get a note, in the order of the enum.
        for (std::size_t k = 0; k < static_cast<std::size_t>(PassedOver::count); ++k)
            if (passed_over_[k] != 0)
                notes.push_back(root_name_ + ": passed over " + std::to_string(passed_over_[k]) + " " + passed_over_words[k]);
        commodity = commodity_.value_or(std::string());
    }

    void set_root_name(const std::string& name) { root_name_ = name; }

private:
    [[noreturn]] void refuse(const std::string& problem, int line = -1) const {
        // The default of -1 stands for the current line and 0 for the file as a whole.
        // finish_transaction passes the transaction's own line, since by then the reader has
        // usually moved on to a later one. At least one file must be open.
        const FileState& f = files_.back();
        throw Refusal(f.name, line >= 0 ? line : f.line, problem);
    }
    [[noreturn]] void refuse_at(const std::string& file, int line, const std::string& problem) const {
        throw Refusal(file, line, problem);
    }
    FileState& file() { return files_.back(); }
    bool in_include() const { return files_.size() > 1; }

    void read_line(std::string_view line) {
        if (line.find('\0') != std::string_view::npos) refuse("a NUL byte: not a text file");
        if (trim(line).empty()) {
            finish_transaction();
            in_directive_ = false;
            skipping_periodic_ = false;
            return;
        }
        // An indented line belongs to whatever stands open above it: it is dropped under a
        // periodic transaction, read as a posting under a transaction, and limited to comments
        // under a directive.
        if (is_blank(line.front())) {
            const std::string_view body = trim(line);
            if (skipping_periodic_) return;
            if (in_transaction_) {
                read_posting(body);
            } else if (body.front() == ';' || body.front() == '#') {
                // an indented comment, under a directive or on its own
            } else if (in_directive_ && directive_ == "a commodity" && (body.starts_with("note ") || body.starts_with("format "))) {
                // directive_ serves both for messages and for choosing this branch, so the words
                // here must stay the same as those read_line hands to read_commodity. The format
                // sample is read like the one on the directive's own line and can likewise settle
                // how "$1,000" is read.
                if (body.starts_with("format ")) sample_commodity(body.substr(7));
            } else if (in_directive_) {
                refuse("only comments may follow " + directive_ + " directive: " + quoted(body));
            } else {
                refuse("an indented line outside a transaction: " + quoted(body));
            }
            return;
        }
        // An unindented line ends the transaction above it. This has to happen before the dispatch
        // below, because a new header overwrites transaction_ and would lose the one still open.
        finish_transaction();
        in_directive_ = false;
        skipping_periodic_ = false;
        const char first = line.front();
        if (first == ';' || first == '#' || first == '*' || first == '%' || first == '|') return;
        if (is_digit(first)) return read_transaction_header(line);
        if (first == '~') {
            count(PassedOver::periodic);
            // The indented lines that follow are dropped unread until a blank or an unindented
            // line clears the flag.
            skipping_periodic_ = true;
            return;
        }
        if (first == '=')
            refuse("automated transactions (=) are read differently: ledger-cli always applies them, hledger only "
                   "with --auto");
        // The first word is compared whole, so "accounts" does not pass for "account". A word that
        // matches none of the directives is refused, not skipped, so nothing in the journal is
        // lost in silence.
        std::size_t word_end = 0;
        while (word_end < line.size() && !is_blank(line[word_end])) ++word_end;
        const std::string_view word = line.substr(0, word_end);
        const std::string_view rest = trim(line.substr(word_end));
        if (word == "account") return read_account_directive(rest);
        if (word == "include" || word == "!include") return read_include(rest);
        if (word == "P") return count(PassedOver::price);
        if (word == "commodity") return read_commodity(rest, "a commodity");
        if (word == "payee") return under_directive(PassedOver::payee, "a payee");
        if (word == "tag") return under_directive(PassedOver::tag, "a tag");
        if (word == "D") return read_default_commodity(rest);
        if (word == "decimal-mark") return read_decimal_mark(rest);
        if (word == "Y" || word == "year") return read_year(rest);
        if (word == "alias") return read_alias(rest);
        if (word == "apply" && rest.starts_with("account") && (rest.size() == 7 || is_blank(rest[7])))
            return read_apply_account(trim(rest.substr(7)));
        if (word == "end" && trim(rest) == "apply account") return end_apply_account();
        if (word == "end" && trim(rest) == "aliases") refuse("end aliases is read by hledger only: ledger-cli refuses it");
        refuse("the directive " + quoted(word) + " is not read");
    }

    void count(PassedOver kind) { ++passed_over_[static_cast<std::size_t>(kind)]; }

    void under_directive(PassedOver kind, const char* what) {
        count(kind);
        in_directive_ = true;
        directive_ = what;
    }

    void state_directive_allowed(const char* what) {
        if (in_include())
            refuse(std::string(what) + " in an included file: ledger-cli and hledger scope it differently; put it in " +
                   root_name_);
    }

    // A directive's sample amount ("commodity $1,000.00", "D $1,000.00"): it
    // is read as the file's amounts are, so one whose marks are the other way
    // round (hledger then reads the file's numbers with them, ledger-cli does
    // not) is refused.
    std::string sample_commodity(std::string_view sample) {
        // Without a ';' the search gives npos, and substr then takes the whole text.
        const std::size_t comment = sample.find(';');
        sample = trim(sample.substr(0, comment));
        if (sample.empty()) refuse("a commodity directive without its commodity");
        const bool has_digit = sample.find_first_of("0123456789") != std::string_view::npos;
        // A bare symbol, as in "commodity EUR", shows no decimal mark, so it is returned without
        // an entry in styled_.
        if (!has_digit) return std::string(sample);
        const AmountReading reading = parse_amount(sample, decimal_mark_);
        if (!reading.amount)
            refuse("the format " + quoted(sample) + " is not read as this file's amounts are (" + reading.problem +
                   "): hledger would read the file's numbers by it, ledger-cli not");
        // Only a sample that holds the decimal mark settles how commas are read. With '.' as the
        // mark, "$1,000.00" enters its commodity in styled_, and ambiguous then lets "$1,000"
        // through; a sample of "$1,000" does not.
        if (sample.find(decimal_mark_) != std::string_view::npos) styled_.insert(reading.amount->commodity);
        return reading.amount->commodity;
    }

    void read_commodity(std::string_view rest, const char* what) {
        sample_commodity(rest);
        under_directive(PassedOver::commodity, what);
    }

    void read_default_commodity(std::string_view rest) {
        state_directive_allowed("D");
        // This is not given to amounts without a symbol; check_commodity only uses it to explain
        // why it refuses a mix of amounts with and without one.
        default_commodity_ = sample_commodity(rest);
    }

    void read_decimal_mark(std::string_view rest) {
        state_directive_allowed("decimal-mark");
        if (rest == ",") decimal_mark_ = ',';
        else if (rest == ".") decimal_mark_ = '.';
        else refuse("decimal-mark takes . or , not " + quoted(rest));
        // Set even when "." merely repeats the default: the declaration itself is what makes
        // "$1,000" unambiguous. The mark holds for the lines that follow; amounts read before it
        // are not read again.
        decimal_mark_declared_ = true;
    }

    void read_year(std::string_view rest) {
        state_directive_allowed("Y");
        int value = 0;
        if (rest.size() != 4) refuse("Y takes a four-digit year, not " + quoted(rest));
        for (char c : rest) {
            if (!is_digit(c)) refuse("Y takes a four-digit year, not " + quoted(rest));
            value = value * 10 + (c - '0');
        }
        year_ = value;
    }

    void read_alias(std::string_view rest) {
        state_directive_allowed("alias");
        const std::size_t equals = rest.find('=');
        if (equals == std::string_view::npos) refuse("alias takes OLD=NEW, not " + quoted(rest));
        const std::string_view from = trim(rest.substr(0, equals)), to = trim(rest.substr(equals + 1));
        if (!from.empty() && from.front() == '/')
            refuse("regular-expression aliases (alias /.../) are read by hledger only");
        // Both names go through the same check as a posting's account, so an empty side is
        // refused. An alias works on lines after it only, since a posting's account is resolved as
        // soon as it is read.
        const std::string old_name = account_name(from);
        const std::string new_name = account_name(to);
        aliases_.push_back({old_name, new_name});
    }

    void read_apply_account(std::string_view rest) {
        state_directive_allowed("apply account");
        apply_account_.push_back(account_name(rest));
    }

    void end_apply_account() {
        state_directive_allowed("end apply account");
        if (apply_account_.empty()) refuse("end apply account without its apply account");
        apply_account_.pop_back();
    }

    // An alias matches the name itself and its sub-accounts.
    static bool alias_matches(const std::string& name, const std::string& from) {
        // The ':' test keeps whole name parts together: an alias for "Assets:Cash" matches
        // "Assets:Cash:Till" but not "Assets:Cashbox".
        return name == from || (name.size() > from.size() && name.starts_with(from) && name[from.size()] == ':');
    }

    // The name under the apply accounts of the moment, the innermost nearest.
    std::string with_apply_account(const std::string& name) const {
        std::string prefixed = name;
        // The stack is walked from the innermost outward: with apply account A and then B in
        // force, "C" becomes "B:C" and then "A:B:C".
        for (auto it = apply_account_.rbegin(); it != apply_account_.rend(); ++it) prefixed = *it + ":" + prefixed;
        return prefixed;
    }

    // The account that a posting or directive names, with the aliases and the
    // apply account of the moment, as both tools apply them; where they would
    // apply them differently, refused.
    std::string resolved(const std::string& written) {
        const std::string prefixed = with_apply_account(written);
        const std::pair<std::string, std::string>* match = nullptr;
        for (const auto& alias : aliases_) {
            // Both forms are tested because the tools disagree on whether the alias or the prefix
            // goes first. Without an apply account the two forms are the same text.
            if (!alias_matches(written, alias.first) && !alias_matches(prefixed, alias.first)) continue;
            if (!apply_account_.empty())
                refuse("an alias inside apply account: ledger-cli applies the alias first, hledger the prefix first");
            if (match != nullptr)
                refuse("two aliases match " + quoted(written) + ": ledger-cli and hledger choose between them differently");
            match = &alias;
        }
        if (match == nullptr) return prefixed;
        // A match inside an apply account was refused above, so `written` itself begins with the
        // alias's old name and the cut is valid. With alias Bank=Assets:Bank, "Bank:Savings"
        // becomes "Assets:Bank:Savings".
        std::string result = match->second + written.substr(match->first.size());
        // The result is tested against the alias just used as well, so one whose new name lies
        // under its old name, such as A=A:B, is refused when it is applied.
        for (const auto& alias : aliases_)
            if (alias_matches(result, alias.first))
                refuse("aliases that lead on to another alias (" + quoted(written) +
                       "): ledger-cli and hledger follow them differently");
        return result;
    }

    // A date of month and day only ("03/09", "3-9"), in `year`.
    static std::optional<Date> date_in_year(int year, std::string_view month_day) {
        // With the year 2011, "03/09" becomes "2011/03/09" and "3-9" becomes "2011-3-9", so
        // parse_journal_date does all the checking of month and day.
        const char separator = month_day.find('/') != std::string_view::npos ? '/' : '-';
        return parse_journal_date(std::to_string(year) + separator + std::string(month_day));
    }

    std::optional<Date> journal_date(std::string_view text) {
        if (const std::optional<Date> date = parse_journal_date(text)) return date;
        // Month and day only: the year of the last Y directive.
        if (std::count(text.begin(), text.end(), '/') + std::count(text.begin(), text.end(), '-') != 1) return std::nullopt;
        if (!year_) refuse("the date " + quoted(text) + " has no year, and no Y directive before it gives one");
        return date_in_year(*year_, text);
    }

    void read_transaction_header(std::string_view line) {
        std::size_t n = 0;
        while (n < line.size() && !is_blank(line[n]) && line[n] != ';') ++n;
        std::string_view date_text = line.substr(0, n);
        std::optional<std::string_view> effective;
        // In 2011-11-04=2011-11-06 the first date is kept; the second is checked for form, counted
        // for the notes and then dropped.
        if (const std::size_t equals = date_text.find('='); equals != std::string_view::npos) {
            effective = date_text.substr(equals + 1);
            date_text = date_text.substr(0, equals);
        }
        const std::optional<Date> date = journal_date(date_text);
        if (effective) {
            // Without its year, the effective date takes the first date's.
            if (date && !parse_journal_date(*effective) && !date_in_year(date->year, *effective))
                refuse("not an effective date: " + quoted(*effective));
            count(PassedOver::effective_date);
        }
        if (!date) refuse("not a date: " + quoted(date_text) + " (YYYY-MM-DD or YYYY/MM/DD)");
        std::string_view rest = trim(line.substr(n));
        // The parts are peeled off in a fixed order: the state mark, then the code in parentheses,
        // then the description up to a ';'. So "* (101) Rent ; paid" leaves "Rent".
        if (!rest.empty() && (rest.front() == '*' || rest.front() == '!')) rest = trim(rest.substr(1));
        if (!rest.empty() && rest.front() == '(') {
            const std::size_t close = rest.find(')');
            if (close == std::string_view::npos) refuse("a code without its ')'");
            rest = trim(rest.substr(close + 1));
        }
        const std::size_t comment = rest.find(';');
        // Starts from a fresh Transaction, so that no posting or opening mark of the one before is
        // carried over.
        transaction_ = Transaction{};
        transaction_.date = *date;
        transaction_.description = std::string(trim(rest.substr(0, comment)));
        transaction_.file = file().name;
        transaction_.line = file().line;
        if (comment != std::string_view::npos) {
            check_comment(rest.substr(comment + 1));
            // tag_value gives a single space for a tag without a value, so a bare "opening:"
            // counts as well.
            transaction_.opening = !tag_value(rest.substr(comment + 1), "opening").empty();
        }
        in_transaction_ = true;
        // latest_date_ is the greatest date so far, not the previous one, and an equal date does
        // not count as going back. Once set, the flag stays set, in later files too, and
        // read_posting then refuses balance assertions.
        if (latest_date_ && *date < *latest_date_) dates_went_back_ = true;
        if (!latest_date_ || *date > *latest_date_) latest_date_ = *date;
    }

    // Checks an account name. A posting's (given `virtual_kind`) may be
    // virtual: it comes without its brackets, their kind to `virtual_kind`
    // ('(' or '[', or 0).
    std::string account_name(std::string_view name, char* virtual_kind = nullptr) {
        if (virtual_kind != nullptr) {
            *virtual_kind = 0;
            // The length test keeps a lone "(" from being taken for a pair. "()" passes it, is
            // stripped to nothing and is refused below as an empty name.
            if (name.size() >= 2 && ((name.front() == '(' && name.back() == ')') || (name.front() == '[' && name.back() == ']'))) {
                *virtual_kind = name.front();
                name = name.substr(1, name.size() - 2);
            }
        }
        if (name.find(';') != std::string_view::npos)
            refuse("a ';' in the account name " + quoted(name) + " (two spaces go before a comment)");
        // The test for an empty name comes first because front() and back() need a character.
        // Blanks at the ends can still turn up here, as in "( Cash)" once its brackets are gone.
        if (name.empty() || name.front() == ':' || name.back() == ':' || name.find("::") != std::string_view::npos ||
            name.front() == ' ' || name.back() == ' ')
            refuse("not an account name: " + quoted(name));
        return std::string(name);
    }

    void check_comment(std::string_view comment) {
        if (comment.empty()) return;
        for (const char* key : {"date", "date2"})
            if (!tag_value(comment, key).empty())
                refuse("posting dates (" + std::string(key) + ":) are read by hledger only; ledger-cli reads [DATE]");
        // Only a '[' followed by a digit or '=' is taken for a date, so a remark such as [see
        // note] passes.
        for (std::size_t i = comment.find('['); i != std::string_view::npos; i = comment.find('[', i + 1))
            if (i + 1 < comment.size() && (is_digit(comment[i + 1]) || comment[i + 1] == '='))
                refuse("posting dates ([DATE]) are read by ledger-cli only; hledger reads date: tags");
    }

    void read_posting(std::string_view body) {
        if (body.front() == ';' || body.front() == '#') {
            check_comment(body.substr(1));
            return;
        }
        // The mark is stripped only when a blank follows it, so in "*Cash" the star stays part of
        // the name.
        if ((body.front() == '*' || body.front() == '!') && body.size() > 1 && is_blank(body[1]))
            body = trim(body.substr(1));
        bool lone_tab = false;
        const std::size_t end = account_end(body, lone_tab);
        if (lone_tab) refuse(lone_tab_problem);
        Posting posting;
        char virtual_kind = 0;
        posting.account = resolved(account_name(body.substr(0, end), &virtual_kind));
        posting.unbalanced = virtual_kind == '(';
        posting.line = file().line;
        std::string_view rest = body.substr(end);
        // The search starts after the account name; a ';' with just one space before it falls
        // inside the name and is refused by account_name.
        const std::size_t comment = rest.find(';');
        if (comment != std::string_view::npos) check_comment(rest.substr(comment + 1));
        std::string_view amount_text = trim(rest.substr(0, comment));
        std::optional<std::string_view> assertion;
        // The first '=' parts the amount from the assertion: "$5 = $20" posts $5 and expects a
        // balance of $20. With "==" the second '=' is left at the front of the assertion, which
        // the test below catches.
        if (const std::size_t equals = amount_text.find('='); equals != std::string_view::npos) {
            assertion = trim(amount_text.substr(equals + 1));
            amount_text = trim(amount_text.substr(0, equals));
            if (!assertion->empty() && (assertion->front() == '=' || assertion->front() == '*'))
                refuse("balance assertions == and =* are read by hledger only: ledger-cli refuses them");
        }
        if (amount_text.empty()) {
            if (assertion) refuse("balance assignments (= without an amount before it) are not read");
            if (virtual_kind != 0) refuse("a virtual posting needs its amount");
            if (elided_) refuse("only one posting of a transaction may leave its amount out");
            // The size before the push is the index this posting will have. Its cents stay 0 until
            // finish_transaction fills them in from the others.
            elided_ = transaction_.postings.size();
        } else {
            posting.cents = amount_of(amount_text);
        }
        // These postings also count in the transaction's main sum, since only the '(' kind is
        // marked unbalanced; the sum here checks that they balance among themselves as well.
        if (virtual_kind == '[') bracketed_sum_ += posting.cents;
        if (assertion) {
            if (dates_went_back_)
                refuse("a balance assertion after the file's dates went back: ledger-cli checks it in the file's "
                       "order, hledger in date order");
            // Also records the index before the push, so it must come before the push_back below.
            // The check waits for finish_transaction, because an amount left out is not known yet.
            assertions_.push_back({transaction_.postings.size(), amount_of(*assertion), file().line});
        }
        transaction_.postings.push_back(std::move(posting));
    }

    // "$1,000": ledger-cli reads a thousand, hledger one dollar (a comma and
    // three digits is a decimal comma to it) unless the decimal mark or the
    // commodity's format was declared.
    bool ambiguous(std::string_view text, const std::string& commodity) const {
        // "$1,000" is ambiguous. "$1,000.00" is not, as it has a point; nor is "$1,000,000", with
        // two commas, or "$1,50", with two digits after the comma.
        if (decimal_mark_declared_ || styled_.count(commodity) != 0) return false;
        if (text.find('.') != std::string_view::npos) return false;
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos || text.find(',', comma + 1) != std::string_view::npos) return false;
        std::size_t digits = 0;
        while (comma + 1 + digits < text.size() && is_digit(text[comma + 1 + digits])) ++digits;
        return digits == 3;
    }

    Cents amount_of(std::string_view text) {
        const AmountReading reading = parse_amount(text, decimal_mark_);
        if (reading.amount && ambiguous(text, reading.amount->commodity))
            refuse("the amount " + quoted(text) + " is a thousand times more to ledger-cli than to hledger, which takes its "
                   "comma for a decimal mark: write the cents (" + plain_amount_text(reading.amount->cents) +
                   "), or declare decimal-mark .");
        if (!reading.amount) {
            // This leans on the opening words of parse_amount's problem text; if they change
            // there, the plainer message below is given instead.
            if (reading.problem.starts_with("prices (@)"))
                refuse("costs (@, @@) bring in a second commodity: " + quoted(text));
            refuse(reading.problem);
        }
        Amount amount = *reading.amount;
        check_commodity(amount);
        return amount.cents;
    }

    void check_commodity(const Amount& amount) {
        // A bare 0 fits any journal, so it neither sets the commodity nor clashes with it. Any
        // other first amount sets it, and one without a symbol sets it to the empty string, after
        // which an amount with a symbol is refused.
        if (amount.cents == 0 && amount.commodity.empty()) return;
        if (!commodity_) {
            commodity_ = amount.commodity;
        } else if (*commodity_ != amount.commodity) {
            const auto shown = [](const std::string& c) { return c.empty() ? std::string("none") : "'" + c + "'"; };
            std::string why = "one commodity only";
            if (default_commodity_ && (amount.commodity.empty() || commodity_->empty()))
                why = "D gives an amount without one its commodity in hledger, not in ledger-cli";
            refuse("a second commodity " + shown(amount.commodity) + " (the file's is " + shown(*commodity_) + "): " + why);
        }
    }

    void finish_transaction() {
        // Called wherever a transaction might end, so having none open is ordinary and does
        // nothing.
        if (!in_transaction_) return;
        in_transaction_ = false;
        Transaction& t = transaction_;
        const std::optional<std::size_t> elided = elided_;
        elided_.reset();
        const Cents bracketed = bracketed_sum_;
        bracketed_sum_ = 0;
        if (t.postings.empty()) refuse("a transaction without postings", t.line);
        if (bracketed != 0)
            refuse("the balanced virtual postings ([account]) do not balance: they add up to " +
                       plain_amount_text(bracketed),
                   t.line);
        // The posting left out still counts as 0 here, so the sum is that of the others. Postings
        // of 500 and 250 cents give it -750; with none left out, the sum must be exactly 0.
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
        // Balance assertions: the account's own balance after its posting, as both tools check it.
        std::size_t next_assertion = 0;
        for (std::size_t i = 0; i < t.postings.size(); ++i) {
            const Posting& p = t.postings[i];
            // Balances are kept under the resolved name, so an alias and its target share one. A
            // sub-account has its own entry and does not add to its parent, and virtual postings
            // count too.
            Balance& b = balances_[p.account];
            if (__builtin_add_overflow(b.cents, p.cents, &b.cents)) refuse("amounts too large to add up", p.line);
            if (p.cents != 0 || b.file.empty()) {
                b.file = t.file;
                b.line = p.line;
            }
            // Assertions were recorded in posting order, so one index moving forward is enough.
            // Checking inside the loop tests each against the balance at that point: from zero,
            // Cash 500 = 500 followed by Cash -200 = 300 in the same transaction both hold.
            for (; next_assertion < assertions_.size() && assertions_[next_assertion].posting == i; ++next_assertion) {
                const Assertion& a = assertions_[next_assertion];
                if (a.cents == b.cents) continue;
                refuse_at(t.file, a.line,
                          "the balance assertion fails: " + p.account + " is " + plain_amount_text(b.cents) + " here, not " +
                              plain_amount_text(a.cents) + " (its last posting before: " + b.file + ":" +
                              std::to_string(b.line) + ")");
            }
        }
        assertions_.clear();
        // The sink gets a reference to transaction_, which the next header overwrites, so a sink
        // must copy what it wants to keep, as Journal does.
        sink_.transaction(t);
    }

    void read_account_directive(std::string_view rest) {
        bool lone_tab = false;
        const std::size_t end = account_end(rest, lone_tab);
        if (lone_tab) refuse(lone_tab_problem);
        AccountDeclaration declaration;
        declaration.account = account_name(rest.substr(0, end));
        // The prefix is added directly and not through resolved, because a directive for an
        // aliased name is refused and not rewritten.
        const std::string prefixed = with_apply_account(declaration.account);
        for (const auto& alias : aliases_)
            if (alias_matches(prefixed, alias.first))
                refuse("an account directive for an aliased name: ledger-cli and hledger apply the alias to it differently");
        declaration.account = prefixed;
        declaration.file = file().name;
        declaration.line = file().line;
        const std::string_view after = trim(rest.substr(end));
        if (!after.empty()) {
            if (after.front() != ';') refuse("after the account name only a comment: " + quoted(after));
            read_account_tags(after.substr(1), declaration);
        }
        // Handed on at once, so the sink sees declarations and transactions in the order of the
        // files.
        sink_.account(declaration);
        in_directive_ = true;
        directive_ = "an account";
    }

    void read_account_tags(std::string_view comment, AccountDeclaration& declaration) {
        // "name:" comes last and runs to the end of the line, in double quotes.
        if (const std::size_t at = comment.find("name: \""); at != std::string_view::npos &&
                                                              (at == 0 || is_blank(comment[at - 1]) || comment[at - 1] == ',')) {
            // `at` + 6 is the opening quote. The closing one is the last on the line, so the name
            // may itself hold quotes; if there is only the one, close equals open and the line is
            // refused.
            const std::size_t open = at + 6, close = comment.rfind('"');
            if (close <= open) refuse("name: takes the printed name in double quotes");
            declaration.name = std::string(comment.substr(open + 1, close - open - 1));
            // The name is cut off before the other tags are looked for, so a comma or a "number:"
            // inside it cannot be taken for one of them. From number: 12, name: "Cash, till" only
            // the number part remains.
            comment = comment.substr(0, at);
        }
        const std::string number = tag_value(comment, "number");
        if (number == "none") {
            declaration.outside_books = true;
        } else if (!number.empty()) {
            int value = 0;
            for (char c : number) {
                // The limit stops a long run of digits before value can overflow an int. A
                // "number:" without a value arrives as a single space, which is not a digit, and
                // is refused too.
                if (!is_digit(c) || value > 100000) refuse("number: takes an account number 1-1000, not " + quoted(number));
                value = value * 10 + (c - '0');
            }
            if (value < 1 || value > 1000) refuse("number: takes an account number 1-1000, not " + quoted(number));
            declaration.number = value;
        }
        const std::string letter = tag_value(comment, "letter");
        if (!letter.empty()) {
            if (letter.size() != 1 || !is_type_letter(letter[0]))
                refuse("letter: takes one of the type letters ALCIEHSTG, not " + quoted(letter));
            declaration.type_letter = letter[0];
        }
        const std::string type = tag_value(comment, "type");
        if (!type.empty()) {
            declaration.hledger_type = books_type_of(type);
            if (!declaration.hledger_type)
                refuse("type: takes one of hledger's account types A L E R X C V, not " + quoted(type));
        }
    }

    void read_include(std::string_view rest) {
        const std::size_t comment = rest.find(';');
        const std::string pattern(trim(rest.substr(0, comment)));
        if (pattern.empty()) refuse("include without a file");
        if (pattern.front() == '/' || pattern.front() == '~')
            refuse("include takes a path below the journal's own folder, not " + quoted(pattern));
        // Goes through the parts between slashes, the last included, and refuses only a part that
        // is exactly "..", so a file named "..old" is allowed.
        for (std::size_t at = 0; at <= pattern.size();) {
            const std::size_t slash = std::min(pattern.find('/', at), pattern.size());
            if (pattern.substr(at, slash - at) == "..")
                refuse("include takes a path below the journal's own folder, not " + quoted(pattern));
            at = slash + 1;
        }
        if (pattern.find("**") != std::string::npos || pattern.find('{') != std::string::npos ||
            pattern.find('<') != std::string::npos)
            refuse("the include pattern " + quoted(pattern) + " is not read alike by ledger-cli and hledger: use *, ? and [...]");
        // The path is relative to the file that holds the include, not to the root journal.
        const std::string written = file().folder + pattern;
        std::vector<std::string> matches;
        if (pattern.find_first_of("*?[") == std::string::npos) {
            matches.push_back(written);
        } else {
            glob_t found{};
            // GLOB_ERR makes an unreadable folder an error, which leaves `matches` empty and is
            // refused below. glob sorts its matches, so the files are read in a repeatable order.
            const int result = ::glob(written.c_str(), GLOB_ERR, nullptr, &found);
            if (result == 0)
                for (std::size_t i = 0; i < found.gl_pathc; ++i) matches.emplace_back(found.gl_pathv[i]);
            ::globfree(&found);
            if (matches.empty()) refuse("include " + quoted(pattern) + " matches no file");
        }
        for (const std::string& match : matches) {
            // The resolved path is compared, so a symbolic link that leads out of the root
            // journal's folder is refused. The '/' after the prefix keeps "/books-old/x" from
            // passing as a file inside "/books".
            const std::optional<std::string> real = real_path(match);
            if (!real) refuse("include " + quoted(pattern) + ": " + match + ": no such file");
            if (root_folder_.empty() || !(real->size() > root_folder_.size() && real->starts_with(root_folder_) &&
                                          (*real)[root_folder_.size()] == '/'))
                refuse("include " + quoted(pattern) + ": " + match + " lies outside the journal's folder");
            finish_transaction();
            InputLines lines(match);
            // open_files_ holds only the files being read at this moment, so a file may be
            // included twice in a row; only one that includes itself, directly or through others,
            // is refused.
            if (open_files_.count(lines.identity()) != 0)
                refuse("include " + quoted(pattern) + ": " + match + " comes round again, a cycle of includes");
            // The whole file is read before the next match or the line after the include. `lines`
            // must outlive the call, as the callback refers to it.
            read_file(match, lines.identity(), [&lines](std::string_view& line) { return lines.next(line); });
        }
    }

    // The running balance of one account over the whole journal, with the place of a posting to it
    // for the message of a failed assertion.
    struct Balance {
        Cents cents = 0;
        std::string file;
        int line = 0;
    };
    // `posting` is an index into the open transaction's postings, and `line` is where the
    // assertion stands.
    struct Assertion {
        std::size_t posting;
        Cents cents;
        int line;
    };

    // Held by reference, so the sink must outlive the Reader.
    JournalSink& sink_;
    std::string root_folder_;
    std::string root_name_;
    std::vector<FileState> files_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> open_files_;
    bool in_transaction_ = false;
    bool in_directive_ = false;
    std::string directive_;
    bool skipping_periodic_ = false;
    Transaction transaction_;
    // Index of the one posting without an amount, if there is one.
    std::optional<std::size_t> elided_;
    Cents bracketed_sum_ = 0;
    std::vector<Assertion> assertions_;
    std::unordered_map<std::string, Balance> balances_;
    std::optional<Date> latest_date_;
    bool dates_went_back_ = false;
    // Without a value until an amount sets it; an empty string means that the journal's amounts
    // carry no symbol.
    std::optional<std::string> commodity_;
    std::optional<std::string> default_commodity_;
    char decimal_mark_ = '.';
    bool decimal_mark_declared_ = false;
    std::set<std::string> styled_;  // commodities whose format a directive gave, decimal mark and all
    std::optional<int> year_;
    std::vector<std::pair<std::string, std::string>> aliases_;
    // Outermost first; `end apply account` takes off the last.
    std::vector<std::string> apply_account_;
    std::size_t passed_over_[static_cast<std::size_t>(PassedOver::count)] = {};
};

}  // namespace

std::string tag_value(std::string_view comment, std::string_view key) {
    for (std::size_t at = comment.find(key); at != std::string_view::npos; at = comment.find(key, at + 1)) {
        // The key must start a word and have its ':' directly after it, so "date" is found neither
        // in "update:" nor in "date2:". A failed match goes on to the next place where the key
        // occurs.
        const bool starts_word = at == 0 || is_blank(comment[at - 1]) || comment[at - 1] == ',' || comment[at - 1] == ';';
        const std::size_t colon = at + key.size();
        if (!starts_word || colon >= comment.size() || comment[colon] != ':') continue;
        // The value runs to the next comma: in "number: 12, letter: X" the key "number" gives
        // "12".
        std::size_t end = comment.find(',', colon);
        if (end == std::string_view::npos) end = comment.size();
        const std::string_view value = trim(comment.substr(colon + 1, end - colon - 1));
        // A tag that is there without a value gives one space, which lets callers tell it from a
        // missing tag, for which the result is empty.
        return value.empty() ? std::string(1, ' ') : std::string(value);
    }
    return {};
}

Journal read_journal(std::string_view text, const std::string& file_name) {
    Journal journal;
    journal.file_name = file_name;
    Reader reader(journal, file_name);
    reader.set_root_name(file_name);
    std::size_t start = 0;
    // Text in memory has no file identity, so {0, 0} takes its place in open_files_.
    reader.read_file(file_name, {0, 0}, [&](std::string_view& line) {
        if (start >= text.size()) return false;
        std::size_t end = text.find('\n', start);
        // The last line may lack its line end. `start` then moves past the end of the text, and
        // the next call returns false; a text that does end in a line end gives no extra empty
        // line.
        if (end == std::string_view::npos) end = text.size();
        line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        return true;
    });
    reader.finish(journal.notes, journal.commodity);
    return journal;
}

void read_journal_file(const std::string& path, JournalSink& sink, std::vector<std::string>& notes,
                       std::string& commodity) {
    InputLines lines(path);
    // For "-" the root folder is the current one, and includes are looked up from there.
    Reader reader(sink, path == "-" ? std::string() : path);
    reader.set_root_name(path);
    // The sink receives transactions while the file is still being read, so by the time a Refusal
    // is thrown it may hold earlier ones. `notes` and `commodity` are filled only after the whole
    // journal has been read.
    reader.read_file(path, lines.identity(), [&lines](std::string_view& line) { return lines.next(line); });
    reader.finish(notes, commodity);
}

}  // namespace books
