#pragma once
// Numbers as text, the two halves of one format: number_text writes an amount
// as the scratch file stores it, parse_number reads every numeric field of the
// ledger files and the scratch file back. number_text is how an amount is stored in the scratch file:
// the sign position ("-" or a space), then the magnitude, no trailing space, in
// at most 10 characters, reading back through parse_number as the same value
// (or, when no 10-character text can, as the same value to the cent). A
// positive value that only ten characters hold to the cent is written without
// its sign position: "1234567.89", "1000000.01", "9999999999".
// format_number is how every number is shown on the screen: the same sign
// position and magnitude, with no limit on its length, and one trailing space.
//
// The magnitude is written as the old BASIC wrote it:
//  - a whole value as its digits, no point, no leading zeros ("0" for zero);
//  - a fraction with a point and no "0" before it: .5, -.25, 12.5, 1234.56;
//  - an exponent form only when the plain form does not fit: a digit, the
//    other digits after a point, "E", a "-" for a negative exponent and the
//    exponent's digits without leading zeros: 1.5E-8, 2E15, 1.25E11.
// Of the texts that fit, number_text takes the shortest plain text that reads
// back as exactly the value; else the shortest exponent text that does; else
// the plain text nearest to the value with as many decimals as fit, when that
// is at least two (0.009000000000000001 is .009, 12345.678901 is 12345.679),
// so that digits below the cent survive every store; else the value rounded
// to whole cents (half a cent away from zero), plain or in exponent form.
// Rounding never turns a value into "-0": a value that rounds to 0 is
// written " 0".

#include <cstddef>
#include <string>
#include <string_view>

namespace values {

inline constexpr std::size_t number_text_width = 10;

// Where a number_text overflow is reported when the caller names no step of
// its own.
inline constexpr int number_text_location = 299;

// Throws platform::Failure (Overflow) at `location` when no text of 10
// characters holds the value to the cent (-1234567.89, 12345678901,
// 10000000.01, an infinity or NaN): cutting the text would change the value
// it stores.
std::string number_text(double x, int location = number_text_location);
// The same text into out, which holds number_text_width characters; returns
// its length. For the balance computation's inner loop.
std::size_t number_text_into(char* out, double x, int location = number_text_location);

// Appends format_number of x to out; for the counters of long loops. Never
// fails: whole values are their digits however long ("12345678901 "); an
// infinity or NaN shows as " INF " / "-INF " / " NAN ".
void append_format_number(std::string& out, double x);
std::string format_number(double x);

// Reads a numeric field: leading spaces, an optional sign ("+" or "-"), digits
// with at most one decimal point, an optional exponent as number_text writes
// it ("E" or "e", an optional sign, digits: 1.5E-8, 2E15); reading stops at
// the first character that cannot continue the number, so "12AB" reads 12 and
// "12E" reads 12. A text without digits (empty, spaces, "-", ".") reads as 0.
// The value is the double nearest to the decimal text; one too large for a
// double reads as an infinity, which number_text refuses.
double parse_number(std::string_view text);

}  // namespace values
