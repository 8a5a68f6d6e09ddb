#include "engine/report_reader.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "platform/failure.h"

namespace engine {
namespace {

constexpr int location_reader_read = 400;
constexpr int location_read_item = 402;
constexpr int location_read_rest_of_line = 403;

bool is_blank(int c) { return c == ' ' || c == '\t'; }
bool is_line_end(int c) { return c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && is_blank(text[end - 1])) --end;
    std::size_t start = 0;
    while (start < end && is_blank(text[start])) ++start;
    return text.substr(start, end - start);
}

}  // namespace

ReportReader::ReportReader(platform::SequentialFile& file, UnmappedHandler unmapped)
    : source_(file, true, std::move(unmapped), location_reader_read) {}

void ReportReader::take_line_end() {
    if (source_.next() == '\r' && source_.peek() == '\n') source_.next();
}

// After a comma: when only blanks follow it on its line, the blanks and the
// line end go, so the next item is read from the next line. Blanks before
// anything else go too: an item drops them anyway.
void ReportReader::pass_over_comma_at_line_end() {
    if (!after_comma_) return;
    while (is_blank(source_.peek())) source_.next();
    if (is_line_end(source_.peek())) take_line_end();
    after_comma_ = false;
}

int ReportReader::next_on_line() {
    const int c = source_.peek();
    if (c < 0) return -1;
    if (is_line_end(c)) {
        take_line_end();
        return -1;
    }
    source_.next();
    return c;
}

bool ReportReader::at_end() {
    pass_over_comma_at_line_end();
    return source_.peek() < 0;
}

// Leading blanks are dropped as they come; of what follows, only the first
// longest_item characters are held. Beyond them a blank may still turn out to
// trail the item, but anything else makes it overlong.
std::string ReportReader::read_item() {
    pass_over_comma_at_line_end();
    if (source_.peek() < 0) platform::fail(platform::error::input_past_end, location_read_item);
    while (is_blank(source_.peek())) source_.next();
    item_line_ = source_.line();
    std::string item;
    for (int c; (c = next_on_line()) >= 0;) {
        if (c == ',') {
            after_comma_ = true;
            break;
        }
        if (item.size() < longest_item) item.push_back(static_cast<char>(c));
        else if (!is_blank(c)) overlong_ = true;
    }
    return std::string(trimmed(item));
}

double ReportReader::read_number() { return item_number(read_item()); }

// The rest of the line starts where the last read stopped: right after a
// comma that is what is left of that line, even nothing; after a line end it
// is the next line, which must exist.
void ReportReader::start_rest_of_line() {
    if (!after_comma_ && source_.peek() < 0) platform::fail(platform::error::input_past_end, location_read_rest_of_line);
    after_comma_ = false;
}

std::string ReportReader::read_rest_of_line() {
    start_rest_of_line();
    std::string text;
    for (int c; (c = next_on_line()) >= 0;) {
        if (text.size() < longest_item) text.push_back(static_cast<char>(c));
        else overlong_ = true;
    }
    return text;
}

void ReportReader::read_rest_of_line(const std::function<void(std::string_view)>& piece) {
    start_rest_of_line();
    std::string text;
    bool handed = false;
    for (int c; (c = next_on_line()) >= 0;) {
        text.push_back(static_cast<char>(c));
        if (text.size() == text_piece_bytes) {
            piece(text);
            text.clear();
            handed = true;
        }
    }
    if (!text.empty() || !handed) piece(text);
}

void ReportReader::skip_rest_of_line() {
    start_rest_of_line();
    for (;;) {
        const int c = source_.peek();
        if (c < 0) return;
        if (is_line_end(c)) {
            take_line_end();
            return;
        }
        source_.next();
    }
}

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
