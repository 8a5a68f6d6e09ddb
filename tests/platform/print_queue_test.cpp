#include "platform/print_queue.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::QueueDestination;
using platform::QueueForm;
using platform::QueuePrinter;
using test_support::TempDir;

// A cups: destination reads as its queue and options; anything wrong is named.
TEST(QueueDestination, ReadsQueueAndOptions) {
    const struct {
        const char* text;
        QueueDestination expected;
    } good[] = {
        {"cups:", {}},
        {"cups:office", {"office", QueueForm::automatic, "", false}},
        {"cups:office?", {"office", QueueForm::automatic, "", false}},
        {"cups:?form=raw", {"", QueueForm::raw, "", false}},
        {"cups:Office_2.b-c@host?form=pdf,paper=a4,fit", {"Office_2.b-c@host", QueueForm::pdf, "a4", true}},
        {"cups:office?paper=A4,,paper=letter", {"office", QueueForm::automatic, "letter", false}},
    };
    for (const auto& c : good) {
        QueueDestination read;
        EXPECT_EQ(platform::parse_queue_destination(c.text, read), std::nullopt) << c.text;
        EXPECT_EQ(read, c.expected) << c.text;
    }
    const struct {
        const char* text;
        const char* named;
    } bad[] = {
        {"cups:my office", "queue name"},   {"cups:a/b", "queue name"},       {"cups:a#b", "queue name"},
        {"cups:a\tb", "queue name"},        {"cups:raw?paper=b5", "'paper=b5'"}, {"cups:raw?timeout=5", "'timeout=5'"},
        {"cups:raw?bogus", "'bogus'"},      {"cups:raw?form=ps", "'form=ps'"},  {"./cups:raw", "not a print queue"},
    };
    for (const auto& c : bad) {
        QueueDestination read;
        const auto problem = platform::parse_queue_destination(c.text, read);
        ASSERT_TRUE(problem.has_value()) << c.text;
        EXPECT_NE(problem->find(c.named), std::string::npos) << *problem;
    }
    QueueDestination unread;
    EXPECT_NE(platform::parse_queue_destination("cups:" + std::string(128, 'q'), unread), std::nullopt);
}

// Only "cups:" at the very start names a queue: ./cups:x and CUPS:x are files.
TEST(QueueDestination, OnlyTheExactPrefixNamesAQueue) {
    EXPECT_TRUE(platform::is_queue_destination("cups:"));
    EXPECT_TRUE(platform::is_queue_destination("cups:x"));
    for (const char* file : {"./cups:x", "CUPS:x", "cups", "LPT1.PRN", "/dev/usb/lp0", "x/cups:y"})
        EXPECT_FALSE(platform::is_queue_destination(file)) << file;
    EXPECT_EQ(platform::queue_shown_name("cups:raw?form=pdf"), "cups:raw");
    EXPECT_EQ(platform::queue_shown_name("cups:?fit"), "the default print queue");
}

// Every kind of the helper's answer is one of the printer errors.
TEST(QueueDestination, AnswersArePrinterErrors) {
    namespace answer = platform::queue_answer;
    namespace error = platform::error;
    const struct {
        std::string_view kind;
        int number;
    } cases[] = {
        {answer::unreachable, error::device_timeout}, {answer::no_queue, error::bad_file_name},
        {answer::stopped, error::device_fault},       {answer::refused, error::device_fault},
        {answer::out_of_paper, error::out_of_paper},  {answer::full, error::out_of_paper},
        {answer::forbidden, error::permission_denied}, {answer::broken, error::device_io_error},
        {"anything else", error::device_io_error},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::queue_error(c.kind), c.number) << c.kind;
}

// A stand-in for quorvel-print that does what the file "mode" says: take the
// printout and answer with a job (the default), refuse at once, end without
// a word, or hang. It keeps each job it was given the go-ahead for as
// jobN.bytes with its arguments in jobN.args.
constexpr const char* fake_helper = R"(#!/bin/sh
mode=$(cat mode 2>/dev/null)
case $mode in
refuse) echo "fail stopped the queue raw is stopped: Paused."; exit 1 ;;
silent) exit 5 ;;
hang) exec sleep 60 ;;
esac
n=$(ls | grep -c '^job[0-9]*\.bytes$')
cat > part.bytes
go=$(head -c 1 <&3)
[ "$go" = 1 ] || exit 3
printf '%s\n' "$@" > job$n.args
mv part.bytes job$n.bytes
echo "job raw-$n"
)";

