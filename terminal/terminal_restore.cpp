#include "terminal/terminal_restore.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace terminal::terminal_restore {
namespace {

// Every signal whose default action ends the program, so that none of them
// leaves the terminal raw, in the alternate screen, with the cursor hidden:
// the polite ones (SIGINT only from kill, since raw mode makes Ctrl-C a key),
// the faults, the timers and limits, and the real-time signals. SIGKILL cannot
// be caught; the stopping signals and those ignored by default end nothing.
constexpr int fixed_signals[] = {
    SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGSEGV,  SIGABRT, SIGBUS,  SIGFPE, SIGILL,
    SIGTRAP, SIGSYS,  SIGUSR1,   SIGUSR2, SIGALRM,  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
    SIGPIPE, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
constexpr int most_signals = 128;

// Everything the handler touches is set before the handlers are installed.
char reset[512];
std::size_t reset_length = 0;
char size_reset[64];
std::size_t size_reset_length = 0;
volatile std::sig_atomic_t send_size = 0;
termios saved_settings{};
bool have_settings = false;
int input = -1;
int output = -1;
volatile std::sig_atomic_t armed_flag = 0;
int handled[most_signals];
struct sigaction previous[most_signals];
int handled_count = 0;
bool exit_hook_registered = false;

// Async-signal-safe: write(2) only.
void write_all(const char* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(output, bytes + done, length - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
}

// Async-signal-safe: write(2) and tcsetattr only.
void restore_now() {
    if (armed_flag == 0) return;
    armed_flag = 0;
    write_all(reset, reset_length);
    if (send_size != 0) write_all(size_reset, size_reset_length);
    if (have_settings) ::tcsetattr(input, TCSANOW, &saved_settings);
}

extern "C" void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    restore_now();
    // SA_RESETHAND has put the default action back; the signal raised here is
    // delivered, with that action, as soon as the handler returns, so the
    // program ends as the signal ends it (status 128 + its number, a core for
    // those that dump one).
    std::raise(signal_number);
    errno = saved_errno;
}

extern "C" void at_exit() { restore_now(); }

void handle(int signal_number, const struct sigaction& action) {
    if (handled_count >= most_signals) return;
    for (int i = 0; i < handled_count; ++i)
        if (handled[i] == signal_number) return;  // a name the system gives twice (SIGIO and SIGPOLL)
    struct sigaction before {};
    if (sigaction(signal_number, nullptr, &before) != 0) return;
    // A signal the program was started to ignore (nohup, or SIGXFSZ left
    // ignored so that a file past its size limit fails a write instead) stays
    // ignored.
    if (before.sa_handler == SIG_IGN) return;
    if (sigaction(signal_number, &action, nullptr) != 0) return;
    handled[handled_count] = signal_number;
    previous[handled_count] = before;
    ++handled_count;
}

}  // namespace

void arm(int input_fd, int output_fd, const termios* settings, const std::string& reset_bytes,
         const std::string& size_bytes) {
    armed_flag = 0;
    input = input_fd;
    output = output_fd;
    have_settings = settings != nullptr;
    if (have_settings) saved_settings = *settings;
    reset_length = std::min(reset_bytes.size(), sizeof reset);
    std::memcpy(reset, reset_bytes.data(), reset_length);
    size_reset_length = std::min(size_bytes.size(), sizeof size_reset);
    std::memcpy(size_reset, size_bytes.data(), size_reset_length);
    send_size = 0;
    armed_flag = 1;

    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigfillset(&action.sa_mask);  // one restore at a time, whatever else arrives
    action.sa_flags = SA_RESETHAND;
    for (int signal_number : fixed_signals) handle(signal_number, action);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) handle(signal_number, action);
    if (!exit_hook_registered) exit_hook_registered = std::atexit(at_exit) == 0;
}

bool armed() { return armed_flag != 0; }

void restore_size(bool send) { send_size = send ? 1 : 0; }

void disarm() {
    armed_flag = 0;
    for (int i = 0; i < handled_count; ++i) sigaction(handled[i], &previous[i], nullptr);
    handled_count = 0;
}

}  // namespace terminal::terminal_restore
