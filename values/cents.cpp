#include "values/cents.h"

#include <cmath>

namespace values {
namespace {

// The single-precision value nearest to 0.0051, widened: 0.0051000001840293407440185546875.
constexpr double cent_bias = static_cast<double>(0.0051f);

}  // namespace

double round_cents(double x) { return std::floor((x + cent_bias) * 100.0) / 100.0; }

}  // namespace values
