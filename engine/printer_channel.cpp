#include "engine/printer_channel.h"

#include "values/print_using.h"

namespace engine {

namespace {

// Where a printer operation failed: the step named on the error screen.
constexpr int location_print_text = 551;
constexpr int location_print_line = 552;
constexpr int location_print_using = 553;
constexpr int location_form_feed = 554;
constexpr int location_condensed_pitch = 555;
constexpr int location_normal_pitch = 556;

constexpr std::string_view line_end = "\r\n";

std::string two_digits(int n) {
    char text[3] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), '\0'};
    return text;
}

}  // namespace

// Empty text sends nothing, so a printer that is off does not fail on nothing.
void PrinterChannel::print_text(std::string_view text) {
    if (!text.empty()) device_.send(text, location_print_text);
}

void PrinterChannel::print_line(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + line_end.size());
    bytes.append(text).append(line_end);
    device_.send(bytes, location_print_line);
}

void PrinterChannel::print_using(std::string_view format, double value) {
    std::string bytes = values::format_using(format, value);
    if (!bytes.empty()) device_.send(bytes, location_print_using);
}

void PrinterChannel::form_feed() { device_.send("\f\r\n", location_form_feed); }

void PrinterChannel::condensed_pitch() { device_.send("\x0f", location_condensed_pitch); }

void PrinterChannel::normal_pitch() { device_.send("\x12", location_normal_pitch); }

std::string date_text(const platform::DateTime& now) {
    std::string text = two_digits(now.month);
    text.append("-").append(two_digits(now.day)).append("-");
    return text.append(two_digits(now.year / 100)).append(two_digits(now.year));
}

std::string time_text(const platform::DateTime& now) {
    std::string text = two_digits(now.hour);
    return text.append(":").append(two_digits(now.minute)).append(":").append(two_digits(now.second));
}

}  // namespace engine
