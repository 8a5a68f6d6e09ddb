#include "shell/printer_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/virtual_device.h"

namespace {

// Tells whether the work is waiting outside the console, and on which console.
class WaitWatcher : public test_support::VirtualDevice {
public:
    void wait_begins(const screen::Console& console) override { waiting = &console; }
    void wait_ends() override { waiting = nullptr; }
    const screen::Console* waiting = nullptr;
};

// Records whether each send ran inside a wait; refuses the sends it is told to.
class WatchedPrinter : public platform::PrinterDevice {
public:
    explicit WatchedPrinter(WaitWatcher& device) : device_(device) {}
    void send(std::string_view bytes, int location) override {
        inside_wait.push_back(device_.waiting != nullptr);
        if (bytes == "refused") platform::fail(platform::error::device_fault, location);
    }
    std::vector<bool> inside_wait;

private:
    WaitWatcher& device_;
};

// Every send, refused or not, is a wait outside the console, and the wait ends with it.
TEST(PrinterWatch, EverySendIsAWaitOutsideTheConsole) {
    WaitWatcher device;
    screen::Console console{device};
    WatchedPrinter printer{device};
    shell::PrinterWatch watch{printer, console};
    watch.send("a", 1);
    EXPECT_EQ(device.waiting, nullptr);
    EXPECT_THROW(watch.send("refused", 2), platform::Failure);
    EXPECT_EQ(device.waiting, nullptr);
    watch.send("b", 3);
    EXPECT_EQ(printer.inside_wait, (std::vector<bool>{true, true, true}));
}

}  // namespace
