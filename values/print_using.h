#pragma once
// PRINT USING for one number, as Microsoft BASIC formats it: the text of the
// format before its first numeric field, the field filled with the value
// (# digits, . point, , thousands, ** fill, $$ dollar, **$, + and trailing -,
// ^^^^ exponent), a % before a value too wide for its field, and the text after
// the field up to the next field, which gets no value.
//
// The value is rounded half away from zero on its decimal digits (2.675 in
// ##.## is 2.68), at most 16 significant digits as BASIC's double precision
// shows them. A value below one shows a 0 before its point only where the
// field has room for it, except a value that is not zero but rounds to zero,
// which always shows it: -0.001 in $$###.## is "  -$0.00" where 0 is
// "    $.00", and -0.4 in #. overflows as "%-0.". From 10^16 on, a fixed
// field gives way to the number's PRINT form after a % (% 1D+16). Exponents
// are written with D, the double-precision letter; ^^^^^ gives a three-digit
// exponent as QuickBASIC has it. _ makes the next character literal. Throws platform::Failure: Type mismatch (13) when a
// string field (! & or \ \) comes before the first numeric field, Illegal
// function call (5) for a format without a field or a field of more than 24
// digit positions, Overflow (6) for a value that is no finite number. The
// digit positions are the #, the commas, 2 for ** and 1 for $$, before and
// after the point; the point, a + or - sign and the dollar sign of **$ take
// characters of the field but are not counted (+####################.#### is
// a field of 24).

#include <string>
#include <string_view>

namespace values {

std::string format_using(std::string_view format, double value);

}  // namespace values
