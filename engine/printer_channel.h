#pragma once
// The one path to the printer: report output, the form feeds that end reports,
// the pitch bytes and the instruction documents. A write-only byte stream in
// call order, text sent unchanged; a printer line ends only where an operation
// ends it (13, 10). Control bytes: 12 form feed, 15 condensed, 18 normal pitch.

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/printer_device.h"

namespace engine {

inline constexpr int unlimited_line_width = 255;

class PrinterChannel {
public:
    explicit PrinterChannel(platform::PrinterDevice& device) : device_(device) {}

    // 255 means no limit: the channel never inserts a line end of its own.
    void set_line_width(int width) { line_width_ = width; }
    int line_width() const { return line_width_; }

    void print_text(std::string_view text);
    void print_line(std::string_view text);                // the text and a line end
    void print_using(std::string_view format, double value);  // no line end
    void form_feed();                                       // 12, then a line end
    void condensed_pitch();                                 // 15
    void normal_pitch();                                    // 18
    // A report or the instructions begin: the device opens its destination
    // afresh at the next byte, so a printer file moved away is made anew.
    void start_printout(std::string_view title) { device_.start_printout(title); }
    // The printout is whole: a print queue gets it as one job now.
    void end_printout();
    // A printout that a failure cut short: a print queue never gets it.
    void abandon_printout() { device_.abandon_printout(); }

private:
    platform::PrinterDevice& device_;
    int line_width_ = unlimited_line_width;
};

// MM-DD-YYYY and hh:mm:ss (24-hour clock).
std::string date_text(const platform::DateTime& now);
std::string time_text(const platform::DateTime& now);

}  // namespace engine
