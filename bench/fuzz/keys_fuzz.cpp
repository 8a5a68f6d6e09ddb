// key_text on any terminal input, a named key or any 32-bit character: the
// result is a key text, empty, one character that is not 0, or character 0
// and a scan code; printable ASCII is its own key. And the code page 437
// translation of the same bytes: malformed UTF-8 is dropped, never a crash,
// and every code page 437 text but code 0 survives the trip to UTF-8 and back.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/fuzz/fuzz_support.h"
#include "terminal/keys.h"
#include "values/cp437.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Five bytes an input: a tag (odd: a named key) and four bytes of character.
    for (std::size_t i = 0; i + 5 <= size; i += 5) {
        terminal::TerminalInput input;
        if (data[i] & 1) {
            input = static_cast<terminal::TerminalKey>(data[i + 1] % (static_cast<int>(terminal::TerminalKey::back_tab) + 1));
        } else {
            std::uint32_t c;
            std::memcpy(&c, data + i + 1, sizeof c);
            if (data[i] & 2) c &= 0x1ffff;  // mostly the planes that hold real characters
            input = static_cast<char32_t>(c);
        }
        const std::string key = terminal::key_text(input);
        if (key.size() > 2) fuzz_support::finding("key text longer than two characters");
        if (key.size() == 1 && key[0] == '\0') fuzz_support::finding("a one-character key text of character 0");
        if (key.size() == 2 && key[0] != '\0') fuzz_support::finding("a two-character key text not starting with 0");
        if (key.size() == 2 && key[1] == '\0') fuzz_support::finding("an extended key without a scan code");
        if (std::holds_alternative<terminal::TerminalKey>(input) && key.empty())
            fuzz_support::finding("a named key was dropped");
        if (const auto* c = std::get_if<char32_t>(&input); c != nullptr && *c >= 32 && *c < 127 &&
                                                            key != std::string(1, static_cast<char>(*c)))
            fuzz_support::finding("a printable ASCII character is not its own key");
    }

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string cp437 = values::utf8_to_cp437(bytes);
    if (cp437.size() > size) fuzz_support::finding("utf8_to_cp437 grew the text");
    std::string no_zero(bytes);
    for (char& b : no_zero)
        if (b == '\0') b = ' ';
    if (values::utf8_to_cp437(values::cp437_to_utf8(no_zero)) != no_zero)
        fuzz_support::finding("code page 437 text does not survive UTF-8 and back");
    return 0;
}
