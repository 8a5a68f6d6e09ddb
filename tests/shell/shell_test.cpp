#include "shell/shell.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>

#include "screen/key_text.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shell_test::RecordingPrinter;
using shell_test::WatchedDevice;
using test_support::function_key;

// The scripted keyboard notes how deep the stack is and how much of the heap
// is in use at every key that is asked for.
class DepthDevice : public WatchedDevice {
public:
    using WatchedDevice::WatchedDevice;
    std::uintptr_t deepest = UINTPTR_MAX, shallowest = 0;
    std::vector<std::size_t> heap_at_menu;  // at every "P" handed out
    std::string wait_key() override {
        note();
        std::string key = WatchedDevice::wait_key();
        if (key == "P") heap_at_menu.push_back(mallinfo2().uordblks);
        return key;
    }
    std::string poll_key(int wait_ms) override {
        note();
        return WatchedDevice::poll_key(wait_ms);
    }

private:
    void note() {
        volatile char probe = 0;
        const auto here = reinterpret_cast<std::uintptr_t>(&probe);
        deepest = std::min(deepest, here);
        shallowest = std::max(shallowest, here);
    }
};

// Going back to the menu a thousand times, by F1, by a failed name test, by
// the error screen and by a restart, uses constant stack and memory; Q and
// ENTER end the program with status 0.
TEST(RunProgram, ThousandReturnsToTheMenuUseConstantStackAndMemory) {
    test_support::TempDir dir;
    dir.write("11-11.ACC", "");
    std::vector<std::string> script = {"m"};
    const int rounds = 1000;
    for (int i = 0; i < rounds; ++i) {
        // F1 in question 1; a wrong ledger name and F1; the instruction
        // prompt's Q, which restarts the program.
        for (const char* k : {"P"}) script.emplace_back(k);
        script.push_back(function_key(1));
        for (const char* k : {"P", "9", "9", "9", "9"}) script.emplace_back(k);
        script.push_back(function_key(1));
        for (const char* k : {"!", "Q", "m"}) script.emplace_back(k);
    }
    script.push_back("Q");
    script.push_back(screen::enter_key);
    DepthDevice device{script};
    RecordingPrinter printer;
    EXPECT_EQ(shell::run_program(device, printer), 0);
    EXPECT_EQ(device.keys_left(), 0u);
    EXPECT_EQ(device.beeps(), rounds);  // one per wrong ledger name
    EXPECT_EQ(printer.printed, std::string(3 * rounds + 1, '\x12'));
    EXPECT_LT(device.shallowest - device.deepest, 64u * 1024u);
    ASSERT_EQ(device.heap_at_menu.size(), 2u * rounds);
    // The heap in use at the hundredth visit and at the last is the same, but for
    // the keys of the script already handed out.
    EXPECT_LE(device.heap_at_menu.back(), device.heap_at_menu[200] + 1024);
}

// Error screens in a row: a printer that refuses byte 18 a thousand times
// costs no stack either.
TEST(RunProgram, RepeatedErrorScreensUseConstantStack) {
    test_support::TempDir dir;
    std::vector<std::string> script = {"M"};
    for (int i = 0; i < 1000; ++i) script.push_back(screen::enter_key);
    script.push_back("q");
    script.push_back(screen::enter_key);
    DepthDevice device{script};
    RecordingPrinter printer;
    printer.refusals = 1000;
    EXPECT_EQ(shell::run_program(device, printer), 0);
    EXPECT_EQ(device.beeps(), 3000);
    EXPECT_EQ(printer.printed, "\x12");
    EXPECT_LT(device.shallowest - device.deepest, 64u * 1024u);
}

// A script that runs out is not a failure: it leaves run_program.
TEST(RunProgram, OtherExceptionsLeaveTheProgram) {
    test_support::TempDir dir;
    WatchedDevice device{test_support::keys("m", "P")};
    RecordingPrinter printer;
    EXPECT_THROW(shell::run_program(device, printer), test_support::ScriptExhausted);
}

}  // namespace
