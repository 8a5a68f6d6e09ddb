/*
 * Asks a CUPS queue for its state and formats, and sends it one document as a job, turning
 * failures into ServiceFailure with a kind that quorvel-print can answer. ask_queue and send_job
 * each open a connection, look the queue up and release both on leaving, so neither needs the
 * other to have run first. What went wrong is mostly read from the library's last error, which the
 * next library call may replace, so it has to be read before anything else is asked of the
 * library. Once a job exists, send_job cancels it before reporting a failure.
 */
#include "commands/print_service.h"

#include <cups/cups.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace commands {
namespace {

namespace answer = platform::queue_answer;

// How long the library may wait to connect, and for any one answer. The
// program that started quorvel-print keeps its own, outer, time limit.
constexpr int connect_ms = 30000;
// In seconds, as httpSetTimeout takes it, while the limit above is in milliseconds for
// httpConnect2; both are half a minute.
constexpr double answer_seconds = 30;

// The kind of a refusal the library reports as its last error.
std::string_view kind_of(ipp_status_t status) {
    // Whatever is not listed becomes refused, even a success status, so the result means something
    // only after a call that failed.
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND: return answer::no_queue;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED: return answer::forbidden;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS: return answer::stopped;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_TIMEOUT: return answer::unreachable;
    default: return answer::refused;
    }
}

[[noreturn]] void fail_with_last_error(const std::string& doing) {
    // The library's text may be null or empty; the general wording for the status then takes its
    // place, so the message does not end at the colon.
    const char* said = cupsLastErrorString();
    throw ServiceFailure(kind_of(cupsLastError()), doing + ": " + (said != nullptr && *said ? said : ippErrorString(cupsLastError())));
}

// No password is ever asked for: there is no terminal to ask it on.
const char* no_password(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

// Closes the connection on every way out of a function, exceptions included. Pass it by reference:
// a copy would close the same connection a second time.
struct Connection {
    http_t* http = nullptr;
    ~Connection() {
        if (http != nullptr) httpClose(http);
    }
};

void connect(Connection& connection) {
    // A callback that returns null gives the authentication up, and kind_of reports that status as
    // forbidden.
    cupsSetPasswordCB2(no_password, nullptr);
    connection.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connect_ms, nullptr);
    if (connection.http == nullptr) {
        // Saved first, since the library calls that build the message may change errno.
        const int saved = errno;
        const char* said = cupsLastErrorString();
        throw ServiceFailure(answer::unreachable, std::string("cannot reach the print service at ") + cupsServer() +
                                                      ": " + (said != nullptr && *said ? said : std::strerror(saved)));
    }
    httpSetTimeout(connection.http, answer_seconds, nullptr, nullptr);
}

// The queue as lp finds it, with the user's saved options; the default
// queue when `queue` is empty.
struct Destination {
    // The caller owns what cupsGetNamedDest returns. As with Connection, a copy would free it
    // twice.
    cups_dest_t* dest = nullptr;
    ~Destination() {
        if (dest != nullptr) cupsFreeDests(1, dest);
    }
};

void find_destination(Connection& connection, const std::string& queue, Destination& destination) {
    // A null name asks the library for the default queue; an empty string would be looked up as a
    // name.
    destination.dest = cupsGetNamedDest(connection.http, queue.empty() ? nullptr : queue.c_str(), nullptr);
    if (destination.dest != nullptr) return;
    const ipp_status_t status = cupsLastError();
    // With no name given, a failed lookup means that there is no default queue, unless the service
    // could not be reached: that must not be told as a missing default.
    if (queue.empty() && kind_of(status) != answer::unreachable)
        throw ServiceFailure(answer::no_queue, "the print service has no default queue");
    // No destination, yet no error status either: the library looked and found nothing. kind_of
    // would call this refused, so it is settled before the general case.
    if (status <= IPP_STATUS_OK_CONFLICTING)
        throw ServiceFailure(answer::no_queue, "the print service has no queue " + queue);
    fail_with_last_error("the queue " + (queue.empty() ? std::string("(default)") : queue));
}

std::vector<std::string> values_of(ipp_t* response, const char* name) {
    std::vector<std::string> values;
    // IPP_TAG_ZERO matches an attribute of any type, so one function serves keywords, texts and
    // MIME types. A missing attribute gives an empty list.
    if (ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO)) {
        for (int i = 0, n = ippGetCount(attribute); i < n; ++i)
            if (const char* value = ippGetString(attribute, i, nullptr)) values.emplace_back(value);
    }
    return values;
}

