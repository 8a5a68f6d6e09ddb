#pragma once
// PRINT USING for one number, as Microsoft BASIC formats it: the text of the
// format before its first numeric field, the field filled with the value
// (# digits, . point, , thousands, ** fill, $$ dollar, **$, + and trailing -,
// ^^^^ exponent), a % before a value too wide for its field, and the text after
// the field up to the next field, which gets no value.
//
// The value is rounded half away from zero on its decimal digits (2.675 in
// ##.## is 2.68), at most 16 significant digits as BASIC's double precision
// shows them; from 10^16 on, a fixed field gives way to the number's PRINT form
// after a % (% 1D+16). Exponents are written with D, the double-precision letter;
// ^^^^^ gives a three-digit exponent as QuickBASIC has it. _ makes the next
// character literal. Throws platform::Failure: Type mismatch (13) when a
// string field (! & or \ \) comes before the first numeric field, Illegal
// function call (5) for a format without a field or a field of more than 24
// positions, Overflow (6) for a value that is no finite number.

#include <string>
#include <string_view>

namespace values {

std::string format_using(std::string_view format, double value);

}  // namespace values
