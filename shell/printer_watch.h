#pragma once
// The interactive program's printer, watched for waits: every send is a wait
// outside the console, which its device is told of, so a printer that keeps
// the work waiting (a busy spooler, a pipe read slowly or not at all) does not
// keep the trace rows run so far off the screen.

#include <string_view>

#include "platform/printer_device.h"
#include "screen/console.h"

namespace shell {

class PrinterWatch : public platform::PrinterDevice {
public:
    PrinterWatch(platform::PrinterDevice& printer, screen::Console& console) : printer_(printer), console_(console) {}
    void send(std::string_view bytes, int location) override;
    void start_printout(std::string_view title) override { printer_.start_printout(title); }
    void end_printout(int location) override;
    void abandon_printout() override { printer_.abandon_printout(); }

private:
    platform::PrinterDevice& printer_;
    screen::Console& console_;
};

}  // namespace shell
