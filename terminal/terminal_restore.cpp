#include "terminal/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace terminal::terminal_restore {
namespace {

// The signals whose default action ends the program: the polite ones (SIGINT
// only from kill, since raw mode makes Ctrl-C a key) and the fatal ones.
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr std::size_t signal_count = sizeof ending_signals / sizeof ending_signals[0];

// Everything the handler touches is set before the handlers are installed.
char reset[512];
std::size_t reset_length = 0;
termios saved_settings{};
bool have_settings = false;
int input = -1;
int output = -1;
volatile std::sig_atomic_t armed = 0;
struct sigaction previous[signal_count];
bool exit_hook_registered = false;

// Async-signal-safe: write(2) and tcsetattr only.
void restore_now() {
    if (armed == 0) return;
    armed = 0;
    std::size_t done = 0;
    while (done < reset_length) {
        const ssize_t n = ::write(output, reset + done, reset_length - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (have_settings) ::tcsetattr(input, TCSANOW, &saved_settings);
}

extern "C" void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    restore_now();
    // SA_RESETHAND has put the default action back; the signal raised here is
    // delivered, with that action, as soon as the handler returns.
    std::raise(signal_number);
    errno = saved_errno;
}

extern "C" void at_exit() { restore_now(); }

}  // namespace

void arm(int input_fd, int output_fd, const termios* settings, const std::string& reset_bytes) {
    input = input_fd;
    output = output_fd;
    have_settings = settings != nullptr;
    if (have_settings) saved_settings = *settings;
    reset_length = std::min(reset_bytes.size(), sizeof reset);
    std::memcpy(reset, reset_bytes.data(), reset_length);
    armed = 1;

    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < signal_count; ++i) {
        sigaction(ending_signals[i], nullptr, &previous[i]);
        // A signal the program was started to ignore (nohup) stays ignored.
        if (previous[i].sa_handler != SIG_IGN) sigaction(ending_signals[i], &action, nullptr);
    }
    if (!exit_hook_registered) exit_hook_registered = std::atexit(at_exit) == 0;
}

void disarm() {
    armed = 0;
    for (std::size_t i = 0; i < signal_count; ++i) sigaction(ending_signals[i], &previous[i], nullptr);
}

}  // namespace terminal::terminal_restore
