#pragma once
// The only way out of the console model: something that shows the cells, gives
// key texts and sounds the beep. The terminal presenter is one (terminal/), the
// tests' scripted keyboard is another, the batch mode's headless device a third.

#include <atomic>
#include <string>

namespace screen {

class Console;

// The user leaves the program with Ctrl-C from a screen that offers no other
// way out (the general error screen, a terminal too small to show the
// screen): thrown from the key read, it ends the program as the quit does,
// with the exit status left_with_ctrl_c.
struct LeaveProgram {};
inline constexpr int left_with_ctrl_c = 130;  // as a shell reports an interrupted program

class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;

    // Brings the display up to date with the model. With `urgent` false the
    // device may skip it when it presented very recently (polling loops call it
    // on every pass); before a blocking key read and a beep it is true.
    virtual void present(const Console& console, bool urgent) = 0;

    // The key text of the oldest waiting key, or the empty text. Waits at most
    // `wait_ms` milliseconds for one to arrive (0: returns at once).
    virtual std::string poll_key(int wait_ms) = 0;

    // Waits, without spinning, until a key arrives and returns its key text.
    virtual std::string wait_key() = 0;

    // A short tone; returns when it has ended, so three calls are three tones.
    virtual void beep() = 0;

    // While work runs (a report computing and printing) the console reads no
    // keys; it only changes. A device that shows those changes as they happen
    // raises this flag when a frame is due (about 30 a second), and the console
    // answers the first change that sees it with frame_due. So a change costs
    // the work one load of a flag, and a frame is never sent per change. A
    // device without a flag (null) is shown only when keys are read.
    virtual const std::atomic<bool>* frame_flag() const { return nullptr; }

    // A frame is due and the console has changed: show it, and take in the
    // keys typed meanwhile. Lowers the flag until the next frame is due.
    virtual void frame_due(const Console& console) { present(console, true); }

    // The work is about to wait outside the console (a printer that may keep
    // it waiting), and has stopped waiting. In between the console does not
    // change, and a device with a clock of its own may show it as it stands.
    virtual void wait_begins(const Console& console) { (void)console; }
    virtual void wait_ends() {}
};

}  // namespace screen
