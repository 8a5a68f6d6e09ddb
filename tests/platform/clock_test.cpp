#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Sets TZ for one test and puts the old value back afterwards.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

std::string text(const platform::DateTime& t) {
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return out;
}

// A moment becomes the date and time on the wall clock of the time zone, month
// and day counted from 1, daylight saving time and the date line included.
// The expected texts are worked out by hand from the UTC times in the comments.
TEST(Clock, LocalTimeOfAMomentInOtherTimeZones) {
    const struct {
        const char* zone;
        long long moment;
        const char* expected;
    } cases[] = {
        // Sunday 30 October 2011, 18:40:00 UTC: New York still on summer time (UTC-4).
        {"EST5EDT,M3.2.0,M11.1.0", 1320000000, "2011-10-30 14:40:00"},
        // A week later, 6 November 18:40 UTC: summer time ended that morning (UTC-5).
        {"EST5EDT,M3.2.0,M11.1.0", 1320604800, "2011-11-06 13:40:00"},
        // India (UTC+5:30): the same moments are past midnight, on the next day.
        {"IST-5:30", 1320000000, "2011-10-31 00:10:00"},
        {"IST-5:30", 1320604800, "2011-11-07 00:10:00"},
        // Saturday 31 December 2011, 23:30 UTC: still the old year in New York, the new one in India.
        {"EST5EDT,M3.2.0,M11.1.0", 1325374200, "2011-12-31 18:30:00"},
        {"IST-5:30", 1325374200, "2012-01-01 05:00:00"},
    };
    for (const auto& c : cases) {
        TimeZone zone{c.zone};
        EXPECT_EQ(text(platform::local_date_time(c.moment)), c.expected) << c.zone << " " << c.moment;
    }
}

// current_date_time is now on the local clock: in a zone 5 hours 30 minutes
// east of UTC it reads the UTC time of the moment plus that offset.
TEST(Clock, NowIsTheLocalClock) {
    TimeZone zone{"IST-5:30"};
    auto shifted_utc = [] {
        const std::time_t shifted = std::time(nullptr) + 5 * 3600 + 30 * 60;
        std::tm t{};
        gmtime_r(&shifted, &t);
        return platform::DateTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
    };
    const platform::DateTime before = shifted_utc();
    const platform::DateTime now = platform::current_date_time();
    const platform::DateTime after = shifted_utc();
    EXPECT_TRUE(now == before || now == after) << text(before) << " " << text(now) << " " << text(after);
}

}  // namespace
