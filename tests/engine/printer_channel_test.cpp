#include "engine/printer_channel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/recording_printer.h"

namespace {

using engine::PrinterChannel;

using test_support::RecordingPrinter;

// Each operation sends its bytes in one piece: text unchanged, line ends 13 10, control bytes 12, 15, 18.
TEST(PrinterChannel, BytesOfEachOperation) {
    const struct {
        const char* name;
        void (*operation)(PrinterChannel&);
        std::string bytes;
    } cases[] = {
        {"print_text", [](PrinterChannel& p) { p.print_text("Cash \xb0 on hand"); }, "Cash \xb0 on hand"},
        {"print_line", [](PrinterChannel& p) { p.print_line("INSTRUCTIONS"); }, "INSTRUCTIONS\r\n"},
        {"print_line empty", [](PrinterChannel& p) { p.print_line(""); }, "\r\n"},
        {"print_using", [](PrinterChannel& p) { p.print_using("Total ###,###.## net", 1234.5); },
         "Total   1,234.50 net"},
        {"form_feed", [](PrinterChannel& p) { p.form_feed(); }, "\x0c\r\n"},
        {"condensed_pitch", [](PrinterChannel& p) { p.condensed_pitch(); }, "\x0f"},
        {"normal_pitch", [](PrinterChannel& p) { p.normal_pitch(); }, "\x12"},
    };
    for (const auto& c : cases) {
        RecordingPrinter device;
        PrinterChannel channel(device);
        channel.begin_printout();
        c.operation(channel);
        ASSERT_EQ(device.sends.size(), 1u) << c.name;
        EXPECT_EQ(device.sends[0], c.bytes) << c.name;
    }
}

// A printer line built by many operations without a line end stays one unbroken run of bytes.
TEST(PrinterChannel, LongLineGetsNoLineEndOfItsOwn) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    channel.set_line_width(engine::unlimited_line_width);
    channel.begin_printout();
    std::string expected;
    for (int i = 0; i < 30; ++i) {
        channel.print_text("0123456789");
        expected += "0123456789";
    }
    EXPECT_EQ(device.printed, expected);
    EXPECT_EQ(device.printed.size(), 300u);
    EXPECT_EQ(device.printed.find_first_of("\r\n"), std::string::npos);
}

// Bytes reach the printer in call order; empty text sends nothing at all.
TEST(PrinterChannel, CallOrderAndEmptyText) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    channel.begin_printout();
    channel.condensed_pitch();
    channel.print_text("");
    channel.print_text("A");
    channel.print_using("##.##", 2.675);
    channel.print_line("");
    channel.form_feed();
    channel.print_line("B");
    channel.normal_pitch();
    EXPECT_EQ(device.sends.size(), 7u);
    EXPECT_EQ(device.printed, "\x0f" "A 2.68\r\n\x0c\r\nB\r\n\x12");
}

// A refused send fails the operation that made it, each operation at its own location in 550-599.
TEST(PrinterChannel, RefusedSendFailsTheOperation) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    channel.begin_printout();
    channel.print_text("kept");
    device.refusals = 1000;
    void (*operations[])(PrinterChannel&) = {
        [](PrinterChannel& p) { p.print_text("x"); },        [](PrinterChannel& p) { p.print_line(""); },
        [](PrinterChannel& p) { p.print_using("#", 1); },    [](PrinterChannel& p) { p.form_feed(); },
        [](PrinterChannel& p) { p.condensed_pitch(); },      [](PrinterChannel& p) { p.normal_pitch(); },
    };
    std::set<int> locations;
    for (auto operation : operations) {
        try {
            operation(channel);
            ADD_FAILURE() << "no failure";
        } catch (const platform::Failure& failure) {
            EXPECT_EQ(failure.error_number, platform::error::out_of_paper);
            EXPECT_GE(failure.error_location, 550);
            EXPECT_LE(failure.error_location, 599);
            locations.insert(failure.error_location);
        }
    }
    EXPECT_EQ(locations.size(), 6u);
    EXPECT_EQ(device.printed, "kept");
}

// Bytes sent outside a printout reach the device only with the next printout's
// first byte, in the same send and in call order, a pitch byte held behind
// another replacing it; a printout that prints nothing leaves them held, and a
// refused send gives them up, never sending them twice. Each printout is begun
// and ended once on the device.
TEST(PrinterChannel, BytesOutsideAPrintoutGoWithTheNextOne) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    channel.normal_pitch();
    channel.print_text("A");
    channel.condensed_pitch();
    for (int i = 0; i < 1000; ++i) channel.normal_pitch();  // the last pitch byte is what counts
    EXPECT_EQ(channel.held_bytes(), "\x12" "A\x12");
    EXPECT_EQ(device.attempts, 0);
    EXPECT_EQ(device.printouts, 0);
    channel.begin_printout();  // prints nothing
    channel.end_printout();
    EXPECT_EQ(device.attempts, 0);
    channel.begin_printout();
    EXPECT_TRUE(device.in_printout);
    channel.print_text("B");
    channel.form_feed();
    channel.end_printout();
    channel.end_printout();  // nothing is on: nothing happens
    EXPECT_FALSE(device.in_printout);
    EXPECT_EQ(device.printouts, 2);
    EXPECT_EQ(device.sends, (std::vector<std::string>{"\x12" "A\x12" "B", "\f\r\n"}));

    channel.normal_pitch();
    channel.begin_printout();
    device.refusals = 1;
    EXPECT_THROW(channel.print_line("lost"), platform::Failure);
    channel.print_line("C");
    EXPECT_EQ(device.sends.back(), "C\r\n");
    EXPECT_TRUE(channel.held_bytes().empty());
}

// A format that cannot format a number fails before anything is sent.
TEST(PrinterChannel, BadFormatSendsNothing) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    channel.begin_printout();
    EXPECT_THROW(channel.print_using("Name: no field", 5), platform::Failure);
    EXPECT_TRUE(device.sends.empty());
}

// date_text is MM-DD-YYYY and time_text hh:mm:ss on the 24-hour clock, every part zero-padded.
TEST(PrinterChannel, DateAndTimeTexts) {
    const struct {
        platform::DateTime now;
        const char* date;
        const char* time;
    } cases[] = {
        {{1991, 3, 7, 14, 5, 9}, "03-07-1991", "14:05:09"},
        {{2026, 12, 31, 23, 59, 59}, "12-31-2026", "23:59:59"},
        {{2000, 1, 1, 0, 0, 0}, "01-01-2000", "00:00:00"},
        {{987, 10, 10, 9, 30, 0}, "10-10-0987", "09:30:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::date_text(c.now), c.date);
        EXPECT_EQ(engine::time_text(c.now), c.time);
    }
}

}  // namespace
