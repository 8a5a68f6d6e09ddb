#include "commands/queue_form.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using commands::QueueFacts;
using platform::QueueForm;

const std::vector<std::string> every_format = {"application/octet-stream", "application/pdf",
                                               "application/postscript", "application/vnd.cups-raw", "text/plain"};

// A raw queue (every format, none preferred) gets the printer bytes; a queue
// with a driver gets PDF, though CUPS lists raw data for it too; what the
// user asks for wins.
TEST(QueueForm, ChosenFromTheQueueFormats) {
    const struct {
        const char* what;
        std::vector<std::string> formats;
        std::string preferred;
        QueueForm asked;
        QueueForm expected;
    } cases[] = {
        {"raw queue", every_format, "", QueueForm::automatic, QueueForm::raw},
        {"raw queue, raw preferred", every_format, "application/vnd.cups-raw", QueueForm::automatic, QueueForm::raw},
        {"raw queue, PDF asked", every_format, "", QueueForm::pdf, QueueForm::pdf},
        {"PDF driver", {"application/octet-stream", "application/pdf", "application/vnd.cups-raw"}, "application/pdf",
         QueueForm::automatic, QueueForm::pdf},
        {"raster driver", {"application/pdf", "application/vnd.cups-raw", "image/pwg-raster"}, "image/pwg-raster",
         QueueForm::automatic, QueueForm::pdf},
        {"PDF driver, raw asked", {"application/pdf", "application/vnd.cups-raw"}, "application/pdf", QueueForm::raw,
         QueueForm::raw},
        {"no raw data", {"application/pdf", "image/urf"}, "", QueueForm::automatic, QueueForm::pdf},
        {"says nothing", {}, "", QueueForm::automatic, QueueForm::pdf},
    };
    for (const auto& c : cases) {
        QueueFacts facts;
        facts.formats = c.formats;
        facts.preferred_format = c.preferred;
        EXPECT_EQ(commands::choose_form(facts, c.asked), c.expected) << c.what;
    }
}

// The paper asked for, else A4 when the queue's default media is A4, else letter.
TEST(QueueForm, PaperFromTheDefaultMedia) {
    const struct {
        const char* media;
        const char* asked;
        const char* expected;
    } cases[] = {
        {"iso_a4_210x297mm", "", "a4"}, {"na_letter_8.5x11in", "", "letter"}, {"", "", "letter"},
        {"iso_a5_148x210mm", "", "letter"}, {"na_legal_8.5x14in", "", "letter"}, {"iso_a4_210x297mm", "letter", "letter"},
        {"na_letter_8.5x11in", "a4", "a4"},
    };
    for (const auto& c : cases) {
        QueueFacts facts;
        facts.default_media = c.media;
        EXPECT_EQ(commands::choose_paper(facts, c.asked), c.expected) << c.media << " " << c.asked;
    }
}

// A stopped queue, one out of paper, and one that rejects jobs take no job;
// the message names the queue and keeps the service's words.
TEST(QueueForm, QueuesThatTakeNoJob) {
    namespace answer = platform::queue_answer;
    const struct {
        bool stopped, accepting;
        std::vector<std::string> reasons;
        std::string message;
        std::string_view kind;
        const char* text;
    } cases[] = {
        {true, true, {"paused"}, "Paper jam", answer::stopped, "the queue office is stopped: Paper jam"},
        {true, true, {"paused"}, "", answer::stopped, "the queue office is stopped"},
        {true, true, {"media-empty-error"}, "", answer::out_of_paper, "the queue office is out of paper"},
        {true, true, {"media-needed"}, "Load letter", answer::out_of_paper, "the queue office is out of paper: Load letter"},
        {false, false, {"none"}, "Rejecting Jobs", answer::stopped, "the queue office does not accept jobs: Rejecting Jobs"},
    };
    for (const auto& c : cases) {
        QueueFacts facts;
        facts.name = "office";
        facts.stopped = c.stopped;
        facts.accepting = c.accepting;
        facts.state_reasons = c.reasons;
        facts.state_message = c.message;
        const auto refusal = commands::queue_refusal(facts);
        ASSERT_TRUE(refusal.has_value()) << c.text;
        EXPECT_EQ(refusal->kind, c.kind) << c.text;
        EXPECT_EQ(refusal->message, c.text);
    }
    QueueFacts ready;
    ready.name = "office";
    ready.state_reasons = {"media-empty-warning"};  // still printing: the printer says when it stops
    EXPECT_EQ(commands::queue_refusal(ready), std::nullopt);
}

}  // namespace
