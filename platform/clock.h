#pragma once
// The current date and time, as a value: tests pass their own.

namespace platform {

struct DateTime {
    int year = 1991;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;   // 0-23
    int minute = 0;
    int second = 0;
    bool operator==(const DateTime&) const = default;
};

// The local date and time now.
DateTime current_date_time();

// The local date and time of a moment given as seconds since 1970 (UTC), in
// the time zone TZ names; current_date_time is this of the moment now.
DateTime local_date_time(long long seconds_since_1970);

}  // namespace platform
