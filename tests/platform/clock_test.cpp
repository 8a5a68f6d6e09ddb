#include "platform/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

platform::DateTime local_now() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// current_date_time is the local clock's date and time, month and day counted from 1.
TEST(Clock, IsTheLocalTime) {
    platform::DateTime before = local_now();
    platform::DateTime now = platform::current_date_time();
    platform::DateTime after = local_now();
    EXPECT_TRUE(now == before || now == after);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
}

}  // namespace
