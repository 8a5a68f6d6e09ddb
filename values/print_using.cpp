#include "values/print_using.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/failure.h"

namespace values {

namespace {

// A format that cannot format a number (a string field first, no field at all,
// too many digit positions), or a value that is no number.
constexpr int location_format_using = 557;

// The most digit positions a field may have: its #, its commas, 2 for ** and 1
// for $$, before and after the point. As in BASIC, the point, a sign and the
// dollar sign of **$ take characters of the field but are not counted.
constexpr int max_field_positions = 24;

// Every rounding below works on the value's decimal digits, never on its binary
// value: the shortest digits that read back as the value (2.675, not
// 2.67499999999999982236431605997495353221893310546875), cut to the 16
// significant digits of BASIC's double precision.
constexpr int value_digits = 16;

struct Field {
    std::size_t length = 0;     // characters of the format it takes
    int before = 0;             // digit positions before the point: #, commas, 2 for ** and 1 for $$
    int decimals = 0;           // # after the point
    bool point = false;
    bool comma = false;
    bool asterisks = false;
    bool dollar = false;
    bool leading_plus = false;
    bool trailing_plus = false;
    bool trailing_minus = false;
    int exponent_digits = 0;    // 2 for ^^^^, 3 for ^^^^^, 0 for none
};

// The value's 16 significant digits: value = d.ddd...d x 10^exponent.
struct Digits {
    std::string digits;  // exactly value_digits characters, the first not 0
    int exponent = 0;
};

// Adds one to a string of decimal digits; true when it grew a digit (999 -> 1000).
bool increment(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

Digits significant_digits(double magnitude) {
    char text[40];
    auto result = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
    std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
    Digits d;
    std::size_t e = written.find('e');
    for (char c : written.substr(0, e))
        if (c != '.') d.digits += c;
    d.exponent = std::atoi(std::string(written.substr(e + 1)).c_str());
    if (d.digits.size() > value_digits) {
        bool up = d.digits[value_digits] >= '5';
        d.digits.resize(value_digits);
        if (up && increment(d.digits)) {
            d.digits.pop_back();
            ++d.exponent;
        }
    }
    d.digits.resize(value_digits, '0');
    return d;
}

// The magnitude rounded half away from zero to a whole number of units of
// 10^-decimals, as the digits of that count ("0" for none).
std::string round_to_units(const Digits& d, int decimals) {
    int kept = d.exponent + 1 + decimals;  // significant digits at or above the last place
    if (kept < 0) return "0";
    if (kept == 0) return d.digits[0] >= '5' ? "1" : "0";
    std::string units;
    if (kept >= value_digits) {
        units = d.digits + std::string(static_cast<std::size_t>(kept - value_digits), '0');
    } else {
        units = d.digits.substr(0, static_cast<std::size_t>(kept));
        if (d.digits[static_cast<std::size_t>(kept)] >= '5') increment(units);
    }
    return units;
}

// Digits grouped in threes from the right by commas.
std::string with_commas(const std::string& digits) {
    std::string grouped;
    std::size_t first = digits.size() % 3;
    if (first == 0) first = 3;
    grouped.append(digits, 0, first);
    for (std::size_t i = first; i < digits.size(); i += 3) grouped.append(",").append(digits, i, 3);
    return grouped;
}

// The magnitude in the field's fixed-point form, without sign or fill. A value
// below one shows no 0 before its point; the caller adds one where there is
// room. A value that is not zero but rounds to zero always shows its 0, even
// when the field then overflows (-0.4 in #. is %-0., 0.004 in **$##.## is
// ***$0.00), as BASIC has it: only zero itself may lose it.
std::string fixed_text(double magnitude, const Field& f) {
    std::string whole;
    std::string fraction(static_cast<std::size_t>(f.decimals), '0');
    if (magnitude != 0) {
        std::string units = round_to_units(significant_digits(magnitude), f.decimals);
        auto decimals = static_cast<std::size_t>(f.decimals);
        if (units.size() > decimals) {
            whole = units.substr(0, units.size() - decimals);
            fraction = units.substr(units.size() - decimals);
        } else {
            fraction.assign(decimals - units.size(), '0');
            fraction.append(units);
        }
        if (units == "0") whole = "0";
    }
    if (whole.empty() && !f.point) whole.push_back('0');
    if (f.comma) whole = with_commas(whole);
    if (f.point) {
        whole.push_back('.');
        whole.append(fraction);
    }
    return whole;
}

std::string exponent_text(int exponent, int digits) {
    std::string number = std::to_string(std::abs(exponent));
    if (number.size() < static_cast<std::size_t>(digits))
        number.insert(0, static_cast<std::size_t>(digits) - number.size(), '0');
    std::string text = exponent < 0 ? "D-" : "D+";
    return text.append(number);
}

// The magnitude in exponent form with `before` digits before the point. The
// exponent letter is D, the letter of a double-precision number.
std::string exponent_form(double magnitude, const Field& f, int before) {
    if (magnitude == 0) {
        std::string zero = f.point ? "." : "0";
        zero.append(static_cast<std::size_t>(f.point ? f.decimals : 0), '0');
        return zero.append(exponent_text(0, f.exponent_digits));
    }
    Digits d = significant_digits(magnitude);
    int wanted = std::min(value_digits, before + f.decimals);
    auto kept = static_cast<std::size_t>(std::max(wanted, 1));
    std::string shown = d.digits.substr(0, kept);
    if (kept < d.digits.size() && d.digits[kept] >= '5' && increment(shown)) {
        shown.pop_back();
        ++d.exponent;
    }
    auto width = static_cast<std::size_t>(before + f.decimals);
    if (shown.size() < width) shown.append(width - shown.size(), '0');
    auto split = std::min(static_cast<std::size_t>(before), shown.size());
    std::string text = shown.substr(0, split);
    if (f.comma) text = with_commas(text);
    if (shown.size() > split)
        text.append(".").append(shown, split);
    else if (f.point)
        text += ".";
    return text.append(exponent_text(d.exponent - before + 1, f.exponent_digits));
}

// A value of 10^16 or more has no fixed-point form: BASIC writes it as PRINT
// would (a space or its minus, then the shortest of its 16 digits in exponent
// form) after a %, whatever the field asks for.
constexpr double largest_fixed = 1e16;

std::string free_form(double value) {
    Digits d = significant_digits(std::fabs(value));
    std::string digits = d.digits.substr(0, d.digits.find_last_not_of('0') + 1);
    std::string text = value < 0 ? "%-" : "% ";
    text.push_back(digits[0]);
    if (digits.size() > 1) {
        text.push_back('.');
        text.append(digits, 1);
    }
    return text.append(exponent_text(d.exponent, 2));
}

std::string fill_field(double value, const Field& f) {
    if (f.before + f.decimals > max_field_positions)
        platform::fail(platform::error::illegal_function_call, location_format_using);
    if (f.exponent_digits == 0 && std::fabs(value) >= largest_fixed) return free_form(value);
    bool negative = value < 0;
    int before = f.before;
    std::string text;
    std::string after;
    if (f.leading_plus) {
        text.push_back(negative ? '-' : '+');
    } else if (f.trailing_plus) {
        after.push_back(negative ? '-' : '+');
    } else if (f.trailing_minus) {
        after.push_back(negative ? '-' : ' ');
    } else {
        if (negative) text.push_back('-');
        // Without a sign position of its own, the sign takes a digit position
        // (a dollar sign's position serves for it in exponent form).
        if (!f.dollar && before > 0) --before;
    }
    if (f.dollar) text.push_back('$');
    double magnitude = std::fabs(value);
    text += f.exponent_digits > 0 ? exponent_form(magnitude, f, before) : fixed_text(magnitude, f);
    text += after;
    if (text.size() < f.length) {
        std::size_t point = text.find_first_not_of("+-");
        if (point < text.size() && text[point] == '.') text.insert(point, 1, '0');
    }
    if (text.size() > f.length) return text.insert(0, 1, '%');
    return text.insert(0, f.length - text.size(), f.asterisks ? '*' : ' ');
}

// The numeric field starting at i, where i is # . $$ or ** (the caller has
// checked the pair); plus_before tells whether a + came just before it.
Field numeric_field_at(std::string_view format, std::size_t i, bool plus_before) {
    Field f;
    f.leading_plus = plus_before;
    std::size_t j = i;
    auto at = [&](std::size_t k) { return k < format.size() ? format[k] : '\0'; };
    if (at(j) == '$') {
        f.dollar = true;
        f.before = 1;
        j += 2;
    } else if (at(j) == '*') {
        f.asterisks = true;
        f.before = 2;
        j += 2;
        if (at(j) == '$') {
            f.dollar = true;
            ++j;
        }
    }
    // Digit positions and commas up to the point; after it only #.
    while (at(j) == '#' || at(j) == ',') {
        if (at(j) == ',') f.comma = true;
        ++f.before;
        ++j;
    }
    if (at(j) == '.' && (at(j + 1) == '#' || j > i)) {
        f.point = true;
        ++j;
        while (at(j) == '#') {
            ++f.decimals;
            ++j;
        }
    }
    if (format.substr(j, 4) == "^^^^") {
        f.exponent_digits = format.substr(j, 5) == "^^^^^" ? 3 : 2;
        j += static_cast<std::size_t>(f.exponent_digits + 2);
    }
    if (!f.leading_plus && (at(j) == '-' || at(j) == '+')) {
        (at(j) == '-' ? f.trailing_minus : f.trailing_plus) = true;
        ++j;
    }
    f.length = j - i + (plus_before ? 1 : 0);
    return f;
}

// Scans literal text from `i`, appending it to out, up to the next numeric
// field. Returns where that field starts (its leading + included), or npos at
// the end of the format. A + is held back until the next character shows
// whether it leads a field; _ makes the next character literal. The characters
// that BASIC takes for string fields (! & and \ \) are plain text here: a
// report format holds one number, and "Cash & bank ###.##" means what it says.
std::size_t scan_literal(std::string_view format, std::size_t i, std::string& out, bool& plus_before) {
    plus_before = false;
    auto release_plus = [&] {
        if (plus_before) out += '+';
        plus_before = false;
    };
    const std::size_t n = format.size();
    while (i < n) {
        char c = format[i];
        bool last = i + 1 == n;
        bool numeric = c == '#' ||
                       (!last && c == '.' && format[i + 1] == '#') ||
                       (!last && (c == '$' || c == '*') && format[i + 1] == c);
        if (numeric) return i;
        if (!last && c == '+') {
            release_plus();
            plus_before = true;
            ++i;
            continue;
        }
        release_plus();
        if (!last && c == '_') {
            out += format[i + 1];
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    release_plus();
    return std::string_view::npos;
}

}  // namespace

std::string format_using(std::string_view format, double value) {
    if (!std::isfinite(value)) platform::fail(platform::error::overflow, location_format_using);
    std::string out;
    bool plus_before = false;
    std::size_t start = scan_literal(format, 0, out, plus_before);
    // A format without a numeric field cannot show a number.
    if (start == std::string_view::npos)
        platform::fail(platform::error::illegal_function_call, location_format_using);
    Field field = numeric_field_at(format, start, plus_before);
    out += fill_field(value, field);
    // The text after the field, up to the next field, which has no value left.
    scan_literal(format, start + field.length - (plus_before ? 1 : 0), out, plus_before);
    return out;
}

}  // namespace values
