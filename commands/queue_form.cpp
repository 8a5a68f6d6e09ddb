#include "commands/queue_form.h"

#include <algorithm>

namespace commands {
namespace {

constexpr std::string_view raw_format = "application/vnd.cups-raw";

bool lists(const std::vector<std::string>& values, std::string_view value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The state reasons of a printer that has run out of paper.
bool wants_paper(const std::vector<std::string>& reasons) {
    return std::any_of(reasons.begin(), reasons.end(), [](const std::string& reason) {
        return reason.starts_with("media-empty") || reason.starts_with("media-needed");
    });
}

std::string with_message(std::string text, const std::string& message) {
    return message.empty() ? text : text + ": " + message;
}

}  // namespace

std::optional<QueueRefusal> queue_refusal(const QueueFacts& facts) {
    if (facts.stopped && wants_paper(facts.state_reasons))
        return QueueRefusal{platform::queue_answer::out_of_paper,
                            with_message("the queue " + facts.name + " is out of paper", facts.state_message)};
    if (facts.stopped)
        return QueueRefusal{platform::queue_answer::stopped,
                            with_message("the queue " + facts.name + " is stopped", facts.state_message)};
    if (!facts.accepting)
        return QueueRefusal{platform::queue_answer::stopped,
                            with_message("the queue " + facts.name + " does not accept jobs", facts.state_message)};
    return std::nullopt;
}

// A raw queue takes raw data and prefers no format of its own; a queue with a
// driver also lists raw data (CUPS lets any queue pass it on), but names the
// format its driver prefers.
platform::QueueForm choose_form(const QueueFacts& facts, platform::QueueForm asked) {
    if (asked != platform::QueueForm::automatic) return asked;
    const bool prefers_own_format = !facts.preferred_format.empty() && facts.preferred_format != raw_format &&
                                    facts.preferred_format != "application/octet-stream";
    return lists(facts.formats, raw_format) && !prefers_own_format ? platform::QueueForm::raw
                                                                   : platform::QueueForm::pdf;
}

std::string choose_paper(const QueueFacts& facts, std::string_view asked) {
    if (!asked.empty()) return std::string(asked);
    const std::string& media = facts.default_media;
    return media.starts_with("iso_a4_") || media == "a4" || media == "A4" ? "a4" : "letter";
}

}  // namespace commands