struct FakeHelper {
    TempDir dir;
    std::string path = (dir.path() / "fake-print").string();
    FakeHelper() {
        dir.write("fake-print", fake_helper);
        ::chmod(path.c_str(), 0755);
    }
    int jobs() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().extension() == ".bytes" && entry.path().stem().string().starts_with("job")) ++count;
        return count;
    }
};

// The failure of the calls, if any; the printer's error may come at a send or
// at the end of the printout, whichever notices the helper's answer first.
std::optional<platform::Failure> failure_of(const std::function<void()>& calls) {
    try {
        calls();
    } catch (const platform::Failure& failure) {
        return failure;
    }
    return std::nullopt;
}

// One whole printout: begun, its bytes sent in one go, ended.
void print_whole(QueuePrinter& printer, const char* title, std::string_view bytes) {
    printer.begin_printout(title, 558);
    printer.send(bytes, 551);
    printer.end_printout(557);
}

// One printout is one job, with its title and the destination's options; the
// job id is kept.
TEST(QueuePrinter, OnePrintoutIsOneJob) {
    FakeHelper helper;
    QueuePrinter printer("cups:raw?paper=a4,fit", helper.path);
    printer.begin_printout("BALANCE.REP 11-11", 558);
    printer.send("HEADING\r\n", 551);
    printer.send("\f\r\n", 554);
    EXPECT_EQ(helper.jobs(), 0);  // nothing is sent before the printout ends
    printer.end_printout(557);
    EXPECT_EQ(printer.last_job(), "raw-0");
    EXPECT_EQ(helper.jobs(), 1);
    EXPECT_EQ(helper.dir.read("job0.bytes"), "HEADING\r\n\f\r\n");
    EXPECT_EQ(helper.dir.read("job0.args"),
              "--queue\nraw\n--title\nBALANCE.REP 11-11\n--form\nauto\n--paper\na4\n--fit\n");

    print_whole(printer, "INSTRUCT.DOC", "LINE\r\n");
    EXPECT_EQ(printer.last_job(), "raw-1");
    EXPECT_EQ(helper.dir.read("job1.bytes"), "LINE\r\n");
}

// The normal-pitch byte sent between printouts, and a printout of nothing but
// pitch bytes, make no job: they go with the next printout.
TEST(QueuePrinter, BytesBetweenPrintoutsGoWithTheNext) {
    FakeHelper helper;
    QueuePrinter printer("cups:", helper.path);
    printer.send("\x12", 556);
    print_whole(printer, "EMPTY.REP 11-11", "\x0f");
    printer.send("\x12", 556);
    EXPECT_EQ(helper.jobs(), 0);
    EXPECT_EQ(printer.last_job(), "");
    print_whole(printer, "BALANCE.REP 11-11", "X");
    EXPECT_EQ(helper.jobs(), 1);
    EXPECT_EQ(helper.dir.read("job0.bytes"), "\x12\x0f\x12X");
}

// A printout that is never ended (a failure cut it short, the program went)
// is never sent; what was held for it goes with the next one.
TEST(QueuePrinter, AnUnendedPrintoutIsNeverSent) {
    FakeHelper helper;
    {
        QueuePrinter printer("cups:raw", helper.path);
        printer.send("\x12", 556);
        printer.begin_printout("BALANCE.REP 11-11", 558);
        printer.send("HALF A REPORT", 551);
        print_whole(printer, "INCOME.REP 11-11", "WHOLE");
        EXPECT_EQ(helper.dir.read("job0.bytes"), "\x12WHOLE");
        // Given up by the menu after a failure: the menu's byte waits for the next.
        printer.begin_printout("TRIAL.REP 11-11", 558);
        printer.send("HALF AGAIN", 551);
        printer.abandon_printout(557);
        printer.send("\x12", 556);
        print_whole(printer, "INCOME.REP 11-11", "NEXT");
        EXPECT_EQ(helper.dir.read("job1.bytes"), "\x12NEXT");
        printer.begin_printout("TRIAL.REP 11-11", 558);
        printer.send("GONE WITH THE PROGRAM", 551);
    }
    EXPECT_EQ(helper.jobs(), 2);
}

