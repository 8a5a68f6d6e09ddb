#pragma once
// The real terminal: presents the console model (code page 437 shown as
// Unicode, PC colours, only changed cells sent, through a cell writer that
// remembers the terminal's cursor and look) and decodes the keyboard into key
// texts through ncurses, which also gives the terminal's codes. Restores the
// terminal on every way out.
//
// On a terminal larger than 80x25 the screen stands in the middle, surrounded
// by the border colour. A smaller one is first asked to resize itself to 80x25
// (and given its own size back at the end, if it did so and nobody resized it
// since). On 24 rows the screen shows without one row that holds nothing (see
// row_to_omit). Smaller than 80x24, it shows a request to enlarge it; keys
// typed meanwhile are refused with a beep, except Ctrl-C, which leaves the
// program (screen::LeaveProgram from the key read). The hardware cursor is
// hidden. Presents not marked urgent are limited to about 30 a second; one
// held back is shown while a later poll_key waits. While work runs, a frame is
// due about 30 times a second (frame_flag), and keys typed meanwhile are kept,
// at most 15, as the PC's keyboard buffer kept them; while it waits for the
// printer, the frames come from a clock thread of their own, which also takes
// a new size of the terminal. Raw mode: Ctrl-C and Ctrl-Z are keys.

#include <memory>
#include <stdexcept>

#include "screen/console_device.h"

namespace terminal {

// The terminal cannot show the screen at all: a type terminfo does not know,
// or one that cannot place the cursor (TERM=dumb).
struct UnusableTerminal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class TerminalDevice : public screen::ConsoleDevice {
public:
    TerminalDevice();  // throws UnusableTerminal
    ~TerminalDevice() override;
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;

    void present(const screen::Console& console, bool urgent) override;
    std::string poll_key(int wait_ms) override;
    std::string wait_key() override;
    void beep() override;
    const std::atomic<bool>* frame_flag() const override;
    void frame_due(const screen::Console& console) override;
    void wait_begins(const screen::Console& console) override;
    void wait_ends() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace terminal
