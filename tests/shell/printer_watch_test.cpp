#include "shell/printer_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "platform/failure.h"
#include "tests/support/fifo_spooler.h"
#include "tests/support/temp_dir.h"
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

// Remembers row 25 as each present showed it.
class RowWatcher : public WaitWatcher {
public:
    void present(const screen::Console& console, bool urgent) override {
        shown.push_back(console.row_text(25));
        WaitWatcher::present(console, urgent);
    }
    std::vector<std::string> shown;
};

// A printer that takes nothing for the notice time is said to be not
// responding on row 25, shown at once, over what the row held; when it takes
// bytes again the row is put back as it was and the rest of the screen, the
// cursor and the colours were never touched. A printer that gives up in the
// end puts the row back too.
TEST(PrinterWatch, APrinterNotRespondingIsShownOnRow25UntilItGoesOn) {
    using std::chrono::milliseconds;
    const std::string bytes(1 << 20, 'x');
    for (const bool gives_up : {false, true}) {
        test_support::TempDir dir;
        ASSERT_EQ(mkfifo("SPOOL", 0600), 0);
        test_support::FifoSpooler spooler("SPOOL", {milliseconds(0), 65536, 100000});
        platform::FilePrinter printer("SPOOL", platform::FilePrinter::Mode::append,
                                      {milliseconds(200), milliseconds(gives_up ? 1000 : 10000)});
        RowWatcher device;
        screen::Console console{device};
        shell::PrinterWatch watch{printer, console};
        console.move_cursor(25, 1);
        console.write_text("F1 back to the menu");
        console.move_cursor(3, 7);
        console.set_colours(11, 1);
        const screen::Console::RowCells legend = console.row_cells(25);
        std::thread resumer;
        if (!gives_up)
            resumer = std::thread([&spooler] {
                std::this_thread::sleep_for(milliseconds(700));
                spooler.resume();
            });
        watch.begin_printout(558);
        if (gives_up) EXPECT_THROW(watch.send(bytes, 551), platform::Failure);
        else watch.send(bytes, 551);
        watch.end_printout(559);
        if (resumer.joinable()) resumer.join();

        const std::string notice = "The printer is not responding; waiting up to " +
                                   std::string(gives_up ? "1 second" : "10 seconds") + ": SPOOL";
        const std::string centred = std::string((80 - notice.size()) / 2, ' ') + notice;
        bool shown = false;
        for (const std::string& row : device.shown) shown = shown || row.starts_with(centred);
        EXPECT_TRUE(shown) << gives_up;
        EXPECT_TRUE(console.row_cells(25) == legend) << gives_up;
        EXPECT_EQ(console.cursor_row(), 3);
        EXPECT_EQ(console.cursor_column(), 7);
        EXPECT_EQ(console.fg(), 11);
        EXPECT_EQ(device.waiting, nullptr);
        if (!gives_up) {
            EXPECT_EQ(spooler.jobs(1, milliseconds(10000)).size(), 1u);
        }
    }
}

}  // namespace
