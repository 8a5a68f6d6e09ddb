#pragma once
// PRINT USING for one number, as Microsoft BASIC formats it: the text of the
// format before its first numeric field, the field filled with the value
// (# digits, . point, , thousands, ** fill, $$ dollar, **$, + and trailing -,
// ^^^^ exponent), a % before a value too wide for its field, and the text after
// the field.

#include <string>
#include <string_view>

namespace engine {

std::string format_using(std::string_view format, double value);

}  // namespace engine
