/*
 * Reads and writes the date forms of the books and does the month arithmetic between them. The
 * parsers test the length and the separators first, so that fixed positions can be indexed, then
 * turn each part into a number with digits; full dates end in checked, which refuses days the
 * calendar lacks. Bad text gives nullopt, while the arithmetic functions take their months as
 * valid and do not check them.
 */
#include "books/dates.h"

#include <cstdio>

namespace books {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits only, at most `most` of them, at least one.
std::optional<int> digits(std::string_view text, std::size_t least, std::size_t most) {
    // Callers ask for at most four digits, so the value cannot overflow. Signs and blanks are
    // refused like any other character that is not a digit.
    if (text.size() < least || text.size() > most) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

int full_year(int two_digits) { return two_digits >= 69 ? 1900 + two_digits : 2000 + two_digits; }

std::optional<Date> checked(int year, int month, int day) {
    // The month is tested before days_in_month, which uses it as an array index.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return std::nullopt;
    return Date{year, month, day};
}

}  // namespace

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 is a leap year, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::optional<Month> parse_month(std::string_view text) {
    if (text.size() != 7 || text[4] != '-') return std::nullopt;
    const auto year = digits(text.substr(0, 4), 4, 4);
    const auto month = digits(text.substr(5, 2), 2, 2);
    if (!year || !month || *month < 1 || *month > 12) return std::nullopt;
    return Month{*year, *month};
}

std::string ledger_name_of(Month month) {
    char text[16];
    // The century is dropped, so month_of_ledger_name gives the same month back only for 1969 to
    // 2068.
    std::snprintf(text, sizeof text, "%02d-%02d", month.month, month.year % 100);
    return text;
}

std::optional<Month> month_of_ledger_name(std::string_view name) {
    if (name.size() != 5 || name[2] != '-') return std::nullopt;
    const auto month = digits(name.substr(0, 2), 2, 2);
    const auto year = digits(name.substr(3, 2), 2, 2);
    if (!month || !year || *month < 1 || *month > 12) return std::nullopt;
    return Month{full_year(*year), *month};
}

std::optional<Date> parse_journal_date(std::string_view text) {
    // The shortest date, 2011-1-4, has eight characters, so text[4] exists.
    if (text.size() < 8 || (text[4] != '-' && text[4] != '/')) return std::nullopt;
    const char separator = text[4];
    // Searching for the same separator again refuses 2011-11/04.
    const std::size_t second = text.find(separator, 5);
    if (second == std::string_view::npos) return std::nullopt;
    const auto year = digits(text.substr(0, 4), 4, 4);
    const auto month = digits(text.substr(5, second - 5), 1, 2);
    const auto day = digits(text.substr(second + 1), 1, 2);
    if (!year || !month || !day) return std::nullopt;
    return checked(*year, *month, *day);
}

std::optional<Date> parse_record_date(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() != 8) return std::nullopt;
    const char separator = text[2];
    // 11-04/11 is refused, since both separators must match.
    if ((separator != '-' && separator != '/' && separator != '.') || text[5] != separator) return std::nullopt;
    const auto month = digits(text.substr(0, 2), 2, 2);
    const auto day = digits(text.substr(3, 2), 2, 2);
    const auto year = digits(text.substr(6, 2), 2, 2);
    if (!month || !day || !year) return std::nullopt;
    return checked(full_year(*year), *month, *day);
}

Date first_day(Month month) { return {month.year, month.month, 1}; }

Month next_month(Month month) { return month.month == 12 ? Month{month.year + 1, 1} : Month{month.year, month.month + 1}; }

Date day_before(Date date) {
    if (date.day > 1) return {date.year, date.month, date.day - 1};
    // 2012-03-01 gives 2012-02-29, and 2012-01-01 gives 2011-12-31.
    const Month before = date.month == 1 ? Month{date.year - 1, 12} : Month{date.year, date.month - 1};
    return {before.year, before.month, days_in_month(before.year, before.month)};
}

Date fiscal_year_start(Month month, int start_month) {
    // With a start in July, March 2012 belongs to the year begun on 2011-07-01, July 2012 to the
    // one begun on 2012-07-01.
    return month.month >= start_month ? Date{month.year, start_month, 1} : Date{month.year - 1, start_month, 1};
}

std::string iso_text(Date date) {
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string record_date_text(Date date) {
    char text[24];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", date.month, date.day, date.year % 100);
    return text;
}

std::string iso_text(Month month) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", month.year, month.month);
    return text;
}

}  // namespace books
