#pragma once
// A printer for tests: keeps every byte it accepts, each send apart too, and
// the printouts begun and ended, and can be told to refuse its next sends (out
// of paper), as a printer that is switched off does.

#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/printer_device.h"

namespace test_support {

class RecordingPrinter : public platform::PrinterDevice {
public:
    void begin_printout(int) override {
        ++printouts;
        in_printout = true;
    }
    void end_printout(int) override { in_printout = false; }
    void send(std::string_view bytes, int location) override {
        ++attempts;
        if (refusals > 0) {
            --refusals;
            platform::fail(platform::error::out_of_paper, location);
        }
        sends.emplace_back(bytes);
        printed.append(bytes);
    }

    std::string printed;             // every accepted byte, in order
    std::vector<std::string> sends;  // the accepted sends, one by one
    int refusals = 0;                // this many sends from now on are refused
    int attempts = 0;                // sends tried, refused ones included
    int printouts = 0;               // printouts begun
    bool in_printout = false;        // begun and not yet ended
};

}  // namespace test_support