// What the helper answers, or fails to, is a printer failure with its words;
// a helper that does not answer is said not to answer after the notice time
// and given up at the time limit, whether it is the bytes (a printout larger
// than a pipe holds) or the answer it keeps waiting.
TEST(QueuePrinter, RefusalsAreFailuresWithTheServiceWords) {
    const struct {
        const char* mode;
        std::size_t bytes;
        int number;
        const char* reason;
        bool noticed;
    } cases[] = {
        {"refuse", 10, platform::error::device_fault, "the queue raw is stopped: Paused", false},
        {"refuse", 1 << 20, platform::error::device_fault, "the queue raw is stopped: Paused", false},
        {"silent", 10, platform::error::device_io_error, "ended without an answer (status 5)", false},
        {"hang", 10, platform::error::device_timeout, "the print service did not answer in 1 second", true},
        {"hang", 1 << 20, platform::error::device_timeout, "the print service did not answer in 1 second", true},
    };
    for (const auto& c : cases) {
        FakeHelper helper;
        helper.dir.write("mode", c.mode);
        QueuePrinter printer("cups:raw", helper.path,
                             platform::PrinterPatience{std::chrono::milliseconds(200), std::chrono::milliseconds(1000)});
        std::vector<std::string> notices;
        printer.watch_stalls([&](const std::string& notice) { notices.push_back(notice); });
        const auto started = std::chrono::steady_clock::now();
        const auto failure = failure_of([&] {
            printer.begin_printout("BALANCE.REP 11-11", 558);
            printer.send(std::string(c.bytes, 'x'), 551);
            printer.end_printout(557);
        });
        ASSERT_TRUE(failure.has_value()) << c.mode << " " << c.bytes;
        EXPECT_EQ(failure->error_number, c.number) << c.mode << " " << c.bytes;
        EXPECT_EQ(failure->file, "cups:raw");
        EXPECT_NE(failure->reason.find(c.reason), std::string::npos) << failure->reason;
        EXPECT_TRUE(failure->reason_on_screen);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.mode;
        if (c.noticed)
            EXPECT_EQ(notices, (std::vector<std::string>{
                                   "The print queue cups:raw is not answering; waiting up to 1 second.", ""}));
        else
            EXPECT_TRUE(notices.empty()) << notices.front();
        EXPECT_EQ(helper.jobs(), 0);
        // The printer is usable again once the queue is.
        helper.dir.write("mode", "");
        print_whole(printer, "BALANCE.REP 11-11", "AGAIN");
        EXPECT_EQ(helper.dir.read("job0.bytes"), "AGAIN") << c.mode;
    }
}

// A helper that stops taking bytes part way through a send: the refusal says
// how many of that send's bytes it took, so the channel can tell whose bytes
// were refused.
TEST(QueuePrinter, ARefusalPartWayCountsWhatTheHelperTook) {
    FakeHelper helper;
    helper.dir.write("mode", "hang");
    QueuePrinter printer("cups:raw", helper.path,
                         platform::PrinterPatience{std::chrono::milliseconds(1000), std::chrono::milliseconds(300)});
    printer.begin_printout("BALANCE.REP 11-11", 558);
    printer.send("FIRST", 551);
    const std::size_t size = 1 << 20;
    std::optional<std::size_t> taken;
    try {
        printer.send(std::string(size, 'x'), 552);
    } catch (const platform::PrinterRefusal& refusal) {
        taken = refusal.taken;
        EXPECT_EQ(refusal.error_number, platform::error::device_timeout);
        EXPECT_EQ(refusal.error_location, 552);
    }
    ASSERT_TRUE(taken.has_value());
    EXPECT_GT(*taken, 0u);  // a pipe's worth
    EXPECT_LT(*taken, size);
}

// A destination that does not read, or a helper that is not there, fails at
// the first printed byte.
TEST(QueuePrinter, NoQueueNoHelper) {
    FakeHelper helper;
    QueuePrinter bad("cups:raw?paper=b5", helper.path);
    bad.begin_printout("BALANCE.REP 11-11", 558);
    auto failure = failure_of([&] { bad.send("X", 551); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->error_number, platform::error::bad_file_name);
    EXPECT_EQ(failure->error_location, 551);

    QueuePrinter missing("cups:raw", (helper.dir.path() / "no-such-program").string());
    missing.begin_printout("BALANCE.REP 11-11", 558);
    failure = failure_of([&] { missing.send("X", 551); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->error_number, platform::error::device_io_error);
    EXPECT_NE(failure->reason.find("cannot run"), std::string::npos) << failure->reason;
}

}  // namespace
