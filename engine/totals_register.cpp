#include "engine/totals_register.h"

#include <cmath>

#include "platform/failure.h"
#include "values/cents.h"

namespace engine {
namespace {

constexpr int location_total_index = 501;

}  // namespace

int TotalsRegister::index_of(double t, int location) {
    // Rounds a half away from zero; anything that cannot be an index (beyond the
    // register, or not a number) is out of range before it is converted.
    const double rounded = std::round(t);
    if (!(rounded >= 0 && rounded <= size - 1)) platform::fail(platform::error::subscript_out_of_range, location);
    return static_cast<int>(rounded);
}

double TotalsRegister::total_value(double t) const { return totals_[index_of(t, location_total_index)]; }

void TotalsRegister::add_to_total(double t, double amount) {
    const int index = index_of(t, location_total_index + 1);
    totals_[index] = values::round_cents(totals_[index] + amount);
}

void TotalsRegister::subtract_from_total(double t, double amount) {
    const int index = index_of(t, location_total_index + 2);
    totals_[index] = values::round_cents(totals_[index] - amount);
}

}  // namespace engine
