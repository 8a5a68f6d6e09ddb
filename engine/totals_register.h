#pragma once
// The report's running totals: 1001 doubles indexed 0-1000, of which the
// report commands reach 1-1000. Every change through add_to_total and
// subtract_from_total is followed by cent rounding, so a total always holds a
// whole number of cents (as nearly as a double can).

#include <array>

namespace engine {

class TotalsRegister {
public:
    static constexpr int size = 1001;

    // A total number as read from a report: rounded to the nearest whole number,
    // a half away from zero. An index above 1000 (or below 0) is a failure
    // (subscript out of range) at `location`.
    static int index_of(double t, int location);

    double total_value(double t) const;
    void add_to_total(double t, double amount);
    void subtract_from_total(double t, double amount);

    // Direct access for the balance computation, which zeroes totals 1-1000.
    void set_zero(int index) { totals_[index] = 0; }
    double at(int index) const { return totals_[index]; }
    void reset() { totals_.fill(0); }  // all 1001, as at program start

private:
    std::array<double, size> totals_{};
};

}  // namespace engine
