/*
 * Takes a field's value from parse_number, then scans the same field on its own to see whether a
 * number fills it. The scan never changes the value, so a field that reads only in part still
 * carries what a report would use.
 */
#include "books/number_fields.h"

#include "values/number_text.h"

namespace books {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

NumberField read_number_field(std::string_view field) {
    NumberField out;
    out.value = values::parse_number(field);
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    if (i == field.size()) {
        out.blank = true;
        out.complete = true;
        return out;
    }
    if (field[i] == '+' || field[i] == '-') ++i;
    bool digits = false;
    bool point = false;
    while (i < field.size() && (is_digit(field[i]) || (field[i] == '.' && !point))) {
        if (field[i] == '.') point = true;
        else digits = true;
        ++i;
    }
    // An exponent counts only when digits follow it, as parse_number takes it.
    if (digits && i < field.size() && (field[i] == 'E' || field[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < field.size() && (field[j] == '+' || field[j] == '-')) ++j;
        if (j < field.size() && is_digit(field[j])) {
            while (j < field.size() && is_digit(field[j])) ++j;
            i = j;
        }
    }
    while (i < field.size() && field[i] == ' ') ++i;
    // Without digits a lone sign or point would pass: "-." is scanned to its end but is not
    // complete. "1.2.3" stops at the second point and "12E" at the E, so neither reaches the end.
    out.complete = digits && i == field.size();
    return out;
}

}  // namespace books
