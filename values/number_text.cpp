#include "values/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/failure.h"

namespace values {
namespace {

constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// Room for the magnitude in a 10-character number_text: all but the sign position.
constexpr int magnitude_width = static_cast<int>(number_text_width) - 1;

// A decimal value: the digits (no leading or trailing zeros; none for zero)
// times 10 to the power `exponent`.
struct Decimal {
    char digits[32];
    int count = 0;
    int exponent = 0;
};

Decimal from_integer(std::uint64_t value, int exponent) {
    Decimal d;
    d.exponent = exponent;
    while (value != 0 && value % 10 == 0) {
        value /= 10;
        ++d.exponent;
    }
    char reversed[24];
    int n = 0;
    while (value != 0) {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    for (int i = 0; i < n; ++i) d.digits[i] = reversed[n - 1 - i];
    d.count = n;
    if (n == 0) d.exponent = 0;
    return d;
}

// The shortest digits that read back as exactly m (m finite, > 0).
Decimal shortest(double m) {
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, m, std::chars_format::scientific);
    Decimal d;
    const char* p = text;
    for (; p != result.ptr && *p != 'e'; ++p)
        if (*p != '.') d.digits[d.count++] = *p;
    int e10 = 0;
    std::from_chars(p + 1 + (p[1] == '+'), result.ptr, e10);
    while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
    d.exponent = e10 - (d.count - 1);
    return d;
}

int plain_length(const Decimal& d) {
    if (d.count == 0) return 1;
    if (d.exponent >= 0) return d.count + d.exponent;
    const int decimals = -d.exponent;
    return d.count > decimals ? d.count + 1 : decimals + 1;
}

int digit_count(int v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

int exponent_length(const Decimal& d) {
    const int e10 = d.exponent + d.count - 1;
    return d.count + (d.count > 1 ? 1 : 0) + 1 + (e10 < 0 ? 1 : 0) + digit_count(e10 < 0 ? -e10 : e10);
}

char* write_plain(char* out, const Decimal& d) {
    if (d.count == 0) {
        *out++ = '0';
        return out;
    }
    if (d.exponent >= 0) {
        std::memcpy(out, d.digits, static_cast<std::size_t>(d.count));
        out += d.count;
        std::memset(out, '0', static_cast<std::size_t>(d.exponent));
        return out + d.exponent;
    }
    const int decimals = -d.exponent;
    if (d.count > decimals) {
        const int whole = d.count - decimals;
        std::memcpy(out, d.digits, static_cast<std::size_t>(whole));
        out += whole;
        *out++ = '.';
        std::memcpy(out, d.digits + whole, static_cast<std::size_t>(decimals));
        return out + decimals;
    }
    *out++ = '.';
    std::memset(out, '0', static_cast<std::size_t>(decimals - d.count));
    out += decimals - d.count;
    std::memcpy(out, d.digits, static_cast<std::size_t>(d.count));
    return out + d.count;
}

char* write_exponent(char* out, const Decimal& d) {
    const int e10 = d.exponent + d.count - 1;
    *out++ = d.digits[0];
    if (d.count > 1) {
        *out++ = '.';
        std::memcpy(out, d.digits + 1, static_cast<std::size_t>(d.count - 1));
        out += d.count - 1;
    }
    *out++ = 'E';
    if (e10 < 0) *out++ = '-';
    return std::to_chars(out, out + 8, e10 < 0 ? -e10 : e10).ptr;
}

// Writes the decimal in the shorter form that fits `width`, plain on a tie;
// null when neither fits.
char* write_fitting(char* out, const Decimal& d, int width) {
    if (plain_length(d) <= width) return write_plain(out, d);
    if (d.count > 0 && exponent_length(d) <= width) return write_exponent(out, d);
    return nullptr;
}

// The decimals that a plain text of m of at most `width` characters has room
// for after m's whole digits (at most 9 of them counted) and the point; below
// 0 when there is not room for the point.
int room_for_decimals(double m, int width) {
    int whole_digits = 0;
    while (whole_digits < 9 && m >= powers_of_ten[whole_digits]) ++whole_digits;
    return width - 1 - whole_digits;
}

// The digits of m when a plain text of at most `magnitude_width` characters
// reads back as exactly m. Such a text has at most 8 decimals (m below 1) or
// 8 - k of them (k whole digits), and two texts with that many decimals are
// farther apart than two neighbouring doubles, so rounding m at that many
// decimals finds the one text if there is one.
bool fits_plain_exactly(double m, Decimal& d) {
    if (!(m < 1e9)) return false;
    const int decimals = std::max(0, room_for_decimals(m, magnitude_width));
    const double scale = powers_of_ten[decimals];
    const auto r = static_cast<std::uint64_t>(m * scale + 0.5);
    if (static_cast<double>(r) / scale != m) return false;
    d = from_integer(r, -decimals);
    return plain_length(d) <= magnitude_width;
}

// m rounded to the most decimals that a plain text of at most `width`
// characters has room for, when that is at least to the cent: m below
// 10^(width - 3). The value nearest to m of all such texts, so digits below
// the cent that fit are kept (a sum of amounts of a tenth of a cent stays
// those tenths) instead of being rounded away at every store.
bool nearest_plain(double m, int width, Decimal& d) {
    const int decimals = room_for_decimals(m, width);
    if (decimals < 2) return false;
    d = from_integer(static_cast<std::uint64_t>(std::round(m * powers_of_ten[decimals])), -decimals);
    return plain_length(d) <= width;
}

// Writes v's digits ending just before `end`; the start.
char* digits_before(char* end, std::uint64_t v) {
    do {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return end;
}

// The common case, first: m is exactly a whole number of cents below a
// million, so its text is its digits with at most two decimals.
char* write_cents(char* out, double m, int width) {
    if (!(m < 1e6)) return nullptr;
    const auto r = static_cast<std::uint64_t>(m * 100 + 0.5);
    if (static_cast<double>(r) / 100 != m) return nullptr;
    char text[24];
    char* const end = text + sizeof text;
    char* start;
    const std::uint64_t whole = r / 100;
    const std::uint64_t cents = r % 100;
    if (cents == 0) {
        start = digits_before(end, whole);
    } else {
        char* p = end;
        if (cents % 10 == 0) {
            *--p = static_cast<char>('0' + cents / 10);
        } else {
            *--p = static_cast<char>('0' + cents % 10);
            *--p = static_cast<char>('0' + cents / 10);
        }
        *--p = '.';
        start = whole == 0 ? p : digits_before(p, whole);
    }
    const auto length = static_cast<int>(end - start);
    if (length > width) return nullptr;
    for (int i = 0; i < length; ++i) out[i] = start[i];
    return out + length;
}

// Magnitude text of m >= 0 into out; the end, or null when nothing of at most
// `width` characters holds it to the cent.
char* write_magnitude(char* out, double m, int width) {
    Decimal d;
    if (m == 0) return write_plain(out, d);
    if (char* end = write_cents(out, m, width)) return end;
    if (fits_plain_exactly(m, d) && plain_length(d) <= width) return write_plain(out, d);
    // Only very small and very large values can be shorter in exponent form.
    if (m < 1e-3 || m >= 1e9) {
        if (char* end = write_fitting(out, shortest(m), width)) return end;
    }
    if (nearest_plain(m, width, d)) return write_plain(out, d);
    if (m < 9e16) {
        const double cents = std::round(m * 100);
        if (char* end = write_fitting(out, from_integer(static_cast<std::uint64_t>(cents), -2), width)) return end;
    }
    return nullptr;
}

}  // namespace

std::size_t number_text_into(char* out, double x, int location) {
    char text[number_text_width + 8] = {};
    if (!std::isfinite(x)) platform::fail(platform::error::overflow, location);
    char* end = write_magnitude(text + 1, std::fabs(x), magnitude_width);
    if (end == nullptr && x > 0) {
        // A positive value that needs all ten characters (1234567.89,
        // 1000000.01, ten-digit whole numbers) gives up its sign position:
        // parse_number reads it the same without the space.
        end = write_magnitude(text, x, static_cast<int>(number_text_width));
        if (end == nullptr) platform::fail(platform::error::overflow, location);
    } else {
        if (end == nullptr) platform::fail(platform::error::overflow, location);
        // A value that is zero to the cent carries no sign.
        text[0] = (x < 0 && !(end == text + 2 && text[1] == '0')) ? '-' : ' ';
    }
    // Copying the whole width is cheaper than copying just the text; the
    // caller owns the bytes past the text.
    std::memcpy(out, text, number_text_width);
    return static_cast<std::size_t>(end - text);
}

std::string number_text(double x, int location) {
    char text[number_text_width];
    return std::string(text, number_text_into(text, x, location));
}

void append_format_number(std::string& out, double x) {
    out.push_back(x < 0 ? '-' : ' ');
    const double m = std::fabs(x);
    if (std::isnan(x)) {
        out.back() = ' ';
        out += "NAN ";
        return;
    }
    if (std::isinf(x)) {
        out += "INF ";
        return;
    }
    char text[400];
    char* end;
    if (m < 1e19 && m == std::floor(m)) {
        end = std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(m)).ptr;
    } else {
        Decimal d;
        if (!fits_plain_exactly(m, d)) d = shortest(m);
        // Whole values stay digits however long; fractions take the shorter form.
        end = (d.exponent >= 0 || plain_length(d) <= 24) ? write_plain(text, d) : write_exponent(text, d);
    }
    out.append(text, end);
    out.push_back(' ');
}

std::string format_number(double x) {
    std::string out;
    append_format_number(out, x);
    return out;
}

}  // namespace values
