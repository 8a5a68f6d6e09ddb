#include "engine/printer_channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/recording_printer.h"

namespace {

using engine::PrinterChannel;

using test_support::RecordingPrinter;

// Each operation puts its bytes in the block, which reaches the printer at the flush: text unchanged,
// line ends 13 10, control bytes 12, 15, 18.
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
        channel.begin_printout("");
        c.operation(channel);
        EXPECT_EQ(device.attempts, 0) << c.name;
        EXPECT_TRUE(channel.pending()) << c.name;
        channel.flush();
        ASSERT_EQ(device.sends.size(), 1u) << c.name;
        EXPECT_EQ(device.sends[0], c.bytes) << c.name;
        EXPECT_FALSE(channel.pending()) << c.name;
    }
}

// A printer line built by many operations without a line end stays one unbroken run of bytes.
TEST(PrinterChannel, LongLineGetsNoLineEndOfItsOwn) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    channel.set_line_width(engine::unlimited_line_width);
    channel.begin_printout("");
    std::string expected;
    for (int i = 0; i < 30; ++i) {
        channel.print_text("0123456789");
        expected += "0123456789";
    }
    channel.end_printout();
    EXPECT_EQ(device.printed, expected);
    EXPECT_EQ(device.printed.size(), 300u);
    EXPECT_EQ(device.printed.find_first_of("\r\n"), std::string::npos);
}

// Bytes reach the printer in call order; empty text sends nothing at all.
TEST(PrinterChannel, CallOrderAndEmptyText) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    channel.begin_printout("");
    channel.condensed_pitch();
    channel.print_text("");
    channel.print_text("A");
    channel.print_using("##.##", 2.675);
    channel.print_line("");
    channel.form_feed();
    channel.print_line("B");
    channel.normal_pitch();
    channel.end_printout();
    EXPECT_EQ(device.sends.size(), 1u);
    EXPECT_EQ(device.printed, "\x0f" "A 2.68\r\n\x0c\r\nB\r\n\x12");
}

// A refused block fails at the operation whose bytes were refused, each operation at its own location in
// 550-599.
TEST(PrinterChannel, RefusedSendFailsTheOperation) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    channel.begin_printout("");
    channel.print_text("kept");
    channel.flush();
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
            channel.flush();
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
    EXPECT_FALSE(channel.pending());
}

// Bytes sent outside a printout reach the device only with the next printout's
// first byte, in the same block and in call order, a pitch byte held behind
// another replacing it; a printout that prints nothing leaves them held, and a
// refused block gives them up, never sending them twice. Each printout is begun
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
    channel.begin_printout("");  // prints nothing
    channel.end_printout();
    EXPECT_EQ(device.attempts, 0);
    channel.begin_printout("");
    EXPECT_TRUE(device.in_printout);
    channel.print_text("B");
    channel.form_feed();
    channel.end_printout();
    channel.end_printout();  // nothing is on: nothing happens
    EXPECT_FALSE(device.in_printout);
    EXPECT_EQ(device.printouts, 2);
    EXPECT_EQ(device.sends, (std::vector<std::string>{"\x12" "A\x12" "B\f\r\n"}));

    channel.normal_pitch();
    channel.begin_printout("");
    device.refusals = 1;
    channel.print_line("lost");
    try {
        channel.flush();
        ADD_FAILURE() << "no failure";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.error_location, 552);  // the held pitch byte fails as the bytes that took it
    }
    channel.print_line("C");
    channel.flush();
    EXPECT_EQ(device.sends.back(), "C\r\n");
    EXPECT_TRUE(channel.held_bytes().empty());
}

// Bytes reach the printer in whole blocks: nothing goes until the block holds
// printer_block_bytes, then every whole block in one send, an operation
// longer than a block with it; the rest goes when the printout ends.
TEST(PrinterChannel, BytesGoInWholeBlocks) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    channel.begin_printout("");
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        channel.print_text("0123456789");
        channel.print_line("");
        expected += "0123456789\r\n";
        if (i == 100) {
            EXPECT_EQ(device.attempts, 0);
        }
    }
    const std::size_t block = engine::printer_block_bytes;
    ASSERT_EQ(device.sends.size(), expected.size() / block);
    for (const std::string& send : device.sends) EXPECT_EQ(send.size(), block);
    channel.print_text(std::string(3 * block, 'x'));
    expected += std::string(3 * block, 'x');
    ASSERT_EQ(device.sends.size(), expected.size() / block - 3 + 1);
    EXPECT_EQ(device.sends.back().size(), 3 * block);
    channel.print_line("END");
    expected += "END\r\n";
    EXPECT_TRUE(channel.pending());
    channel.end_printout();
    EXPECT_EQ(device.sends.back().size(), expected.size() % block);
    EXPECT_EQ(device.printed, expected);
    EXPECT_EQ(channel.bytes_put(), expected.size());
}

