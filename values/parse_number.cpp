#include "values/number_text.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace values {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr double exact_powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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

}  // namespace values
