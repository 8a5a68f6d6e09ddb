#pragma once
// Calendar dates and months as the books name them: a journal dates a
// transaction 2011-11-04 (or 2011/11/04), the ledger files of a month are
// named MM-YY (11-11 is November 2011) and their records are dated MM-DD-YY.
// Two-digit years read as the C library's %y reads them: 69-99 are 1969-1999,
// 00-68 are 2000-2068.

#include <optional>
#include <string>
#include <string_view>

namespace books {

struct Month {
    int year = 0;   // four digits
    int month = 0;  // 1-12
    auto operator<=>(const Month&) const = default;
};

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
    auto operator<=>(const Date&) const = default;
    Month month_of() const { return {year, month}; }
};

int days_in_month(int year, int month);

// "2011-11" (the --month option); nullopt unless it is YYYY-MM with a month 1-12.
std::optional<Month> parse_month(std::string_view text);
// "11-11": the ledger name of a month, and back (nullopt unless MM-YY).
std::string ledger_name_of(Month month);
std::optional<Month> month_of_ledger_name(std::string_view name);

// A journal date: four-digit year, month and day of one or two digits, joined
// by "-" or by "/" (one of the two throughout); nullopt unless a real date.
std::optional<Date> parse_journal_date(std::string_view text);
// A record date: MM-DD-YY, or with "/" or "." between; nullopt otherwise.
std::optional<Date> parse_record_date(std::string_view text);

Date first_day(Month month);
Month next_month(Month month);
Date day_before(Date date);
// The first day of the fiscal year that holds `month`, when the year starts
// on the first of `start_month`.
Date fiscal_year_start(Month month, int start_month);

std::string iso_text(Date date);         // 2011-11-04
std::string record_date_text(Date date);  // 11-04-11
std::string iso_text(Month month);       // 2011-11

}  // namespace books
