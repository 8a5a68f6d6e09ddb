#include "shell/shell.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "screen/console.h"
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
    EXPECT_EQ(printer.attempts, 0);  // the menu's byte 18 waits for a printout that never comes
    EXPECT_LT(device.shallowest - device.deepest, 64u * 1024u);
    ASSERT_EQ(device.heap_at_menu.size(), 2u * rounds);
    // The heap in use at the hundredth visit and at the last is the same, but for
    // the keys of the script already handed out.
    EXPECT_LE(device.heap_at_menu.back(), device.heap_at_menu[200] + 1024);
}

// Error screens in a row: a thousand reports on a printer that refuses every
// byte cost no stack either, and each ends at the menu.
TEST(RunProgram, RepeatedErrorScreensUseConstantStack) {
    test_support::TempDir dir;
    dir.write("11-11.ACC", "");
    dir.write("A.REP", "PTX,A\r\n");
    std::vector<std::string> script = {"M"};
    for (int i = 0; i < 1000; ++i) {
        for (const char* k : {"P", "1", "1", "1", "1", "A"}) script.emplace_back(k);
        script.push_back(screen::enter_key);
        script.emplace_back("M");
        script.push_back(screen::enter_key);  // the error screen
    }
    script.push_back("q");
    script.push_back(screen::enter_key);
    DepthDevice device{script};
    RecordingPrinter printer;
    printer.refusals = 1000;
    EXPECT_EQ(shell::run_program(device, printer), 0);
    EXPECT_EQ(device.keys_left(), 0u);
    EXPECT_EQ(device.beeps(), 3000);
    EXPECT_EQ(printer.attempts, 1000);
    EXPECT_EQ(printer.printed, "");
    EXPECT_LT(device.shallowest - device.deepest, 64u * 1024u);
}

// A script that runs out is not a failure: it leaves run_program.
TEST(RunProgram, OtherExceptionsLeaveTheProgram) {
    test_support::TempDir dir;
    WatchedDevice device{test_support::keys("m", "P")};
    RecordingPrinter printer;
    EXPECT_THROW(shell::run_program(device, printer), test_support::ScriptExhausted);
}

// The scripted keyboard that also remembers the console it last presented.
class ScreenDevice : public WatchedDevice {
public:
    using WatchedDevice::WatchedDevice;
    const screen::Console* shown = nullptr;
    void present(const screen::Console& console, bool urgent) override {
        shown = &console;
        WatchedDevice::present(console, urgent);
    }
    std::string row(int r) const { return shown != nullptr ? shown->row_text(r) : ""; }
};

// The program's own printer file: opened afresh for every report, so a
// LPT1.PRN moved away (to be laid out) keeps its report and the next report
// makes a new one; the menu's byte 18 goes with the next report; and a
// LPT1.PRN that leads into the books is never written: the report ends on the
// general error screen, which names the file and why, and the menu follows.
TEST(RunProgram, ThePrinterFileIsOpenedForEachReportAndNeverWritesTheBooks) {
    test_support::TempDir dir;
    dir.copy_sample("11-11.ACC");
    dir.copy_sample("11-11.TRN");
    dir.write("ONE.REP", "PTX,ONE\r\nLF\r\n");
    const std::string books = dir.read("11-11.ACC");
    const char* old = std::getenv("QUORVEL_PRINTER");
    const std::string saved = old != nullptr ? old : "";
    unsetenv("QUORVEL_PRINTER");

    std::vector<std::string> script = {"m"};
    const auto report = [&script] {
        for (const char* k : {"P", "1", "1", "1", "1", "O", "N", "E"}) script.emplace_back(k);
        script.push_back(screen::enter_key);
        script.emplace_back("M");
    };
    report();
    const std::size_t second_report = script.size();
    report();
    const std::size_t third_report = script.size();
    report();
    const std::size_t report_error = script.size();
    script.push_back(screen::enter_key);  // the error screen of the report
    const std::size_t menu_after_error = script.size();
    report();
    script.emplace_back("Q");
    script.push_back(screen::enter_key);
    const std::size_t all_keys = script.size();

    ScreenDevice device{script};
    std::vector<std::string> error_rows;
    std::string menu_row;
    device.on_key = [&] {
        const std::size_t next = all_keys - device.keys_left();
        const auto lpt1 = dir.path() / "LPT1.PRN";
        if (next == second_report && !dir.exists("FIRST.PRN")) std::filesystem::rename(lpt1, dir.path() / "FIRST.PRN");
        if (next == third_report && !std::filesystem::is_symlink(lpt1)) {
            std::filesystem::rename(lpt1, dir.path() / "SECOND.PRN");
            std::filesystem::create_symlink("11-11.ACC", lpt1);
        }
        if (next == report_error && error_rows.empty()) {
            error_rows = {device.row(2), device.row(8)};
            std::filesystem::remove(lpt1);
        }
        if (next == menu_after_error && menu_row.empty()) menu_row = device.row(9);
    };
    const int status = shell::run_program(device);
    if (old != nullptr) setenv("QUORVEL_PRINTER", saved.c_str(), 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(device.keys_left(), 0u);
    EXPECT_EQ(dir.read("FIRST.PRN"), "\x12ONE\r\n\f\r\n");
    EXPECT_EQ(dir.read("SECOND.PRN"), "\x12ONE\r\n\f\r\n");
    EXPECT_EQ(dir.read("LPT1.PRN"), "\x12ONE\r\n\f\r\n");
    EXPECT_EQ(dir.read("11-11.ACC"), books);
    ASSERT_EQ(error_rows.size(), 2u);
    EXPECT_EQ(error_rows[0].substr(0, 29), "Error 70  has occurred in 551");
    EXPECT_EQ(error_rows[1].substr(0, 68),
              "cannot open LPT1.PRN: the same file as 11-11.ACC, which is only read");
    EXPECT_NE(menu_row.find("Print report"), std::string::npos);
}

}  // namespace
