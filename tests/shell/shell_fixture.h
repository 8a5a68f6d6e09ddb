#pragma once
// What the shell's tests share: a printer that records (or refuses) bytes, a
// scripted keyboard that can look at the screen whenever a key is asked for,
// and a program in a fresh temporary directory whose steps can be followed
// until a chosen step is reached.

#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/printer_device.h"
#include "shell/program.h"
#include "tests/support/recording_printer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_device.h"

namespace shell_test {

using test_support::RecordingPrinter;

// The scripted keyboard, with a hook that runs before each key is handed out
// (poll or wait) and at each beep, so a test can look at the screen then.
class WatchedDevice : public test_support::VirtualDevice {
public:
    using VirtualDevice::VirtualDevice;
    std::function<void()> on_key;
    std::function<void()> on_beep;
    std::string poll_key(int wait_ms) override {
        if (on_key) on_key();
        return VirtualDevice::poll_key(wait_ms);
    }
    std::string wait_key() override {
        if (on_key) on_key();
        return VirtualDevice::wait_key();
    }
    void beep() override {
        if (on_beep) on_beep();
        VirtualDevice::beep();
    }
};

// Thrown by the step observer when the watched step is reached.
struct Reached : std::exception {};

struct ProgramFixture {
    test_support::TempDir dir;
    WatchedDevice device;
    RecordingPrinter printer;
    shell::Program program{device, printer, [] { return platform::DateTime{1991, 3, 7, 14, 5, 9}; }};

    ProgramFixture() { program.title_pass_ms = 0; }

    void keys(const std::vector<std::string>& k) { device.add_keys(k); }

    // Runs steps from `first` until one of `stops` is about to run; returns
    // every step that ran (the first included) and the stop reached last.
    std::vector<shell::Step> run_until(shell::Step first, std::initializer_list<shell::Step> stops) {
        std::vector<shell::Step> trail;
        const std::vector<shell::Step> stop_set(stops);
        program.step_observer = [&](shell::Step step) {
            trail.push_back(step);
            for (shell::Step s : stop_set)
                if (s == step && trail.size() > 1) throw Reached();
        };
        try {
            shell::run_steps(program, first);
        } catch (const Reached&) {
        }
        program.step_observer = nullptr;
        return trail;
    }

    std::string row(int r) const { return program.console.row_text(r); }      // UTF-8
    std::string bytes(int r) const { return program.console.row_bytes(r); }  // one byte a column
};

}  // namespace shell_test
