/*
 * Turns journal transactions into the account and transaction records of one month. A MonthBuilder
 * takes the transactions one at a time: those before the month are added into sums by account,
 * those in it go to a temporary file for their day, and later ones add no amount. Once all are in,
 * finish works in phases that build on each other: type letters from the chart, stored balances
 * from the sums, then the spooled days read back in order and split into records for a sink. The
 * running balances kept during the split are checked before the account records are made.
 */
#include "books/ledger_writer.h"

#include <algorithm>
#include <deque>
#include <cerrno>
#include <cstring>
#include <map>

#include "books/account_names.h"
#include "values/cp437.h"
#include "values/type_letters.h"

namespace books {
namespace {

using values::credit_adds;
using values::debit_adds;

// A journal posting's effect on the balance as its account's type letter signs it.
Cents signed_for(char letter, Cents journal_cents) { return debit_adds(letter) ? journal_cents : -journal_cents; }

// The description as the file holds it: code page 437 (see cp437_spelling),
// cut or filled out to 25.
std::string description_field(const std::string& utf8, int& replaced) {
    std::string out = cp437_spelling(utf8, replaced, 25);
    out.resize(25, ' ');
    return out;
}

// One account's part of a transaction while debits and credits are paired. The queue it stands in
// tells the side, so the cents carry no sign.
struct Side {
    int number;
    Cents cents;  // what is left to post, positive
};

// Right-aligned in five columns: 42 becomes three spaces and "42". The number may have five
// characters at most, as the subtraction is unsigned and would wrap.
std::string number_field(int number) {
    std::string text = std::to_string(number);
    return std::string(5 - text.size(), ' ') + text;
}

void add_to(Cents& balance, Cents cents, const std::string& file, int line) {
    if (__builtin_add_overflow(balance, cents, &balance)) throw Refusal(file, line, "amounts too large to add up");
}

// Lowest byte first: 300 in four bytes is 2C 01 00 00. take must be given the same width to get
// the value back.
void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t take(const char*& in, int bytes) {
    std::uint64_t value = 0;
    // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
    // higher bytes. The pointer moves on, so successive calls read successive fields.
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(*in++)) << (8 * i);
    return value;
}

}  // namespace

// The month runs from month_start_ up to but not including month_end_, the first day of the next
// month, so no month length is needed.
MonthBuilder::MonthBuilder(ImportPeriod period)
    : period_(period),
      month_start_(first_day(period.month)),
      month_end_(first_day(next_month(period.month))),
      year_start_(fiscal_year_start(period.month, period.year_start)) {}

MonthBuilder::~MonthBuilder() {
    // Closing a file from tmpfile also deletes it. Days without a transaction have no file.
    for (std::FILE* f : days_)
        if (f != nullptr) std::fclose(f);
}

void MonthBuilder::account(const AccountDeclaration& declaration) {
    // Kept for messages about balances, which come from many postings and have no line of their
    // own.
    if (first_file_.empty()) first_file_ = declaration.file;
    named_.add(declaration);
}

void MonthBuilder::transaction(const Transaction& t) {
    if (first_file_.empty()) first_file_ = t.file;
    // Comes before the date tests, so an account used only after the month is still registered.
    named_.add(t);
    if (t.date >= month_end_) return;
    if (t.date >= month_start_) return spool(t);
    // With a fiscal year from 1 January and March as the month, a posting of 15 December goes into
    // before_month alone and one of 10 February into both sums. An opening transaction counts in
    // the year whatever its date.
    const bool in_year = t.date >= year_start_ || t.opening;
    for (const Posting& p : t.postings) {
        // A posting that carries its account number is summed by that number; the others wait
        // under their name until the chart gives one.
        Sums& sums = p.account_number ? by_number_[*p.account_number] : by_name_[p.account];
        add_to(sums.before_month, p.cents, t.file, p.line);
        if (in_year) add_to(sums.in_year, p.cents, t.file, p.line);
    }
}

std::uint32_t MonthBuilder::name_id(const std::string& text) {
    // Ids count up from 0 and index names_, so a text may be appended only when its key was new.
    // Journal file names and account names share the one table.
    const auto [it, inserted] = name_ids_.try_emplace(text, static_cast<std::uint32_t>(names_.size()));
    if (inserted) names_.push_back(text);
    return it->second;
}