// The first value, or empty when the queue does not send the attribute; choose_form and
// choose_paper read empty as no preference.
std::string value_of(ipp_t* response, const char* name) {
    std::vector<std::string> values = values_of(response, name);
    return values.empty() ? std::string() : values.front();
}

// The host only helps to name the queue: the request travels on the connection already open, so
// "localhost" serves even when the service runs elsewhere.
std::string printer_uri(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    return uri;
}

}  // namespace

QueueFacts ask_queue(const std::string& queue) {
    Connection connection;
    connect(connection);
    Destination destination;
    find_destination(connection, queue, destination);
    QueueFacts facts;
    // For an empty `queue` this is where the default queue gets its name, which the request below
    // and later send_job go by.
    facts.name = destination.dest->name;

    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printer_uri(facts.name).c_str());
    static const char* const wanted[] = {"printer-state",          "printer-state-message",
                                         "printer-state-reasons",  "printer-is-accepting-jobs",
                                         "document-format-supported", "document-format-preferred",
                                         "media-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(wanted)), nullptr, wanted);
    // cupsDoRequest frees the request itself, so only the response needs an owner here.
    std::unique_ptr<ipp_t, void (*)(ipp_t*)> response(cupsDoRequest(connection.http, request, "/"), ippDelete);
    // A refusal can come with a response or without one, so both the pointer and the status are
    // tested.
    if (response == nullptr || cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        fail_with_last_error("the queue " + facts.name);

    // An attribute that the queue leaves out keeps the default of QueueFacts: not stopped, and
    // accepting jobs. Silence is thus not taken as a refusal.
    if (ipp_attribute_t* state = ippFindAttribute(response.get(), "printer-state", IPP_TAG_ENUM))
        facts.stopped = ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
    if (ipp_attribute_t* accepting = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        facts.accepting = ippGetBoolean(accepting, 0) != 0;
    facts.state_message = value_of(response.get(), "printer-state-message");
    facts.state_reasons = values_of(response.get(), "printer-state-reasons");
    facts.formats = values_of(response.get(), "document-format-supported");
    facts.preferred_format = value_of(response.get(), "document-format-preferred");
    facts.default_media = value_of(response.get(), "media-default");
    return facts;
}

std::string send_job(const std::string& queue, const std::string& title, const std::string& format, int fd) {
    Connection connection;
    connect(connection);
    Destination destination;
    find_destination(connection, queue, destination);
    const std::string name = destination.dest->name;
    // Makes the job without a document yet; the user's saved options go with it. From here on a
    // failure has to cancel the job, or it would stay in the queue unfinished.
    const int job = cupsCreateJob(connection.http, name.c_str(), title.c_str(), destination.dest->num_options,
                                  destination.dest->options);
    if (job == 0) fail_with_last_error("the queue " + name + " refused the job");
    const auto refused = [&](const std::string& doing) {
        // Built before the cancel, because cupsCancelJob2 replaces the last error that the kind
        // and the message come from. The lambda always throws, so the code after a call to it runs
        // only on success.
        const ServiceFailure failure(kind_of(cupsLastError()),
                                     doing + ": " + (cupsLastErrorString() != nullptr ? cupsLastErrorString() : ""));
        cupsCancelJob2(connection.http, name.c_str(), job, 0);
        throw failure;
    };
    // The final 1 says that this is the job's last document. HTTP_STATUS_CONTINUE means that the
    // service is ready for its data.
    if (cupsStartDocument(connection.http, name.c_str(), job, title.c_str(), format.c_str(), 1) != HTTP_STATUS_CONTINUE)
        refused("the queue " + name + " refused the job");
    std::vector<char> chunk(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        // A failure of the local file and not of the service, so the kind is broken and the words
        // come from errno, saved before the cancel can change it.
        if (got < 0) {
            const int saved = errno;
            cupsCancelJob2(connection.http, name.c_str(), job, 0);
            throw ServiceFailure(answer::broken, std::string("cannot read the job back: ") + std::strerror(saved));
        }
        if (got == 0) break;
        if (cupsWriteRequestData(connection.http, chunk.data(), static_cast<std::size_t>(got)) != HTTP_STATUS_CONTINUE)
            refused("the queue " + name + " stopped taking the job");
    }
    // The service's verdict on the whole document comes only here, so no id is returned before it.
    if (cupsFinishDocument(connection.http, name.c_str()) > IPP_STATUS_OK_CONFLICTING)
        refused("the queue " + name + " refused the job");
    // The form that lp shows: job 42 on the queue "office" is "office-42".
    return name + "-" + std::to_string(job);
}

}  // namespace commands
