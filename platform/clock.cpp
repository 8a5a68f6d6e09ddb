/*
 * Converts seconds since 1970 to calendar fields in local time, for a given moment or the system
 * clock's present reading.
 */
#include "platform/clock.h"

#include <ctime>

namespace platform {

DateTime current_date_time() { return local_date_time(static_cast<long long>(std::time(nullptr))); }

DateTime local_date_time(long long seconds_since_1970) {
    const auto when = static_cast<std::time_t>(seconds_since_1970);
    std::tm local{};
    localtime_r(&when, &local);
    DateTime result;
    // tm counts years from 1900 and months from 0, so 99 and 11 become 1999 and 12.
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    return result;
}

}  // namespace platform
