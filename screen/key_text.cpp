#include "screen/key_text.h"

namespace screen {

std::string to_upper_key(std::string_view key) {
    // Comparing with "Z" by unsigned codes: greater exactly when the first code
    // exceeds 'Z', or equals it and more characters follow.
    if (key.empty()) return std::string{};
    const auto first = static_cast<unsigned char>(key[0]);
    const bool greater = first > 'Z' || (first == 'Z' && key.size() > 1);
    if (!greater) return std::string{key};
    return std::string(1, static_cast<char>(first - 32));
}

}  // namespace screen
