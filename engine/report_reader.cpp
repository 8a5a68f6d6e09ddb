#include "engine/report_reader.h"

#include <charconv>
#include <cmath>

#include "platform/failure.h"

namespace engine {
namespace {

constexpr int location_reader_peek = 400;
constexpr int location_reader_get = 401;
constexpr int location_read_item = 402;
constexpr int location_read_rest_of_line = 403;

constexpr int end_of_file_mark = 26;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && is_blank(text[end - 1])) --end;
    std::size_t start = 0;
    while (start < end && is_blank(text[start])) ++start;
    return text.substr(start, end - start);
}

}  // namespace

int ReportReader::peek() {
    if (held_position_ < held_.size()) return static_cast<unsigned char>(held_[held_position_]);
    const int c = file_.peek(location_reader_peek);
    return c == end_of_file_mark ? -1 : c;
}

int ReportReader::next() {
    if (held_position_ < held_.size()) {
        const int c = static_cast<unsigned char>(held_[held_position_++]);
        if (held_position_ == held_.size()) {
            held_.clear();
            held_position_ = 0;
        }
        return c;
    }
    const int c = file_.peek(location_reader_peek);
    if (c < 0 || c == end_of_file_mark) return -1;
    return file_.get(location_reader_get);
}

bool ReportReader::at_end() { return peek() < 0; }

void ReportReader::skip_line_end(int first) {
    ++line_;
    if (first == '\r' && peek() == '\n') next();
}

// Reads up to the line end, or also up to a comma when `comma_ends` is set;
// the line end or comma is consumed and not returned.
std::string ReportReader::read_text(bool comma_ends, int location) {
    if (at_end()) platform::fail(platform::error::input_past_end, location);
    std::string text;
    for (;;) {
        const int c = next();
        if (c < 0) break;
        if (c == '\r' || c == '\n') {
            skip_line_end(c);
            break;
        }
        if (comma_ends && c == ',') {
            pass_over_comma_at_line_end();
            break;
        }
        text.push_back(static_cast<char>(c));
    }
    return text;
}

std::string ReportReader::read_item() { return std::string(trimmed(read_text(true, location_read_item))); }

// After a comma: when only spaces follow it on its line, the spaces and the line
// end go too, so the next item is read from the next line. Otherwise the spaces
// are held back for the next read, which may be a rest of line that keeps them.
void ReportReader::pass_over_comma_at_line_end() {
    std::string spaces;
    while (peek() >= 0 && is_blank(static_cast<char>(peek()))) spaces.push_back(static_cast<char>(next()));
    const int c = peek();
    if (c < 0) return;
    if (c == '\r' || c == '\n') {
        skip_line_end(next());
        return;
    }
    // Nothing is held at this point: every held byte was a blank and was taken above.
    held_ = std::move(spaces);
    held_position_ = 0;
}

double ReportReader::read_number() { return item_number(read_item()); }

std::string ReportReader::read_rest_of_line() { return read_text(false, location_read_rest_of_line); }

double item_number(std::string_view item) {
    std::string_view text = trimmed(item);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int digits = 0;
    int points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.') ++points;
        else return 0;
    }
    if (digits == 0 || points > 1) return 0;
    double value = 0;
    // from_chars ignores the locale, so a decimal comma locale cannot change a report.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity when a whole part is there, else 0.
        const std::string_view whole = text.substr(0, text.find('.'));
        value = whole.find_first_not_of('0') == std::string_view::npos ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

}  // namespace engine
