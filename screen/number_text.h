#pragma once
// Numbers as text. number_text is how an amount is stored in the scratch file:
// the sign position ("-" or a space), then the magnitude, no trailing space, in
// at most 10 characters, reading back through parse_number as the same value
// (or, when no 10-character text can, as the same value to the cent).
// format_number is how every number is shown on the screen: number_text and
// one trailing space.

#include <string>

namespace screen {

inline constexpr std::size_t number_text_width = 10;

// Throws platform::Failure (Overflow) when no text of 10 characters holds the
// value to the cent.
std::string number_text(double x);

// Appends format_number of x to out; for the counters of long loops.
void append_format_number(std::string& out, double x);
std::string format_number(double x);

}  // namespace screen
