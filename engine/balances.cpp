#include "engine/balances.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>


#include "platform/failure.h"
#include "values/number_text.h"
#include "values/type_letters.h"

namespace engine {
namespace {

constexpr int location_clear_scratch = 201;
constexpr int location_read_transaction = 202;
// Each side of a transaction has its own five steps: debit 211-215, credit 221-225.
constexpr int location_debit = 211;
constexpr int location_credit = 221;
constexpr int step_account_number = 0;
constexpr int step_read_account = 1;
constexpr int step_read_scratch = 2;
constexpr int step_balance_text = 3;
constexpr int step_write_scratch = 4;
constexpr int location_ytd_read_account = 231;
constexpr int location_ytd_read_scratch = 232;
constexpr int location_ytd_balance_text = 233;
constexpr int location_ytd_write_scratch = 234;

// The year-to-date pass blanks what reads back as less than a cent either way,
// the cent being taken in single precision as the old program held it.
constexpr double blank_limit = static_cast<double>(0.01f);

// A progress counter at (row, 38): format_number of the record being worked
// on. It is a picture, not a write per record: the count is kept here and
// drawn after every run of records, at the end and at a failure, so every
// frame shows a count the run has reached and the screen it stops on (the end,
// the error screen over it) is the one a write for every record would leave,
// the cursor behind the counter included.
class Counter {
public:
    explicit Counter(int row) : row_(row) {}
    void count() { ++value_; }
    std::int64_t value() const { return value_; }
    void set_back(std::int64_t value) { value_ = value; }
    void draw(ReportScreen& screen) {
        if (value_ == drawn_) return;  // nothing counted yet shows nothing
        drawn_ = value_;
        text_.clear();
        values::append_format_number(text_, static_cast<double>(value_));
        screen.move_cursor(row_, 38);
        screen.write_text(text_);
    }

private:
    int row_;
    std::int64_t value_ = 0;
    std::int64_t drawn_ = 0;
    std::string text_;
};

// The accounts counter of the year-to-date pass is drawn every this many accounts.
constexpr int accounts_per_draw = 64;

// Posts `amount` to the account named by a debit or credit field: a debit is
// added for "E" and "A", a credit for "I", "C" and "L", and each is subtracted
// for every other letter (the other four, a space, lower case). A field that
// reads as 0 (blank or zeros) is no side at all. Any other number is an account
// by its rounded record number and must lie within 1-1000; beyond that it
// would only grow the scratch file, so it is refused.
enum class Side { debit, credit };

bool adds(Side side, char type_letter) {
    return side == Side::debit ? values::debit_adds(type_letter) : values::credit_adds(type_letter);
}

}  // namespace

// ------------------------------------------------------------ whole cents
//
// The usual update stores a balance of whole cents and posts an amount of
// whole cents. The general path reads both texts into doubles, b and a (each
// the double nearest to its text), computes r = b + a or b - a in double and
// writes number_text of r. Let the texts be plain cents B and A (b nearest to
// B / 100, a nearest to A / 100) and C = B + A (or B - A), with |B|, |A| and
// |C| all at most L = 99,999,999 (999999.99). Then the general path always
// writes the text of C / 100 (the sign position, the digits, at most two
// decimals, no trailing zeros), so the fast path computes C in integers and
// writes those digits. Why, with u = 2^-53:
//  - |b - B/100| <= u |B|/100 and |a - A/100| <= u |A|/100, and the sum or
//    difference is rounded once more, so |r - C/100| <= u (|B| + |A| + |C|)
//    / 100 <= u * 3e6 < 3.4e-10.
//  - C = 0: then A = B (or A = -B), so a = b (or a = -b) and r is exactly 0,
//    written " 0".
//  - C != 0: |C| / 100 >= .01, so r has C's sign and m = |r| lies in
//    [.01 - 3.4e-10, 999999.99 + 3.4e-10]. number_text(r) then goes as
//    follows. Its whole-cents rule computes R = (m * 100 + .5) rounded down;
//    m * 100 is within 4e-8 of |C|, so R = |C|, and it writes the digits of
//    C if m is the double nearest to |C| / 100, else goes on. Its
//    exact-plain rule scales m by 10^d with d = 8 - (whole digits of m) >= 2
//    (m < 10^6); m * 10^d < 10^8 and lies within 3.4e-10 * 10^8 + u * 10^8
//    < .04 of the whole number |C| * 10^(d-2), so it rounds to that number,
//    whose quotient by 10^d is again the double nearest to |C| / 100: not m,
//    so this rule finds nothing. m >= 1e-3, so no exponent form is tried.
//    Its nearest-plain rule rounds m at the same d decimals, to that same
//    whole number, and writes it plainly: the digits of C, in at most nine
//    characters. Either way: the digits of C.
// A field of any other form (a third decimal, an exponent, "+", a value
// beyond L) or a result beyond L goes the general way.

namespace {

constexpr std::int64_t fast_cents_limit = 99'999'999;  // L above: 999999.99
bool in_fast_range(std::int64_t cents) { return cents >= -fast_cents_limit && cents <= fast_cents_limit; }

// Reads a field as whole cents: leading spaces, an optional "-", digits, at
// most one point with at most two decimals, then anything that cannot
// continue a number (a space, the end, a letter other than "E"). False when
// the text is not of that form (the general reader decides then). The value
// is that of parse_number; a text without digits is 0.
bool read_cents(const char* p, const char* const end, std::int64_t& cents) {
    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && *p == '-') {
        negative = true;
        ++p;
    }
    std::int64_t value = 0;
    unsigned digit;
    while (p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9) {
        value = value * 10 + digit;
        ++p;
    }
    int decimals = 0;
    if (p != end && *p == '.') {
        ++p;
        while (p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9) {
            if (++decimals > 2) return false;
            value = value * 10 + digit;
            ++p;
        }
    }
    if (p != end && (*p == 'E' || *p == 'e' || *p == '+')) return false;
    if (decimals == 0) value *= 100;
    if (decimals == 1) value *= 10;
    cents = negative ? -value : value;
    return true;
}

// The value of eight bytes of decimal digits, the most significant first in
// memory, each already less '0' (0-9 in every byte): pairs, then fours, then
// the eight, each step multiplying and adding neighbouring lanes at once.
inline std::uint64_t value_of_eight_digits(std::uint64_t digits) {
    digits = digits * 10 + (digits >> 8);  // each 16-bit lane: its two digits
    const std::uint64_t pairs = digits & 0x000000FF000000FFULL;
    const std::uint64_t next_pairs = (digits >> 16) & 0x000000FF000000FFULL;
    return (pairs * (100 + (1000000ULL << 32)) + next_pairs * (1 + (10000ULL << 32))) >> 32;
}

// In each byte of a word less '0' byte by byte (x ^ 0x30...): 0x80 where the
// byte was not a digit. A byte far above '9' may carry into the next and
// mark it too; that only sends a field to the careful reader.
constexpr std::uint64_t not_digits(std::uint64_t less_zero) {
    return (less_zero + 0x7676767676767676ULL) | less_zero;
}

// read_cents for an amount field as the ledger program writes it: right
// aligned with two decimals ("   -743.12", "       .50"): spaces, an optional
// "-", at most seven digits, the point in byte 7 and two digits. Read from the
// field's words at once; any other form is left to read_cents.
bool read_amount_cents(const char* field, std::int64_t& cents) {
    std::uint64_t head;  // bytes 0-7
    std::uint16_t tail;  // bytes 8-9
    std::memcpy(&head, field, 8);
    std::memcpy(&tail, field + 8, 2);
    const std::uint16_t tail_less_zero = tail ^ 0x3030U;
    const bool plain_cents = (head >> 56) == '.' &&
                             (((tail_less_zero + 0x7676U) | tail_less_zero) & 0x8080U) == 0;
    if (__builtin_expect(plain_cents, true)) {
        constexpr std::uint64_t bytes_0_to_6 = 0x00FFFFFFFFFFFFFFULL;
        const std::uint64_t others = not_digits((head ^ 0x3030303030303030ULL) & bytes_0_to_6) & 0x0080808080808080ULL;
        // The whole digits are bytes after the last one that is not a digit,
        // which must be a space or the "-", with only spaces before it.
        const int digits_from = others == 0 ? 0 : (63 - __builtin_clzll(others)) / 8 + 1;
        const std::uint64_t before = others == 0 ? 0 : (std::uint64_t{1} << (8 * (digits_from - 1))) - 1;
        const auto lead = static_cast<char>(others == 0 ? ' ' : head >> (8 * (digits_from - 1)));
        if (((head ^ 0x2020202020202020ULL) & before) == 0 && (lead == ' ' || lead == '-')) {
            // Bytes 0-6 with the bytes before the digits made '0', shifted one
            // byte up so that a '0' leads: eight digits, the value of the seven.
            const std::uint64_t digits_only = (~std::uint64_t{0} << (8 * digits_from)) & bytes_0_to_6;
            const std::uint64_t digits = ((head & digits_only) | (0x3030303030303030ULL & ~digits_only)) << 8 | '0';
            const auto whole = static_cast<std::int64_t>(value_of_eight_digits(digits - 0x3030303030303030ULL));
            const std::int64_t value = whole * 100 + (tail_less_zero & 0xFF) * 10 + (tail_less_zero >> 8);
            cents = lead == '-' ? -value : value;
            return true;
        }
    }
    return read_cents(field, field + 10, cents);
}

// The four characters '0'-'9' of every number below 10^4, the most
// significant first in memory: 40 KB, so a balance's digits are two loads.
constexpr auto four_digits = [] {
    std::array<std::uint32_t, 10000> table{};
    for (std::uint32_t i = 0; i < 10000; ++i)
        table[i] = ('0' + i / 1000) | ('0' + i / 100 % 10) << 8 | ('0' + i / 10 % 10) << 16 | ('0' + i % 10) << 24;
    return table;
}();

// The eight decimal digits of v < 10^8 as eight characters '0'-'9', the most
// significant first in memory.
static_assert(std::endian::native == std::endian::little, "the digits are laid out little-endian");
std::uint64_t eight_digits(std::uint32_t v) {
    return four_digits[v / 10000] | std::uint64_t{four_digits[v % 10000]} << 32;
}

// The ten bytes of a scratch record, held in two registers: bytes 0-7 and
// bytes 8-9, in memory order.
struct RecordBytes {
    std::uint64_t head;
    std::uint16_t tail;
    bool operator==(const RecordBytes&) const = default;
};
RecordBytes load_record(const char* p) {
    RecordBytes r;
    std::memcpy(&r.head, p, 8);
    std::memcpy(&r.tail, p + 8, 2);
    return r;
}
void store_record(char* p, const RecordBytes& r) {
    std::memcpy(p, &r.head, 8);
    std::memcpy(p + 8, &r.tail, 2);
}

// The text that number_text gives for C / 100 when |C| <= fast_cents_limit,
// filled out with spaces to the ten bytes of a scratch record: the sign
// position, the whole digits without leading zeros (none when it is 0 and
// cents follow), then a point and the cents without a trailing zero. Built in
// registers, with no byte stores that a wider load would have to wait for.
[[gnu::always_inline]] inline RecordBytes cents_record(std::int64_t c) {
    const auto magnitude = static_cast<std::uint32_t>(c < 0 ? -c : c);
    const std::uint64_t digits = eight_digits(magnitude);  // six whole digits, two of cents
    const std::uint64_t whole_values = (digits - 0x3030303030303030ULL) & 0x0000FFFFFFFFFFFFULL;
    // Leading zeros of the whole part: 6 for none, 5 when the value is 0 ("0").
    const int zeros = whole_values != 0 ? __builtin_ctzll(whole_values) / 8 : magnitude == 0 ? 5 : 6;
    const int at = 7 - zeros;  // where the fraction starts: after the sign and the whole digits
    const std::uint64_t whole = (digits >> (8 * zeros)) & ((std::uint64_t{1} << (8 * (at - 1))) - 1);
    // ".tc", ".t " or three spaces, then spaces.
    const std::uint64_t tenths = (digits >> 48) & 0xFF;
    const std::uint64_t hundredths = digits >> 56;
    const std::uint64_t fraction = (magnitude % 100 == 0 ? 0x202020
                                    : '.' | tenths << 8 | (hundredths != '0' ? hundredths : ' ') << 16) |
                                   0x2020202020000000ULL;
    const std::uint64_t head = (c < 0 ? '-' : ' ') | whole << 8 | fraction << (8 * at);
    // Bytes 8 and 9 are the fraction's bytes 8 - at and 9 - at; the latter is
    // beyond its eight bytes, so a space, when the fraction starts at byte 1.
    const std::uint64_t tail = fraction >> (8 * (8 - at)) | std::uint64_t{at == 1} << 13;
    return {head, static_cast<std::uint16_t>(tail)};
}

// The fast path's account, by account number. `bytes` are what the scratch
// record held when the fast path last read or stored it, and `cents` is the
// balance. In the mapped records the fast path stores the text of a balance
// only when something needs it (`pending` until then): the general path, the
// end of every run of records (where the counter is drawn), the end of the
// pass and any failure. Bytes read that differ from `bytes` were put there by
// someone else, and are read as they are, as they would be if each update
// stored its text at once. The scratch file at every failure, at every
// picture of the counter and at the end is therefore byte for byte the file
// that storing every update would leave. (Another writer that stores, within
// one run of records, the very bytes a held-back record still has goes
// unnoticed; the lock on the scratch file keeps other runs of the program
// out, and nothing else writes it.)
// Sixteen bytes, so the memos of all accounts stay in the nearest cache.
struct CentsMemo {
    std::uint64_t head;  // the bytes, as RecordBytes holds them
    std::uint16_t tail;
    bool known;
    bool pending;
    std::int32_t cents;  // within the fast range
    RecordBytes bytes() const { return {head, tail}; }
    void set_bytes(const RecordBytes& record) {
        head = record.head;
        tail = record.tail;
    }
};
static_assert(sizeof(CentsMemo) == 16);

// An account number field read as parse_number and record_number read it,
// when it is plain digits: the record number, 0 for no side, -1 when the
// general reader must decide.
std::int64_t plain_account(const char* p, const char* const end) {
    while (p != end && *p == ' ') ++p;
    std::int64_t value = 0;
    unsigned digit;
    while (p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9) {
        value = value * 10 + digit;
        ++p;
    }
    if (p != end && (*p == '.' || *p == 'E' || *p == 'e' || *p == '+' || *p == '-')) return -1;
    return value;
}

// plain_account of a five-byte account field, remembered by the field's
// bytes: a month's transactions spell a few hundred account numbers, so
// nearly every field is one load, one multiply and one compare. An entry is
// the five bytes with the account number above them (plain_account gives
// -1 to 99999), eight bytes, so the table stays in the nearer caches.
class AccountFields {
public:
    std::int64_t read(const char* field) {
        std::uint64_t word;
        std::memcpy(&word, field, 8);  // the five bytes and three that follow
        const std::uint64_t key = word & key_bits;
        std::uint64_t& entry = entries_[(key * 0x9E37'79B9'7F4A'7C15ULL) >> (64 - index_bits)];
        if ((entry & key_bits) != key)
            entry = key | static_cast<std::uint64_t>(plain_account(field, field + 5) + 1) << 40;
        return static_cast<std::int64_t>(entry >> 40) - 1;
    }

private:
    static constexpr int index_bits = 12;
    static constexpr std::uint64_t key_bits = 0xFF'FFFF'FFFFULL;
    // All zeros is five zero bytes, read as 0, as the table starts.
    std::vector<std::uint64_t> entries_ = std::vector<std::uint64_t>(std::size_t{1} << index_bits, std::uint64_t{1} << 40);
};

// Where the account records and the scratch records lie in their maps, taken
// once for a run of records: the stores into the scratch map would otherwise
// make every update fetch them again.
struct Maps {
    const char* accounts;
    std::int64_t account_records;
    char* scratch;
    std::int64_t scratch_records;
    // The sides that add, by account (bit 0 the debit, bit 1 the credit), as
    // the account records in the map stood at the start of the run; accounts
    // beyond `sides_known` are read at each update.
    const std::uint8_t* sides;
    std::int64_t sides_known;
};
// Takes where the maps lie now; the sides stay as they were taken.
void take_maps(Maps& maps, LedgerFiles& files) {
    maps.accounts = files.accounts.mapped(1);
    maps.account_records = files.accounts.mapped_records();
    maps.scratch = files.scratch.mapped_for_writing(1);
    maps.scratch_records = files.scratch.mapped_records();
}

// The type letters of a run of records: each account's is read from its
// record once for the run, as if whoever writes the account file wrote
// between two runs and never during one. When a page of the map is found cut
// away, they are read at each update, so that the update that meets the cut
// fails and those before it are stored, as ever.
using SidesThatAdd = std::array<std::uint8_t, account_range + 1>;
void take_sides(Maps& maps, SidesThatAdd& sides) {
    const std::int64_t known = std::min<std::int64_t>(maps.account_records, account_range);
    for (std::int64_t n = 1; n <= known; ++n) {
        const char letter = maps.accounts[(n - 1) * static_cast<std::int64_t>(account_record_length) + 25];
        sides[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>((values::debit_adds(letter) ? 1 : 0) |
                                                                        (values::credit_adds(letter) ? 2 : 0));
    }
    if (ledger_file_cut()) return;
    maps.sides = sides.data();
    maps.sides_known = known;
}

// The amount of a transaction: whether it is whole cents (and then how
// many), and its double as parse_number reads it, which only the general
// path needs.
struct Amount {
    double parsed;
    std::int64_t cents;
    bool whole_cents;
    double value() const { return whole_cents ? static_cast<double>(cents) / 100 : parsed; }
};

Amount read_amount(const char* field, bool fast) {
    Amount a{};
    a.whole_cents = fast && read_amount_cents(field, a.cents) && in_fast_range(a.cents);
    if (!a.whole_cents) a.parsed = values::parse_number(std::string_view(field, 10));
    return a;
}

}  // namespace

namespace {

// A mapped page was found cut away: the failure of the file that was cut.
[[noreturn, gnu::cold, gnu::noinline]] void fail_cut(const LedgerFiles& files) {
    check_ledger_files(files);
    platform::fail(platform::error::device_io_error, location_scratch_cut);
}

// One side of a transaction, as the rules above say: read the account's
// record, read its scratch record, compute, store the scratch record.
[[gnu::always_inline]] inline void post(LedgerFiles& files, Maps& maps, std::string_view account_field,
                                        const Amount& amount, Side side, int location, bool fast, CentsMemo* memo,
                                        AccountFields& account_fields) {
    std::int64_t n = fast ? account_fields.read(account_field.data()) : -1;
    if (n < 0) {
        const double account = values::parse_number(account_field);
        if (account == 0) return;
        n = record_number(account, location + step_account_number);
    } else if (n == 0) {
        return;
    }
    if (n > account_range) platform::fail(platform::error::bad_record_number, location + step_account_number);

    bool add;
    if (n <= maps.sides_known) {
        add = (maps.sides[n] & (side == Side::debit ? 1 : 2)) != 0;
    } else {
        char type_letter;
        if (n <= maps.account_records) {
            type_letter = maps.accounts[(n - 1) * static_cast<std::int64_t>(account_record_length) + 25];
        } else {
            char account_bytes[account_record_length];
            files.accounts.read(n, account_bytes, location + step_read_account);
            type_letter = account_bytes[25];
        }
        add = adds(side, type_letter);
    }

    char scratch_bytes[scratch_record_length];
    char* const mapped =
        n <= maps.scratch_records ? maps.scratch + (n - 1) * static_cast<std::int64_t>(scratch_record_length) : nullptr;
    if (mapped == nullptr) files.scratch.read(n, scratch_bytes, location + step_read_scratch);
    // The record is read once; what follows works on these bytes.
    const RecordBytes now = load_record(mapped != nullptr ? mapped : scratch_bytes);
    // A page that was cut away read as zeros: fail before anything is stored
    // from it. (A store into a page cut away is found here by the next
    // update, or at the end of the pass.)
    if (__builtin_expect(ledger_file_cut(), false)) fail_cut(files);

    CentsMemo& known = memo[n];
    // The file holds what the fast path last read or stored for this account.
    const bool ours = known.known && known.bytes() == now;
    RecordBytes out;
    bool done = false;
    if (amount.whole_cents) {
        std::int64_t balance_cents;
        bool read = ours;
        if (ours) {
            balance_cents = known.cents;
        } else {
            store_record(scratch_bytes, now);
            read = read_cents(scratch_bytes, scratch_bytes + scratch_record_length, balance_cents) &&
                   in_fast_range(balance_cents);
        }
        const std::int64_t c = add ? balance_cents + amount.cents : balance_cents - amount.cents;
        if (read && in_fast_range(c)) {
            if (mapped != nullptr) {
                // Its text is stored when something needs it.
                known.cents = static_cast<std::int32_t>(c);
                known.pending = true;
                if (!ours) {
                    known.set_bytes(now);
                    known.known = true;
                }
                return;
            }
            out = cents_record(c);
            known.set_bytes(out);
            known.known = true;
            known.pending = false;
            known.cents = static_cast<std::int32_t>(c);
            done = true;
        }
    }
    if (!done) {
        RecordBytes text_now = now;
        if (known.pending) {
            // What is pending is stored first, unless someone else's bytes
            // replaced it; either way the record then holds its own bytes.
            if (ours) {
                text_now = cents_record(known.cents);
                known.set_bytes(text_now);
                store_record(mapped, text_now);
            }
            known.pending = false;
        }
        store_record(scratch_bytes, text_now);
        double balance = values::parse_number(std::string_view(scratch_bytes, sizeof scratch_bytes));
        if (add)
            balance += amount.value();
        else
            balance -= amount.value();
        char text[scratch_record_length];
        const std::size_t length = values::number_text_into(text, balance, location + step_balance_text);
        std::fill(text + length, text + sizeof text, ' ');
        out = load_record(text);
    }
    if (mapped != nullptr) {
        store_record(mapped, out);
    } else {
        char text[scratch_record_length];
        store_record(text, out);
        files.scratch.write(n, std::string_view(text, sizeof text), location + step_write_scratch);
        take_maps(maps, files);  // a write beyond the map may map more
    }
}

// Stores the text of every balance the fast path holds back: the scratch
// file then holds what storing each update at once would have left.
void store_pending(LedgerFiles& files, std::vector<CentsMemo>& memo) {
    for (std::size_t n = 1; n < memo.size(); ++n) {
        CentsMemo& known = memo[n];
        if (!known.pending) continue;
        const RecordBytes text = cents_record(known.cents);
        known.set_bytes(text);
        known.pending = false;
        store_record(files.scratch.mapped_for_writing(static_cast<std::int64_t>(n)), text);
    }
}

// The year-to-date update of account n: its stored balance is added to its
// month figure, unless it has none of the nine type letters, and what reads
// back as less than a cent either way is blanked.
void year_to_date_update(LedgerFiles& files, int n) {
    char account_bytes[account_record_length];
    char scratch_bytes[scratch_record_length];
    files.accounts.read(n, account_bytes, location_ytd_read_account);
    files.scratch.read(n, scratch_bytes, location_ytd_read_scratch);
    // Accounts without one of the nine letters keep their month figure.
    if (!values::is_type_letter(account_bytes[25])) return;
    const double year_to_date = values::parse_number(std::string_view(account_bytes + 26, 10)) +
                                values::parse_number(std::string_view(scratch_bytes, sizeof scratch_bytes));
    std::string text = values::number_text(year_to_date, location_ytd_balance_text);
    const double stored = values::parse_number(text);
    if (stored > -blank_limit && stored < blank_limit) text.clear();
    text.resize(scratch_record_length, ' ');
    files.scratch.write(n, text, location_ytd_write_scratch);
}

// The transaction file is read in runs of whole records, in place or into a
// buffer with one system call per run: memory that does not grow with the file.
using detail::run_records;

}  // namespace

namespace detail {

void compute_balances(LedgerFiles& files, ReportMode mode, TotalsRegister& totals, ReportScreen& screen,
                      bool fast) {
    screen.centre_text(11, "Computing balances...");

    // All 1000 records with one write; the totals are set to 0 for the
    // records stored, as if each record were written and its total cleared
    // in turn.
    int error_number = 0;
    const std::int64_t cleared = files.scratch.write_blank_records(account_range, error_number);
    for (int n = 1; n <= cleared; ++n) totals.set_zero(n);
    if (error_number != 0) platform::fail(error_number, location_clear_scratch);

    screen.move_cursor(12, 30);
    screen.write_text("TRANS:");
    Counter transactions(12);
    const std::int64_t count = transaction_count(files);
    std::string buffer;
    std::vector<CentsMemo> memo(account_range + 1, CentsMemo{});
    AccountFields account_fields;
    SidesThatAdd sides{};
    // A run of records is read in place from a map of it, when the whole
    // scratch file is in its map: then the scratch file as the run found it
    // is kept, and a run found cut short, during or after its updates, is
    // undone and fails as a run read cut short fails, before any of its
    // updates. Otherwise it is read into the buffer.
    const bool in_place = files.scratch.mapped_records() >= account_range;
    std::string scratch_before;
    std::int64_t counted_before = 0;
    bool run_in_place = false;
    const auto undo_run = [&] {
        for (CentsMemo& known : memo) known.known = known.pending = false;
        std::memcpy(files.scratch.mapped_for_writing(1), scratch_before.data(), scratch_before.size());
        transactions.set_back(counted_before);
    };
    // A failure shows the counter at the record that failed before it goes on
    // to the error screen.
    try {
        for (std::int64_t first = 1; first <= count; first += run_records) {
            const std::int64_t records = std::min(run_records, count - first + 1);
            const char* run = in_place ? files.transactions.map_run(first, records) : nullptr;
            run_in_place = run != nullptr;
            if (run_in_place) {
                const char* scratch = files.scratch.mapped_for_writing(1);
                scratch_before.assign(scratch, scratch + account_range * scratch_record_length);
                counted_before = transactions.value();
            } else {
                buffer.resize(static_cast<std::size_t>(records) * transaction_record_length);
                files.transactions.read_run(first, records, buffer.data(), location_read_transaction);
                run = buffer.data();
            }
            Maps maps{};
            take_maps(maps, files);
            if (fast) take_sides(maps, sides);
            for (std::int64_t k = 0; k < records; ++k) {
                transactions.count();
                const char* const record = run + k * static_cast<std::int64_t>(transaction_record_length);
                // Records read in place are fetched ahead, across the pages
                // the processor does not fetch ahead over.
                __builtin_prefetch(record + 64 * transaction_record_length);
                if (record[0] == ' ') continue;  // an empty slot
                const std::string_view bytes(record, transaction_record_length);
                const Amount amount = read_amount(record + 18, fast);
                // The debit is stored before the credit reads, so a transaction
                // whose two sides name one account applies both changes in turn.
                post(files, maps, bytes.substr(8, 5), amount, Side::debit, location_debit, fast, memo.data(),
                     account_fields);
                post(files, maps, bytes.substr(13, 5), amount, Side::credit, location_credit, fast, memo.data(),
                     account_fields);
            }
            // Found cut after its updates: undone below.
            if (run_in_place && files.transactions.is_cut())
                platform::fail(platform::error::device_io_error, location_transactions_cut);
            // The file is whole again at every picture of the counter.
            store_pending(files, memo);
            transactions.draw(screen);
        }
    } catch (...) {
        const bool cut = run_in_place && files.transactions.is_cut();
        if (cut) undo_run();  // nothing is pending after it
        store_pending(files, memo);
        files.transactions.run_done();
        transactions.draw(screen);
        if (cut) platform::fail(platform::error::device_io_error, location_transactions_cut);
        throw;
    }
    files.transactions.run_done();
    check_ledger_files(files);

    if (mode != ReportMode::year_to_date) return;

    screen.move_cursor(13, 30);
    screen.write_text("ACCTS: ");
    Counter accounts(13);
    try {
        for (int n = 1; n <= account_range; ++n) {
            accounts.count();
            if (n % accounts_per_draw == 0) accounts.draw(screen);
            year_to_date_update(files, n);
        }
    } catch (...) {
        accounts.draw(screen);
        throw;
    }
    accounts.draw(screen);
    check_ledger_files(files);
}

}  // namespace detail

void compute_balances(LedgerFiles& files, ReportMode mode, TotalsRegister& totals, ReportScreen& screen) {
    detail::compute_balances(files, mode, totals, screen, true);
}

}  // namespace engine
