/*
 * Reads written amounts into whole cents and turns cents into the text of a journal or a ledger
 * field. parse_amount eats its input from the left: sign, symbol, sign, digits, fraction, symbol;
 * anything left over refuses the amount. It reports a refusal as a value, with the reason, and
 * does not throw for it. In the other direction plain_amount_text prints cents exactly, and
 * ledger_field_text uses it once fits_balance_field has shown that the value survives number_text
 * and back. whole_cents makes the step from a double to cents and so decides that test.
 */
#include "books/amounts.h"

#include <cmath>
#include <cstdio>

#include "platform/failure.h"
#include "values/number_text.h"

namespace books {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A commodity symbol's characters: "$", ASCII letters and any byte of a UTF-8
// sequence (the euro, the pound and their kind).
bool is_symbol_char(char c) {
    // Where char is signed, a UTF-8 byte is negative and would fail the comparison with 0x80.
    const auto u = static_cast<unsigned char>(c);
    return c == '$' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || u >= 0x80;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Moves `text` past the symbol it returns; with no symbol at the front it returns an empty view
// and leaves `text` as it was.
std::string_view take_symbol(std::string_view& text) {
    std::size_t n = 0;
    while (n < text.size() && is_symbol_char(text[n])) ++n;
    const std::string_view symbol = text.substr(0, n);
    text.remove_prefix(n);
    return symbol;
}

AmountReading refused(std::string problem) { return {std::nullopt, std::move(problem)}; }

constexpr Cents largest_cents = 100'000'000'000'000'000;  // far beyond any 10-character field

}  // namespace

AmountReading parse_amount(std::string_view original, char decimal_mark) {
    original = trimmed(original);
    // Built before the marks are swapped, so a message shows the amount as the journal has it:
    // "1.234,50" is parsed as "1,234.50" but quoted unchanged.
    std::string quoted(1, '\'');
    quoted.append(original).push_back('\'');
    // A decimal comma reads as the point does once the two marks trade places.
    std::string swapped(original);
    if (decimal_mark == ',')
        for (char& c : swapped) c = c == ',' ? '.' : c == '.' ? ',' : c;
    const std::string_view text = swapped;
    if (text.empty()) return refused("no amount");
    if (text.find('@') != std::string_view::npos) return refused("prices (@) bring in a second commodity: " + quoted);
    if (text.find('=') != std::string_view::npos) return refused("a balance assertion (=) where no amount may be: " + quoted);
    if (text.find('{') != std::string_view::npos) return refused("lot prices ({}) are not read: " + quoted);
    if (text.front() == '(') return refused("amount expressions are not read: " + quoted);
    if (text.find('"') != std::string_view::npos) return refused("quoted commodities are not read: " + quoted);
    if (text.find('+') != std::string_view::npos) return refused("a '+' sign is not read by ledger-cli: " + quoted);

    std::string_view rest = text;
    bool negative = false;
    if (rest.front() == '-') {
        negative = true;
        rest.remove_prefix(1);
    }
    std::string_view prefix = take_symbol(rest);
    if (!prefix.empty() && !rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // The sign may stand before the symbol or after it, as in "-$5" and "$-5", but "-$-5" has two
    // and is refused.
    if (!rest.empty() && rest.front() == '-') {
        if (negative) return refused("not an amount: " + quoted);
        negative = true;
        rest.remove_prefix(1);
    }
    // The digits: groups of three after the first when commas are used.
    Cents units = 0;
    std::size_t n = 0;
    std::size_t group = 0;
    bool commas = false;
    bool any_digit = false;
    while (n < rest.size() && (is_digit(rest[n]) || rest[n] == ',')) {
        if (rest[n] == ',') {
            // `group` counts the digits since the last comma. "1,234" passes with 1 and then 3;
            // "1234,567" fails at the comma with 4, ",500" has no digit before it, and "12,34"
            // fails after the loop with a last group of 2.
            if (!any_digit || (commas && group != 3) || (!commas && group > 3))
                return refused("not a number (commas group thousands): " + quoted);
            commas = true;
            group = 0;
        } else {
            any_digit = true;
            ++group;
            units = units * 10 + (rest[n] - '0');
            // Tested after every digit, so `units` is at most 10^15 before the next multiplication
            // by ten, and the later multiplication by 100 stays far inside 64 bits.
            if (units > largest_cents / 100) return refused("too large an amount: " + quoted);
        }
        ++n;
    }
    if (commas && group != 3) return refused("not a number (commas group thousands): " + quoted);
    Cents cents = units * 100;
    if (n < rest.size() && rest[n] == '.') {
        ++n;
        int places = 0;
        bool fraction_digit = false;
        while (n < rest.size() && is_digit(rest[n])) {
            fraction_digit = true;
            const int digit = rest[n] - '0';
            // The first place counts tens of cents and the second single cents, so "1.5" is 150.
            // Further places may only be zeros: "1.500" is also 150, while "1.005" is refused.
            if (places == 0) cents += digit * 10;
            else if (places == 1) cents += digit;
            else if (digit != 0) return refused("amounts are kept to the cent: " + quoted);
            ++places;
            ++n;
        }
        if (!fraction_digit) return refused("not a number (no digits after the point): " + quoted);
        // Lets an amount begin with the point: ".50" has no whole digits and reads as 50 cents.
        any_digit = true;
    }
    if (!any_digit) return refused("not an amount: " + quoted);
    rest.remove_prefix(n);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::string_view suffix = take_symbol(rest);
    // Catches a second symbol, as in "$5 EUR", and any text that no step above has taken, such as
    // a second number.
    if (!rest.empty() || (!prefix.empty() && !suffix.empty())) return refused("not an amount: " + quoted);
    Amount amount;
    amount.cents = negative ? -cents : cents;
    amount.commodity = std::string(prefix.empty() ? suffix : prefix);
    return {amount, {}};
}

bool fits_balance_field(Cents cents) {
    if (cents > largest_cents || cents < -largest_cents) return false;
    // The test is the round trip itself: the value is written as a balance would be, parsed again
    // and compared in cents. A Failure thrown on the way counts as not fitting.
    try {
        const std::string text = values::number_text(static_cast<double>(cents) / 100.0);
        const std::optional<Cents> back = whole_cents(values::parse_number(text));
        return back && *back == cents;
    } catch (const platform::Failure&) {
        return false;
    }
}

std::optional<std::string> ledger_field_text(Cents cents) {
    if (!fits_balance_field(cents)) return std::nullopt;
    std::string text = plain_amount_text(cents);
    // 1234567.89 fills the ten characters exactly. 999999999.00 needs twelve, so number_text
    // supplies a shorter form, which the test above has already shown to keep the cents. Shorter
    // texts are padded on the left.
    if (text.size() > values::number_text_width) text = values::number_text(static_cast<double>(cents) / 100.0);
    if (text.size() < values::number_text_width) text.insert(0, values::number_text_width - text.size(), ' ');
    return text;
}

std::string plain_amount_text(Cents cents) {
    // Adding one before the negation keeps the lowest 64-bit value from overflowing: for -5 it
    // gives 4, then 5. The sign is printed apart from the digits because -5 cents has 0 whole
    // units, and a zero would lose it.
    const std::uint64_t magnitude =
        cents < 0 ? static_cast<std::uint64_t>(-(cents + 1)) + 1 : static_cast<std::uint64_t>(cents);
    char text[40];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", cents < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
    return text;
}

std::optional<Cents> whole_cents(double value) {
    // Below 9.0e16 the product with 100 stays under 9.0e18, which a signed 64-bit integer holds,
    // so the cast at the end is defined. NaN and the infinities are turned away first.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e16) return std::nullopt;
    const double scaled = std::round(value * 100.0);
    // Whole cents when the nearest count of cents, divided back, is the value
    // itself: 12.34 is 1234 cents although 12.34 * 100 is not exactly 1234.
    if (scaled / 100.0 != value) return std::nullopt;
    return static_cast<Cents>(scaled);
}

}  // namespace books
