// format_using on any format and value: never crashes or hangs, fails only
// with a platform::Failure (an overflow only for infinities and NaN), and its text stays in proportion to
// the format (the widest number a double can need is some 330 digits).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/fuzz/fuzz_support.h"
#include "values/print_using.h"
#include "platform/failure.h"

namespace {

// The first byte says how the next eight become the value: raw bits (NaN,
// infinities, subnormals), whole cents, or a small decimal; the rest is the
// format.
double value_from(const std::uint8_t* data, std::size_t size) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, data + 1, size - 1 < 8 ? size - 1 : 8);
    switch (data[0] % 4) {
    case 0: {
        double raw;
        std::memcpy(&raw, &bits, sizeof raw);
        return raw;
    }
    case 1: return static_cast<double>(static_cast<std::int64_t>(bits)) / 100.0;
    case 2: return static_cast<double>(static_cast<std::int32_t>(bits));
    default: return static_cast<double>(static_cast<std::int16_t>(bits)) / std::pow(10.0, (bits >> 16) % 8);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const double value = value_from(data, size);
    const std::size_t skip = size < 9 ? size : 9;
    const std::string_view format(reinterpret_cast<const char*>(data) + skip, size - skip);
    std::string out;
    try {
        out = values::format_using(format, value);
    } catch (const platform::Failure& failure) {
        // A format BASIC refuses (no field, a string field first, too many
        // positions) fails as BASIC fails; a value overflows only when it is no
        // number at all, since a finite one too wide for its field gets its %.
        if (std::isfinite(value) && failure.error_number == platform::error::overflow)
            fuzz_support::finding("format_using overflowed on a finite value");
        return 0;
    }
    if (out.size() > 4 * format.size() + 1024) fuzz_support::finding("format_using text out of proportion");
    if (format.find('#') != std::string_view::npos && out.empty()) fuzz_support::finding("a field gave no text");
    // The same call gives the same text.
    if (values::format_using(format, value) != out) fuzz_support::finding("format_using not deterministic");
    return 0;
}
