#include "engine/ledger_files.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/failure.h"

namespace engine {
namespace {

constexpr int location_open_accounts = 101;
constexpr int location_open_transactions = 102;
constexpr int location_open_scratch = 103;
constexpr int location_count_transactions = 104;
constexpr int location_read_account = 111;
constexpr int location_read_transaction = 112;
constexpr int location_read_scratch = 113;
constexpr int location_write_scratch = 114;
constexpr int location_scratch_text = 115;
constexpr int location_delete_name = 120;
constexpr int location_delete_scratch = 121;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

// -------------------------------------------------------------------- files

void open_ledger_files(LedgerFiles& files, const LedgerName& name) {
    files.transaction_count = 0;
    files.accounts.open(platform::resolve_name(name + ".ACC", location_open_accounts), account_record_length,
                        LedgerFile::Kind::mapped_book, location_open_accounts);
    files.transactions.open(platform::resolve_name(name + ".TRN", location_open_transactions),
                            transaction_record_length, LedgerFile::Kind::streamed_book, location_open_transactions);
    files.scratch.open(platform::resolve_name(scratch_file_name, location_open_scratch), scratch_record_length,
                       LedgerFile::Kind::scratch, location_open_scratch, {&files.accounts, &files.transactions});
    try {
        files.transaction_count = files.transactions.whole_records();
    } catch (const platform::Failure& failure) {
        platform::fail(failure.error_number, location_count_transactions);
    }
}

void close_ledger_files(LedgerFiles& files) noexcept {
    files.accounts.close();
    files.transactions.close();
    files.scratch.close();
    files.transaction_count = 0;
}

void check_ledger_files(const LedgerFiles& files) {
    files.accounts.check_length();
    files.transactions.check_length();
    files.scratch.check_length();
}

std::int64_t record_number(double account, int location) {
    // Not a number fails every comparison, so it fails here too.
    if (!(account >= 0.5 && account < 2147483647.5)) platform::fail(platform::error::bad_record_number, location);
    // A half away from zero: the whole part, and one more from .5 up. The
    // fraction is exact for every value in this range.
    auto rounded = static_cast<std::int64_t>(account);
    if (account - static_cast<double>(rounded) >= 0.5) ++rounded;
    return rounded;
}

AccountRecord read_account(const LedgerFiles& files, std::int64_t n) {
    char bytes[account_record_length];
    files.accounts.read(n, bytes, location_read_account);
    return parse_account_record(std::string_view(bytes, sizeof bytes));
}

TransactionRecord read_transaction(const LedgerFiles& files, std::int64_t i) {
    char bytes[transaction_record_length];
    files.transactions.read(i, bytes, location_read_transaction);
    return parse_transaction_record(std::string_view(bytes, sizeof bytes));
}

std::string read_scratch(const LedgerFiles& files, std::int64_t n) {
    // The scratch file holds no record for an account above 1000.
    if (n > account_range) return std::string(scratch_record_length, ' ');
    return files.scratch.read(n, location_read_scratch);
}

void write_scratch(LedgerFiles& files, std::int64_t n, std::string_view text) {
    if (text.size() > scratch_record_length) platform::fail(platform::error::overflow, location_scratch_text);
    char bytes[scratch_record_length];
    text.copy(bytes, text.size());
    std::fill(bytes + text.size(), bytes + scratch_record_length, ' ');
    files.scratch.write(n, std::string_view(bytes, sizeof bytes), location_write_scratch);
}

void delete_scratch_file() {
    platform::delete_file(platform::resolve_name(scratch_file_name, location_delete_name), location_delete_scratch);
}

// ------------------------------------------------------------------ numbers

namespace {

// The general reader: any number of digits, an exponent, values beyond the
// range of a double. `p` is just past the sign.
[[gnu::noinline]] double parse_general(const char* p, const char* const end, bool negative) {
    const char* const number = p;
    int whole_significant = 0;  // significant digits before the point
    int leading_zeros = 0;      // zeros after the point before the first significant digit
    bool any_digit = false;
    bool seen_point = false;
    bool seen_significant = false;
    for (; p != end; ++p) {
        if (is_digit(*p)) {
            any_digit = true;
            if (!seen_significant && *p == '0') {
                if (seen_point) ++leading_zeros;
                continue;
            }
            seen_significant = true;
            if (!seen_point) ++whole_significant;
        } else if (*p == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    if (!any_digit) return 0;
    const char* const mantissa_end = p;

    // An exponent counts only when digits follow the "E" and its sign.
    bool has_exponent = false;
    int exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        const char* q = p + 1;
        bool exponent_negative = false;
        if (q != end && (*q == '+' || *q == '-')) exponent_negative = *q++ == '-';
        if (q != end && is_digit(*q)) {
            for (; q != end && is_digit(*q); ++q)
                if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
            if (exponent_negative) exponent = -exponent;
            has_exponent = true;
        }
    }

    std::string clean;
    if (negative) clean.push_back('-');
    clean.push_back('0');  // so that ".5" and "-.5" need nothing special
    clean.append(number, mantissa_end);
    if (has_exponent) clean.append("e").append(std::to_string(exponent));
    double value = 0;
    const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const int magnitude = exponent + (whole_significant > 0 ? whole_significant : -leading_zeros);
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
    }
    return value;
}

}  // namespace

double parse_number(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    // Fast path, which every field of the ledger files takes: at most 19
    // digits and no exponent. The exact mantissa divided by an exact power of
    // ten is rounded once, so the result is the double nearest to the text.
    const char* const number = p;
    std::uint64_t mantissa = 0;
    unsigned digit;
    while (p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9) {
        mantissa = mantissa * 10 + digit;
        ++p;
    }
    const char* const whole_end = p;
    int decimals = 0;
    if (p != end && *p == '.') {
        ++p;
        const char* const fraction = p;
        while (p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9) {
            mantissa = mantissa * 10 + digit;
            ++p;
        }
        decimals = static_cast<int>(p - fraction);
    }
    const auto digits = static_cast<int>(whole_end - number) + decimals;
    const bool exponent_follows = p != end && (*p == 'E' || *p == 'e');
    if (digits <= 19 && !exponent_follows && mantissa <= (std::uint64_t{1} << 53) && decimals <= 22) {
        if (digits == 0) return 0;
        const double value = static_cast<double>(mantissa) / exact_powers[decimals];
        return negative ? -value : value;
    }
    return parse_general(number, end, negative);
}

}  // namespace engine
