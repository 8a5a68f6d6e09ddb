#pragma once
// Key texts: what a key read returns. Empty means no key; one character is an
// ordinary key by its code (13 ENTER, 8 Backspace, 27 Escape); two characters
// are an extended key: character 0, then the key's PC scan code.

#include <string>
#include <string_view>

namespace screen {

inline const std::string no_key;
inline const std::string enter_key = "\r";
inline const std::string backspace_key = "\b";
inline const std::string escape_key = "\x1b";
inline const std::string tab_key = "\t";
inline const std::string ctrl_c_key = "\x03";

// An extended key: character 0 and the scan code.
inline std::string extended_key(unsigned char scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

// Scan codes of the extended keys the terminal can send.
namespace scan {
inline constexpr unsigned char f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65, f8 = 66, f9 = 67,
                               f10 = 68, f11 = 133, f12 = 134;
inline constexpr unsigned char home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79, down = 80,
                               page_down = 81, insert = 82, del = 83;
}  // namespace scan

// Folds a key text to upper case by the PC rule: a key text that compares
// greater than "Z" (unsigned, character by character) becomes the one character
// 32 below its first. So a-z become A-Z, codes 91-96 become 59-64, 128-255 drop
// by 32, and every extended key (first character 0) is left alone.
std::string to_upper_key(std::string_view key);

}  // namespace screen
