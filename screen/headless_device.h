#pragma once
// A console device with no screen and no keyboard, for runs without a terminal
// (the batch mode, the tools and benchmarks): nothing is shown, every key read
// is ENTER at once (so the prompt of a command error returns), polls find no
// key, and the beep is silent.

#include <string>

#include "screen/console_device.h"
#include "screen/key_text.h"

namespace screen {

class HeadlessDevice : public ConsoleDevice {
public:
    void present(const Console&, bool) override {}
    std::string poll_key(int) override { return no_key; }
    std::string wait_key() override { return enter_key; }
    void beep() override {}
};

}  // namespace screen
