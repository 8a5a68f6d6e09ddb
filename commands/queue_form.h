#pragma once
// What quorvel-print decides from what a print queue says of itself: whether
// it takes a job now, the form the job takes, and the paper of its PDF pages.
// A queue that passes every format on as it is (a raw queue, as for a
// dot-matrix printer on a port) gets the printer bytes; any queue with a
// driver or a format of its own gets PDF pages.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print_queue.h"

namespace commands {

// What the service says of a queue (its IPP printer attributes).
struct QueueFacts {
    std::string name;                        // the queue, the default one found out
    bool stopped = false;                    // printer-state is stopped
    bool accepting = true;                   // printer-is-accepting-jobs
    std::string state_message;               // printer-state-message
    std::vector<std::string> state_reasons;  // printer-state-reasons
    std::vector<std::string> formats;        // document-format-supported
    std::string preferred_format;            // document-format-preferred; empty when it names none
    std::string default_media;               // media-default, "iso_a4_210x297mm"; empty when none
};

// Why the queue cannot take a job now: a kind of quorvel-print's answer and a
// message; nullopt when it can.
struct QueueRefusal {
    std::string_view kind;
    std::string message;
};
std::optional<QueueRefusal> queue_refusal(const QueueFacts& facts);

// The form asked for, or, when automatic, the one the queue takes.
platform::QueueForm choose_form(const QueueFacts& facts, platform::QueueForm asked);

// "a4" or "letter": the paper asked for, or else the queue's default media
// when that is A4, or else letter, the printer's own sheet.
std::string choose_paper(const QueueFacts& facts, std::string_view asked);

}  // namespace commands
