#pragma once
// The one path to the printer: report output, the form feeds that end reports,
// the pitch bytes and the instruction documents. A write-only byte stream in
// call order, text sent unchanged; a printer line ends only where an operation
// ends it (13, 10). Control bytes: 12 form feed, 15 condensed, 18 normal pitch.
//
// Bytes go to the device in printouts (a report, the instructions), each begun
// and ended here, so that a destination read as a stream gets each printout
// whole. Bytes sent outside a printout (the main menu's normal-pitch byte) are
// held and go ahead of the next printout's first byte, never on their own; of
// pitch bytes held one behind the other only the last is kept.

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
    // A report or the instructions begin. The held bytes stay held until the
    // printout's first byte, so a printout that prints nothing sends nothing.
    void begin_printout();
    // The printout is over, finished or abandoned; nothing when none is on.
    void end_printout();
    bool in_printout() const { return in_printout_; }
    const std::string& held_bytes() const { return held_; }

private:
    void send(std::string_view bytes, int location);
    void pitch(char byte, int location);

    platform::PrinterDevice& device_;
    int line_width_ = unlimited_line_width;
    bool in_printout_ = false;
    std::string held_;  // sent outside a printout, for the next one
};

// MM-DD-YYYY and hh:mm:ss (24-hour clock).
std::string date_text(const platform::DateTime& now);
std::string time_text(const platform::DateTime& now);

}  // namespace engine
