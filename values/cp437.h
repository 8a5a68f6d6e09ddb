#pragma once
// Code page 437, the PC's character set. All text inside the program is code
// page 437 bytes; this table translates at the edges only: the terminal
// presenter, the batch trace, the printout renderer and the tests.

#include <string>
#include <string_view>

namespace values {

// The Unicode character that the PC showed for a code page 437 byte. Codes 1-31
// and 127 are the PC's glyphs (smiley, card suits, arrows, house), never control
// characters; code 0 shows as a space.
char32_t cp437_to_unicode(unsigned char code);

// The code page 437 byte for a Unicode character, or -1 when it has none.
// The PC glyphs of codes 1-31 and 127 map back to those codes; plain ASCII maps
// to itself.
int unicode_to_cp437(char32_t character);

// Whole texts: code page 437 bytes to UTF-8, and UTF-8 to code page 437 bytes
// (characters with no code page 437 byte, and malformed UTF-8, are dropped).
std::string cp437_to_utf8(std::string_view cp437);
std::string utf8_to_cp437(std::string_view utf8);

// Appends the UTF-8 encoding of one character.
void append_utf8(std::string& out, char32_t character);

}  // namespace values
