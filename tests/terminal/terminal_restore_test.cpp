// The restore on the ways out: arm puts its handler on the signals that end
// the program, leaves an ignored one ignored, and disarm puts back exactly the
// handlers that were there before.
#include "terminal/terminal_restore.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

namespace {

namespace restore = terminal::terminal_restore;

extern "C" void own_handler(int) {}

struct sigaction action_of(int signal_number) {
    struct sigaction now {};
    sigaction(signal_number, nullptr, &now);
    return now;
}

void set_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

TEST(TerminalRestore, DisarmPutsBackTheHandlersThatWereThere) {
    const int signals[] = {SIGUSR1, SIGUSR2, SIGTERM, SIGHUP};
    struct sigaction before_test[4];
    for (int i = 0; i < 4; ++i) sigaction(signals[i], nullptr, &before_test[i]);
    set_handler(SIGUSR1, own_handler);
    set_handler(SIGUSR2, SIG_IGN);
    set_handler(SIGTERM, SIG_DFL);
    set_handler(SIGHUP, own_handler);

    const auto realtime_before = action_of(SIGRTMIN).sa_handler;
    const int quiet = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(quiet, 0);
    restore::arm(-1, quiet, nullptr, "\x1b[?1049l");
    EXPECT_TRUE(restore::armed());
    EXPECT_NE(action_of(SIGUSR1).sa_handler, own_handler);
    EXPECT_NE(action_of(SIGTERM).sa_handler, SIG_DFL);
    EXPECT_NE(action_of(SIGHUP).sa_handler, own_handler);
    EXPECT_EQ(action_of(SIGUSR2).sa_handler, SIG_IGN);  // started ignored, stays ignored

    restore::disarm();
    EXPECT_FALSE(restore::armed());
    EXPECT_EQ(action_of(SIGUSR1).sa_handler, own_handler);
    EXPECT_EQ(action_of(SIGTERM).sa_handler, SIG_DFL);
    EXPECT_EQ(action_of(SIGHUP).sa_handler, own_handler);
    EXPECT_EQ(action_of(SIGUSR2).sa_handler, SIG_IGN);
    EXPECT_EQ(action_of(SIGRTMIN).sa_handler, realtime_before);

    // A second arming after the disarm saves and restores afresh.
    restore::arm(-1, quiet, nullptr, "");
    restore::disarm();
    EXPECT_EQ(action_of(SIGUSR1).sa_handler, own_handler);
    EXPECT_EQ(action_of(SIGTERM).sa_handler, SIG_DFL);

    ::close(quiet);
    for (int i = 0; i < 4; ++i) sigaction(signals[i], &before_test[i], nullptr);
}

}  // namespace