// An operation whose bytes were cut by a block's end and refused in the next
// block fails as itself, and the mark goes back to where its bytes began.
TEST(PrinterChannel, AnOperationAcrossTwoBlocks) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    std::vector<std::pair<std::uint64_t, bool>> marks;
    channel.watch_settled([&](std::uint64_t through, bool refused) { marks.emplace_back(through, refused); });
    channel.begin_printout("");
    channel.print_text(std::string(4000, 'a'));
    channel.print_line(std::string(200, 'b'));
    EXPECT_EQ(device.printed.size(), engine::printer_block_bytes);
    device.refusals = 1;
    try {
        channel.flush();
        ADD_FAILURE() << "no failure";
    } catch (const platform::Failure& failure) {
        EXPECT_EQ(failure.error_location, 552);
    }
    EXPECT_EQ(marks, (std::vector<std::pair<std::uint64_t, bool>>{{4096, false}, {4000, true}}));
    EXPECT_EQ(device.printed, std::string(4000, 'a') + std::string(96, 'b'));
}

// A printer that runs out of paper part way through a block: the failure is
// that of the operation whose bytes were the first it did not take, the
// settled mark is where that operation's bytes begin, the printer has exactly
// the bytes it took, and what comes after is sent once, never the bytes
// taken again nor those of the operations after the failed one.
TEST(PrinterChannel, ARefusalPartWayNamesTheOperationWhoseBytesFailed) {
    // FIRST went in an earlier block; then, at these offsets of the block:
    //   [0,7) print_text 551, [7,9) print_line 552, [9,15) print_using 553,
    //   [15,18) form_feed 554, [18,19) condensed 555, [19,23) print_text 551,
    //   [23,24) normal 556, [24,29) print_line 552.
    const std::string block = "HEADING\r\n 75.00\f\r\n\x0fTAIL\x12" "END\r\n";
    const struct {
        std::size_t room;  // bytes of the block the printer takes
        int location;      // 0: no failure
        std::size_t begins;
    } cases[] = {
        {0, 551, 0},   {6, 551, 0},   {7, 552, 7},   {8, 552, 7},   {9, 553, 9},   {14, 553, 9},
        {15, 554, 15}, {17, 554, 15}, {18, 555, 18}, {19, 551, 19}, {22, 551, 19}, {23, 556, 23},
        {24, 552, 24}, {28, 552, 24}, {29, 0, 29},
    };
    for (const auto& c : cases) {
        RecordingPrinter device;
        PrinterChannel channel(device);
        std::vector<std::uint64_t> marks;
        channel.watch_settled([&](std::uint64_t through, bool) { marks.push_back(through); });
        channel.begin_printout("");
        channel.print_text("FIRST");
        channel.flush();
        device.room = c.room;
        channel.print_text("HEADING");
        channel.print_line("");
        channel.print_using("###.##", 75);
        channel.form_feed();
        channel.condensed_pitch();
        channel.print_text("TAIL");
        channel.normal_pitch();
        channel.print_line("END");
        int location = 0;
        try {
            channel.flush();
        } catch (const platform::Failure& failure) {
            location = failure.error_location;
            EXPECT_EQ(failure.error_number, platform::error::out_of_paper) << c.room;
            EXPECT_NE(std::string(failure.what()).find("in " + std::to_string(c.location)), std::string::npos)
                << failure.what();
        }
        EXPECT_EQ(location, c.location) << c.room;
        EXPECT_EQ(marks, (std::vector<std::uint64_t>{5, 5 + c.begins})) << c.room;
        EXPECT_EQ(device.printed, "FIRST" + block.substr(0, c.room)) << c.room;
        EXPECT_FALSE(channel.pending()) << c.room;
        device.room.reset();
        channel.print_text("NEXT");
        channel.end_printout();
        EXPECT_EQ(device.printed, "FIRST" + block.substr(0, c.room) + "NEXT") << c.room;
    }
}

// A format that cannot format a number fails before anything is sent.
TEST(PrinterChannel, BadFormatSendsNothing) {
    RecordingPrinter device;
    PrinterChannel channel(device);
    channel.begin_printout("");
    EXPECT_THROW(channel.print_using("Name: no field", 5), platform::Failure);
    EXPECT_FALSE(channel.pending());
    channel.end_printout();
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
