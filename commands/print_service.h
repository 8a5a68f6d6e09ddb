#pragma once
// The print service (CUPS) through its own client library, libcups: what a
// queue says of itself, and one job sent to it. Only quorvel-print links the
// library, so no other use of quorvel loads it.
//
// The service is the one that CUPS_SERVER, ~/.cups/client.conf or
// /etc/cups/client.conf names, as for lp; the default queue is lp's too
// (LPDEST, PRINTER, lpoptions -d, the service's default).

#include <stdexcept>
#include <string>
#include <string_view>

#include "commands/queue_form.h"

namespace commands {

// A refusal of the service, or a failure to reach it: a kind of
// quorvel-print's answer (platform::queue_answer) and the service's words.
struct ServiceFailure : std::runtime_error {
    std::string_view kind;
    ServiceFailure(std::string_view failure_kind, const std::string& message)
        : std::runtime_error(message), kind(failure_kind) {}
};

// Asks the queue (empty: the default queue) what it is and what it takes.
// Throws ServiceFailure.
QueueFacts ask_queue(const std::string& queue);

// Sends one job of one document, read from `fd` to its end, in `format` (a
// MIME type), to the queue with the user's saved options for it (lpoptions),
// as lp does. Returns the job's id, "QUEUE-NUMBER". Throws ServiceFailure; a
// job already made when the service refuses is cancelled.
std::string send_job(const std::string& queue, const std::string& title, const std::string& format, int fd);

}  // namespace commands
