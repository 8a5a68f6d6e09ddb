// parse_number on any bytes: never crashes, never gives NaN, skips leading
// spaces; and every value number_text accepts reads back to the cent in at
// most 10 characters.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bench/fuzz/fuzz_support.h"
#include "engine/ledger_files.h"
#include "platform/failure.h"
#include "values/number_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double value = values::parse_number(text);
    if (std::isnan(value)) fuzz_support::finding("parse_number gave NaN");

    const std::string spaced = "   " + std::string(text);
    const double spaced_value = values::parse_number(spaced);
    if (!(spaced_value == value || (std::isnan(spaced_value) && std::isnan(value))))
        fuzz_support::finding("leading spaces changed the value");

    if (!std::isfinite(value)) return 0;
    std::string stored;
    try {
        stored = values::number_text(value);
    } catch (const platform::Failure&) {
        return 0;  // too wide for the field: refused, as it should be
    }
    if (stored.size() > values::number_text_width) fuzz_support::finding("number_text wider than 10");
    const double back = values::parse_number(stored);
    // To the cent: at most half a cent off, and a hair more where the value
    // lies on a half cent and the multiplication by 100 rounds.
    if (!(std::fabs(back - value) <= 0.005 + 1e-15 * std::fabs(value)))
        fuzz_support::finding("number_text does not read back to the cent");
    return 0;
}