// A month's transaction on the disk: its length, then its fields.
void MonthBuilder::spool(const Transaction& t) {
    // One file a day puts the month in date order without a sort, while transactions of the same
    // day keep the order they came in. The file is made at the day's first transaction.
    std::FILE*& day = days_[t.date.day];
    if (day == nullptr) day = std::tmpfile();
    if (day == nullptr) throw Refusal(t.file, t.line, "no temporary file for the month's transactions: " + std::string(std::strerror(errno)));
    std::string out;
    put(out, name_id(t.file), 4);
    put(out, static_cast<std::uint32_t>(t.line), 4);
    put(out, t.description.size(), 4);
    out += t.description;
    put(out, t.postings.size(), 4);
    for (const Posting& p : t.postings) {
        // The id 0xFFFFFFFF marks a posting that has a number instead of a name. Each posting
        // takes 4 + 4 + 8 + 1 + 4 = 21 bytes, and unspool must read the same fields in the same
        // order and widths.
        put(out, p.account_number ? 0xFFFFFFFFu : name_id(p.account), 4);
        put(out, static_cast<std::uint32_t>(p.account_number.value_or(0)), 4);
        put(out, static_cast<std::uint64_t>(p.cents), 8);
        put(out, p.unbalanced ? 1 : 0, 1);
        put(out, static_cast<std::uint32_t>(p.line), 4);
    }
    // The length goes in front so that unspool can fetch the whole body in one read. A description
    // of 10 bytes with two postings makes a body of 16 + 10 + 42 = 68.
    std::string whole;
    put(whole, out.size(), 4);
    whole += out;
    if (std::fwrite(whole.data(), 1, whole.size(), day) != whole.size())
        throw Refusal(t.file, t.line, "the month's transactions cannot be kept on disk: " + std::string(std::strerror(errno)));
}

bool MonthBuilder::unspool(std::FILE* file, Spooled& t) const {
    char head[4];
    // No further length to read is the normal end of a day; a body shorter than its length is an
    // error.
    if (std::fread(head, 1, 4, file) != 4) return false;
    const char* in = head;
    std::string body(static_cast<std::size_t>(take(in, 4)), '\0');
    if (std::fread(body.data(), 1, body.size(), file) != body.size())
        throw Refusal(names_.empty() ? std::string("journal") : names_.front(), 0, "the month's transactions cannot be read back from disk");
    in = body.data();
    t.file = static_cast<std::uint32_t>(take(in, 4));
    t.line = static_cast<int>(take(in, 4));
    const std::size_t description = take(in, 4);
    t.description.assign(in, description);
    in += description;
    t.postings.resize(take(in, 4));
    for (SpooledPosting& p : t.postings) {
        p.name = static_cast<std::uint32_t>(take(in, 4));
        const int number = static_cast<int>(take(in, 4));
        // The caller reuses one Spooled for all transactions, so a number left from an earlier
        // posting must be cleared.
        p.number.reset();
        if (p.name == 0xFFFFFFFFu) p.number = number;
        p.cents = static_cast<Cents>(take(in, 8));
        p.unbalanced = take(in, 1) != 0;
        p.line = static_cast<int>(take(in, 4));
    }
    return true;
}

// Phase 1: the type letter of every number.
std::vector<char> MonthBuilder::type_letters(const Chart& chart) const {
    int last = 0;
    for (const ChartAccount& a : chart.accounts) last = std::max(last, a.number);
    // Indexed by account number, so element 0 belongs to no account, and numbers that the chart
    // leaves out keep a space.
    std::vector<char> letter(static_cast<std::size_t>(last) + 1, ' ');
    for (const ChartAccount& a : chart.accounts) letter[static_cast<std::size_t>(a.number)] = a.type_letter;
    return letter;
}

// Phase 2: the stored balances, from the sums before the month.
std::vector<Cents> MonthBuilder::opening_balances(const Chart& chart, const std::vector<char>& letter,
                                                  std::vector<std::string>& notes) const {
    std::vector<Cents> stored(letter.size(), 0);
    Cents unclosed = 0;  // what the balance-sheet letters' stored balances miss to sum to zero
    const auto take_sums = [&](int n, const Sums& sums) {
        const char l = letter[static_cast<std::size_t>(n)];
        // Balance-sheet accounts carry everything before the month; the others start again with
        // each fiscal year and take only the sums of the current one.
        const bool balance_sheet = values::is_balance_sheet_letter(l);
        const Cents journal_cents = balance_sheet ? sums.before_month : sums.in_year;
        // Adds rather than assigns, because a name and a bare number, or several names, can lead
        // to the same account.
        add_to(stored[static_cast<std::size_t>(n)], signed_for(l, journal_cents), first_file_, 0);
        if (is_balance_letter(l)) unclosed += journal_cents;
    };
    for (const auto& [account, sums] : by_name_) {
        if (chart.outside_books.count(account) != 0) continue;
        take_sums(chart.number_of.at(account), sums);
    }
    for (const auto& [number, sums] : by_number_) take_sums(number, sums);
    // Suppose earlier years hold income of -800.00, expenses of 500.00 and assets of 300.00. The
    // first two are left out of the stored balances, so unclosed is 300.00 and the note gives
    // -300.00, the sum of the income and expenses.
    if (unclosed != 0)
        notes.push_back("the stored balances do not balance: the income and expenses before " + iso_text(year_start_) +
                        " (" + plain_amount_text(-unclosed) +
                        " between them, debits positive, as the journal has them) were never closed into equity; "
                        "export will post " + plain_amount_text(-unclosed) + " to Equity:Opening Difference");
    return stored;
}

