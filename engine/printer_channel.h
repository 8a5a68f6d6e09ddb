#pragma once
// The one path to the printer: report output, the form feeds that end reports,
// the pitch bytes and the instruction documents. A write-only byte stream in
// call order, text sent unchanged; a printer line ends only where an operation
// ends it (13, 10). Control bytes: 12 form feed, 15 condensed, 18 normal pitch.
//
// Bytes go to the device in printouts (a report, the instructions), each begun
// and ended here, so that a destination read as a stream gets each printout
// whole. Bytes sent outside a printout (the main menu's normal-pitch byte) are
// held and go ahead of the next printout's first byte, never on their own; of
// pitch bytes held one behind the other only the last is kept.
//
// Inside a printout, bytes reach the printer in whole blocks of 4 KB, and
// always before anything the user can see waits: the channel sends its block
// when the printout ends or is abandoned, and whoever is about to wait (a key,
// a screen, the end of the run) calls flush first. A block the printer refuses
// part way fails with the error location of the operation that put the first
// byte it did not take; the bytes it took are never sent again, and the
// operations after the failed one are given up, as if they had never run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/printer_device.h"

namespace engine {

inline constexpr int unlimited_line_width = 255;

// Bytes go to the printer in whole blocks of this many bytes, the size of a
// pipe's page: a FIFO that a spooler reads fills every page of its buffer,
// where a write a little longer than a page would take two pages. What is left
// over waits for the next block.
inline constexpr std::size_t printer_block_bytes = 4096;

// Told each time the printer has taken bytes, or refused them. Marks count the
// bytes put into printouts (see PrinterChannel::bytes_put). Once the printer
// has taken them, `through` is the mark up to which it has everything. After a
// refusal (`refused`), `through` is where the bytes of the failed operation
// begin, and nothing put from there on will ever reach the printer. Output
// that must not run ahead of the printer (the batch mode's trace) is held with
// the mark of when it was made, and goes out once its mark is through.
using SettledWatcher = std::function<void(std::uint64_t through, bool refused)>;

class PrinterChannel {
public:
    explicit PrinterChannel(platform::PrinterDevice& device) : device_(device) {}

    // 255 means no limit: the channel never inserts a line end of its own.
    void set_line_width(int width) { line_width_ = width; }
    int line_width() const { return line_width_; }

    void print_text(std::string_view text);
    void print_line(std::string_view text);                // the text and a line end
    void print_using(std::string_view format, double value);  // no line end
    void form_feed();                                       // 12, then a line end
    void condensed_pitch();                                 // 15
    void normal_pitch();                                    // 18
    // A report or the instructions begin, titled by what they print
    // ("BALANCE.REP 11-11"). The held bytes stay held until the printout's
    // first byte, so a printout that prints nothing sends nothing. A printout
    // still on (a failure cut it short) is abandoned first.
    void begin_printout(std::string_view title);
    // The printout is over and whole: a print queue gets it as one job now.
    // Nothing when none is on.
    void end_printout();
    // The printout is over, cut short by a failure: a stream keeps what it
    // got, a print queue never gets it. Nothing when none is on.
    void abandon_printout();
    const std::string& held_bytes() const { return held_; }

    // Sends every byte put so far; a refusal fails at the location of the
    // operation whose bytes were refused. Nothing when none are waiting.
    void flush();
    // Bytes put into printouts so far, held bytes counted when they join one:
    // the mark of what has been printed, for a SettledWatcher.
    std::uint64_t bytes_put() const { return sent_ + block_.size(); }
    // Bytes are put that have not yet reached the printer.
    bool pending() const { return !block_.empty(); }
    void watch_settled(SettledWatcher watcher) { settled_ = std::move(watcher); }

private:
    // An operation's bytes, from mark `begin` up to `end`, and its location.
    struct Piece {
        std::uint64_t begin;
        std::uint64_t end;
        int location;
    };
    void send(std::string_view bytes, int location);
    void send_block(std::size_t size);
    void pitch(char byte, int location);

    platform::PrinterDevice& device_;
    int line_width_ = unlimited_line_width;
    bool in_printout_ = false;
    std::string held_;  // sent outside a printout, for the next one
    std::string block_;          // put in the printout, not yet sent; begins at mark sent_
    std::vector<Piece> pieces_;  // the operations with bytes in the block, in order
    std::uint64_t sent_ = 0;     // bytes put before the block
    SettledWatcher settled_;
};

// MM-DD-YYYY and hh:mm:ss (24-hour clock).
std::string date_text(const platform::DateTime& now);
std::string time_text(const platform::DateTime& now);

}  // namespace engine
