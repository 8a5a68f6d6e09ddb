#include "engine/printer_channel.h"

#include "platform/failure.h"
#include "values/print_using.h"

namespace engine {

namespace {

// Where a printer operation failed: the step named on the error screen.
constexpr int location_print_text = 551;
constexpr int location_print_line = 552;
constexpr int location_print_using = 553;
constexpr int location_form_feed = 554;
constexpr int location_condensed_pitch = 555;
constexpr int location_normal_pitch = 556;
constexpr int location_abandon_printout = 557;
constexpr int location_begin_printout = 558;
constexpr int location_end_printout = 559;

constexpr std::string_view line_end = "\r\n";
constexpr char condensed_byte = '\x0f';
constexpr char normal_byte = '\x12';

std::string two_digits(int n) {
    char text[3] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10), '\0'};
    return text;
}

}  // namespace

void PrinterChannel::begin_printout(std::string_view title) {
    // A printout left without its end (a failure) is over now.
    abandon_printout();
    in_printout_ = true;
    try {
        device_.begin_printout(title, location_begin_printout);
    } catch (...) {
        in_printout_ = false;
        throw;
    }
}

void PrinterChannel::end_printout() {
    if (!in_printout_) return;
    flush();
    in_printout_ = false;
    device_.end_printout(location_end_printout);
}

// What was put reaches the printer first: those operations are done.
void PrinterChannel::abandon_printout() {
    if (!in_printout_) return;
    flush();
    in_printout_ = false;
    device_.abandon_printout(location_abandon_printout);
}

// The held bytes go first, with the bytes of the operation that takes them
// into the printout, and fail as its bytes.
void PrinterChannel::send(std::string_view bytes, int location) {
    if (!in_printout_) {
        held_.append(bytes);
        return;
    }
    const std::uint64_t begin = bytes_put();
    block_.append(held_);
    held_.clear();
    block_.append(bytes);
    pieces_.push_back({begin, bytes_put(), location});
    if (block_.size() >= printer_block_bytes) send_block(block_.size() / printer_block_bytes * printer_block_bytes);
}

void PrinterChannel::flush() { send_block(block_.size()); }

// Sends the first `size` bytes of the block. A refusal gives up the whole
// block, whatever the printer took of it: nothing is kept back for a second
// attempt, and what the printer took is never sent again.
void PrinterChannel::send_block(std::size_t size) {
    if (size == 0) return;
    try {
        device_.send(std::string_view(block_).substr(0, size), pieces_.front().location);
    } catch (platform::Failure& failure) {
        const auto* refusal = dynamic_cast<const platform::PrinterRefusal*>(&failure);
        const std::uint64_t refused = sent_ + (refusal != nullptr ? refusal->taken : 0);
        // The operation holding the first byte not taken is the one that failed.
        auto failed = pieces_.begin();
        while (failed + 1 != pieces_.end() && failed->end <= refused) ++failed;
        failure.move_to(failed->location);
        const std::uint64_t begins = failed->begin;
        sent_ = bytes_put();
        block_.clear();
        pieces_.clear();
        if (settled_) settled_(begins, true);
        throw;
    }
    block_.erase(0, size);
    sent_ += size;
    auto done = pieces_.begin();
    while (done != pieces_.end() && done->end <= sent_) ++done;
    pieces_.erase(pieces_.begin(), done);
    if (settled_) settled_(sent_, false);
}

// Empty text sends nothing, so a printer that is off does not fail on nothing.
void PrinterChannel::print_text(std::string_view text) {
    if (!text.empty()) send(text, location_print_text);
}

void PrinterChannel::print_line(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + line_end.size());
    bytes.append(text).append(line_end);
    send(bytes, location_print_line);
}

void PrinterChannel::print_using(std::string_view format, double value) {
    std::string bytes = values::format_using(format, value);
    if (!bytes.empty()) send(bytes, location_print_using);
}

void PrinterChannel::form_feed() { send("\f\r\n", location_form_feed); }

// A pitch byte held right behind another replaces it: the printer would end in
// the same pitch, and a menu entered a thousand times holds one byte, not a
// thousand.
void PrinterChannel::pitch(char byte, int location) {
    if (!in_printout_ && !held_.empty() && (held_.back() == condensed_byte || held_.back() == normal_byte))
        held_.pop_back();
    send(std::string_view(&byte, 1), location);
}

void PrinterChannel::condensed_pitch() { pitch(condensed_byte, location_condensed_pitch); }

void PrinterChannel::normal_pitch() { pitch(normal_byte, location_normal_pitch); }

std::string date_text(const platform::DateTime& now) {
    std::string text = two_digits(now.month);
    text.append("-").append(two_digits(now.day)).append("-");
    return text.append(two_digits(now.year / 100)).append(two_digits(now.year));
}

std::string time_text(const platform::DateTime& now) {
    std::string text = two_digits(now.hour);
    return text.append(":").append(two_digits(now.minute)).append(":").append(two_digits(now.second));
}

}  // namespace engine