struct MonthBuilder::Posted {
    const Chart& chart;
    const std::vector<char>& letter;
    const RecordSink& records;
    std::vector<int> number_of_name;  // by the ids of names_: the account's number, 0 for none
    std::vector<Cents> running;  // the balances as a report run computes them, record by record
    std::map<int, int> odd_postings;  // postings to accounts of the letters H S T G, by number
};

// Phase 3: one transaction of the month as records.
void MonthBuilder::split(const Spooled& t, Posted& posted) const {
    const std::string& file = names_.at(t.file);
    const auto number_of = [&](const SpooledPosting& p) {
        if (p.number) return *p.number;
        // A table by id spares a search of the chart by name for each posting.
        const int n = posted.number_of_name.at(p.name);
        if (n == 0)
            throw Refusal(file, p.line, "the account '" + names_.at(p.name) +
                                            "' is declared number: none (no record in the books): only postings before the month may use it");
        return n;
    };
    const auto post = [&](int debit, int credit, Cents cents, int line) {
        // The text is made first, so an amount that cannot be written stops the import before a
        // balance changes or a record goes out.
        const std::optional<std::string> amount = ledger_field_text(cents);
        if (!amount) throw Refusal(file, line, "the amount " + plain_amount_text(cents) + " has no 10-character text to the cent");
        for (const bool debit_side : {true, false}) {
            const int n = debit_side ? debit : credit;
            // Account 0 stands for the empty side of a one-sided record, which has no balance to
            // follow.
            if (n == 0) continue;
            const char l = posted.letter[static_cast<std::size_t>(n)];
            // The type letter decides the sign on each side separately: 40.00 from an L account to
            // an A account raises both balances by 40.00.
            const bool adds = debit_side ? debit_adds(l) : credit_adds(l);
            Cents& b = posted.running[static_cast<std::size_t>(n)];
            add_to(b, adds ? cents : -cents, file, line);
            // Tested after every record, since a balance can pass out of range within the month
            // and be back in range at its end.
            if (!fits_balance_field(b))
                throw Refusal(file, line, "account " + std::to_string(n) + " reaches a balance of " + plain_amount_text(b) +
                                                ", which has no 10-character text to the cent");
        }
        engine::TransactionRecord r;
        r.date = t.record_date;
        r.debit_account = debit == 0 ? std::string(5, ' ') : number_field(debit);
        r.credit_account = credit == 0 ? std::string(5, ' ') : number_field(credit);
        r.amount = *amount;
        r.description = description_field(t.description, replaced_);
        posted.records(r);
    };
    std::deque<Side> debits, credits;
    // Every posting is looked up (and counted) here, the unbalanced ones too.
    for (const SpooledPosting& p : t.postings) {
        const int n = number_of(p);
        // Postings that carry their own number are left out of this count.
        if (!p.number && !is_balance_letter(posted.letter[static_cast<std::size_t>(n)])) ++posted.odd_postings[n];
        // A zero amount makes no record, and the unbalanced postings have a loop of their own
        // below.
        if (p.cents == 0 || p.unbalanced) continue;
        if (p.cents > 0) debits.push_back({n, p.cents});
        else credits.push_back({n, -p.cents});
    }
    // Pair debits with credits in order; each record takes what is left of the smaller.
    while (!debits.empty() && !credits.empty()) {
        // Debits of 70 and 30 against credits of 60 and 40 give records of 60, 10 and 30. At least
        // one queue loses its front each time, so the loop ends. The postings here must sum to
        // zero, because it stops as soon as either side runs out.
        const Cents cents = std::min(debits.front().cents, credits.front().cents);
        post(debits.front().number, credits.front().number, cents, t.line);
        if ((debits.front().cents -= cents) == 0) debits.pop_front();
        if ((credits.front().cents -= cents) == 0) credits.pop_front();
    }
    // Unbalanced virtual postings: one side each.
    for (const SpooledPosting& p : t.postings) {
        if (!p.unbalanced || p.cents == 0) continue;
        const int n = number_of(p);
        // The sign picks the side, and the amount is written positive either way.
        if (p.cents > 0) post(n, 0, p.cents, p.line);
        else post(0, n, -p.cents, p.line);
    }
}

