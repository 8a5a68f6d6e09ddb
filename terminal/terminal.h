#pragma once
// The real terminal: presents the console model through ncurses (code page 437
// shown as Unicode, PC colours, only changed cells sent) and decodes the
// keyboard into key texts. Restores the terminal on every way out.
//
// On a terminal larger than 80x25 the screen stands in the middle, surrounded
// by the border colour; a smaller one shows a one-line request to enlarge it
// until it is large enough. The hardware cursor is hidden. Presents not marked
// urgent are limited to about 30 a second; one held back is shown while a
// later poll_key waits. Raw mode: Ctrl-C and Ctrl-Z are keys.

#include <memory>

#include "screen/console_device.h"

namespace terminal {

class TerminalDevice : public screen::ConsoleDevice {
public:
    TerminalDevice();
    ~TerminalDevice() override;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    void present(const screen::Console& console, bool urgent) override;
    std::string poll_key(int wait_ms) override;
    std::string wait_key() override;
    void beep() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace terminal
