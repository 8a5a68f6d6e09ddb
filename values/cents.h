#pragma once
// Money is held as doubles, and a total is kept to whole cents by rounding it
// after every change. The rounding is the old BASIC one, bias and all, so a
// report's totals come out cent for cent as they always have.

namespace values {

// Brings x to whole cents: floor((x + 0.0051f) * 100) / 100, the constant being
// the single-precision value nearest to 0.0051. So 0.49 of a cent or more above
// a whole cent moves up to the next, anything less moves down, for both signs.
double round_cents(double x);

}  // namespace values
