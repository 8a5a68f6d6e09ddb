#pragma once
// A printer for tests: keeps every byte it accepts, each send apart too, and
// the printouts begun (with their titles), ended and abandoned, and can be told to refuse its next sends (out
// of paper), as a printer that is switched off does, or to run out of paper after so many more bytes, part way
// through a send.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/printer_device.h"

namespace test_support {

class RecordingPrinter : public platform::PrinterDevice {
public:
    void begin_printout(std::string_view title, int) override {
        ++printouts;
        titles.emplace_back(title);
        in_printout = true;
    }
    void end_printout(int) override { in_printout = false; }
    void abandon_printout(int) override {
        ++abandoned;
        in_printout = false;
    }
    void send(std::string_view bytes, int location) override {
        ++attempts;
        if (refusals > 0) {
            --refusals;
            platform::fail(platform::error::out_of_paper, location);
        }
        if (room && *room < bytes.size()) {
            const std::size_t taken = *room;
            *room = 0;
            sends.emplace_back(bytes.substr(0, taken));
            printed.append(bytes.substr(0, taken));
            throw platform::PrinterRefusal(platform::Failure(platform::error::out_of_paper, location), taken);
        }
        if (room) *room -= bytes.size();
        sends.emplace_back(bytes);
        printed.append(bytes);
    }

    std::string printed;             // every accepted byte, in order
    std::vector<std::string> sends;  // the accepted sends, one by one
    int refusals = 0;                // this many sends from now on are refused
    std::optional<std::size_t> room; // when set, the bytes it takes before it runs out of paper
    int attempts = 0;                // sends tried, refused ones included
    int printouts = 0;               // printouts begun
    std::vector<std::string> titles; // the title of each, in order
    int abandoned = 0;               // printouts ended as cut short by a failure
    bool in_printout = false;        // begun and not yet ended
};

}  // namespace test_support