// Phase 4: every stored balance, and every year-to-date figure, fits its field.
void MonthBuilder::check_balances(const Chart& chart, const std::vector<Cents>& stored, const Posted& posted) const {
    for (const ChartAccount& a : chart.accounts) {
        const std::size_t n = static_cast<std::size_t>(a.number);
        // The running balances start from zero at the month, so the year-to-date figure is the
        // stored balance plus the month's movement.
        Cents year = stored[n];
        add_to(year, posted.running[n], first_file_, 0);
        for (const Cents value : {stored[n], year})
            if (!fits_balance_field(value))
                throw Refusal(first_file_, 0, "account " + std::to_string(a.number) + " (" + a.account + ") has a balance of " +
                                                 plain_amount_text(value) + ", which has no 10-character text to the cent");
    }
}

std::vector<engine::AccountRecord> MonthBuilder::finish(const Chart& chart, const RecordSink& records,
                                                        std::vector<std::string>& notes) {
    const std::vector<char> letter = type_letters(chart);
    const std::vector<Cents> stored = opening_balances(chart, letter, notes);
    Posted posted{chart, letter, records, {}, std::vector<Cents>(letter.size(), 0), {}};
    // An account declared "number: none" has no number in the chart, so it stays 0 here.
    posted.number_of_name.assign(names_.size(), 0);
    // File names in names_ are normally not in the chart and keep 0 as well; split looks up only
    // the ids of accounts.
    for (std::size_t id = 0; id < names_.size(); ++id) {
        const auto it = chart.number_of.find(names_[id]);
        if (it != chart.number_of.end()) posted.number_of_name[id] = it->second;
    }
    Spooled t;
    for (int d = 1; d <= 31; ++d) {
        std::FILE* day = days_[d];
        if (day == nullptr) continue;
        // The stream was last written to, and C requires a repositioning before it is read.
        std::rewind(day);
        // The date is not in the spooled bytes: the day is known from the file, the year and month
        // from the period.
        t.date = Date{period_.month.year, period_.month.month, d};
        t.record_date = record_date_text(t.date);
        while (unspool(day, t)) split(t, posted);
    }
    if (!posted.odd_postings.empty()) {
        int count = 0;
        std::string accounts;
        // The map is ordered, so the note lists the accounts by number, while count adds up their
        // postings.
        for (const auto& [n, k] : posted.odd_postings) {
            count += k;
            if (!accounts.empty()) accounts += ", ";
            accounts += std::to_string(n) + " (" + chart.by_number(n)->account + ", " + letter[static_cast<std::size_t>(n)] + ")";
        }
        notes.push_back(std::to_string(count) + " postings of the month to accounts of the type letters H S T G, " + accounts +
                        ": a report subtracts both sides of them, so its figures for them are not the journal's");
    }
    check_balances(chart, stored, posted);
    // Starts with a record of spaces for every number up to the highest, so gaps in the chart
    // become free slots and account n stands at index n - 1. An empty chart gives no records.
    std::vector<engine::AccountRecord> accounts(letter.size() - 1,
                                                engine::AccountRecord{std::string(25, ' '), ' ', std::string(10, ' ')});
    for (const ChartAccount& a : chart.accounts) {
        const std::size_t n = static_cast<std::size_t>(a.number);
        engine::AccountRecord& r = accounts[n - 1];
        // The name may not be longer than the field, or the unsigned subtraction would wrap.
        r.account_name = a.name + std::string(account_name_width - a.name.size(), ' ');
        r.type_letter = a.type_letter;
        // Reading the optional without a test relies on check_balances having passed every stored
        // balance. Zero is written as spaces.
        r.stored_balance = stored[n] == 0 ? std::string(10, ' ') : *ledger_field_text(stored[n]);
    }
    return accounts;
}

MonthBooks make_month_books(const Journal& journal, const Chart& chart, ImportPeriod period) {
    // Takes a journal already in memory through the same builder, so both ways of importing split
    // and check alike.
    MonthBuilder builder(period);
    for (const Transaction& t : journal.transactions) builder.transaction(t);
    MonthBooks books;
    std::vector<std::string> notes;
    // The sink keeps the records in the order split makes them, which becomes their order in the
    // file. The notes stay local and are not handed to the caller.
    books.accounts = builder.finish(chart, [&](const engine::TransactionRecord& r) { books.transactions.push_back(r); }, notes);
    return books;
}

std::string account_file_bytes(const MonthBooks& books) {
    std::string out;
    out.reserve(books.accounts.size() * engine::account_record_length);
    // Records follow one another with no separator, so a record's place alone gives its account
    // number: at 36 bytes each, account 3 starts at byte 72.
    for (const engine::AccountRecord& r : books.accounts) out += engine::account_record_bytes(r);
    return out;
}

std::string transaction_file_bytes(const MonthBooks& books) {
    std::string out;
    out.reserve(books.transactions.size() * engine::transaction_record_length);
    for (const engine::TransactionRecord& r : books.transactions) out += engine::transaction_record_bytes(r);
    return out;
}

}  // namespace books
