#pragma once
// How far a report's number reading gets through a field. parse_number stops
// at the first character that cannot continue a number and takes what it has,
// so "12x4.5" counts as 12 and "abc" as 0 without a word; the check names
// every field that reads only in part or not at all.

#include <string_view>

namespace books {

struct NumberField {
    double value = 0;       // what parse_number reads
    bool blank = false;     // spaces only: 0 on purpose
    bool complete = false;  // a number, then nothing but spaces
};

NumberField read_number_field(std::string_view field);

}  // namespace books
