/*
 * Prints to a CUPS queue by running one helper process per printout, joined to it by three pipes:
 * data to its standard input, a go-ahead byte to its descriptor 3, and its answer back from its
 * standard output. The first bytes sent that are not just pitch bytes start the helper, later ones
 * stream to it, and ending the printout closes the data, writes the go-ahead and reads the answer.
 * Failures go through fail_job, which ends the helper before it throws. Bytes that may not start a
 * job wait in held_ until a job has been sent.
 */
#include "platform/print_queue.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/failure.h"
#include "platform/installed_files.h"

extern char** environ;

namespace platform {
namespace {

constexpr std::string_view queue_prefix = "cups:";
// A CUPS queue name is at most 127 bytes.
constexpr std::size_t longest_queue_name = 127;

// What CUPS refuses in a queue name; "?" too, which here begins the options.
bool allowed_in_queue_name(char c) {
    // Taken as unsigned so that bytes above 127, as in UTF-8 names, pass; as a negative char they
    // would fail the comparison with a space.
    const auto u = static_cast<unsigned char>(c);
    return u > ' ' && u != 127 && std::string_view("/\\?'\"#").find(c) == std::string_view::npos;
}

// Pitch bytes alone print nothing, so they make no job.
bool only_pitch_bytes(std::string_view bytes) {
    // True for no bytes at all, so an empty send starts no job either.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\x0f' || c == '\x12'; });
}

// A descriptor moved out of the way of 0-3, which the helper's are made from.
int high_descriptor(int fd) {
    // Were a pipe end itself one of 0-3, as when the program runs with its standard input closed,
    // a dup2 in the child could overwrite it before it was used. The old descriptor is closed even
    // when the copy fails.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

// Both ends, or -1 in each.
bool make_pipe(int ends[2]) {
    int raw[2];
    if (::pipe2(raw, O_CLOEXEC) != 0) return false;
    ends[0] = high_descriptor(raw[0]);
    ends[1] = high_descriptor(raw[1]);
    if (ends[0] >= 0 && ends[1] >= 0) return true;
    // Closing may change errno, which start_job reads for its message.
    const int saved = errno;
    for (int i = 0; i < 2; ++i) {
        if (ends[i] >= 0) ::close(ends[i]);
        ends[i] = -1;
    }
    errno = saved;
    return false;
}

void close_descriptor(int& fd) {
    // Setting -1 makes a second call harmless, which collect_answer and abandon_job rely on as
    // they close the same descriptors.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Ends the helper's process group: the helper and anything it started.
void kill_helper(pid_t pid) {
    // start_job makes the helper the leader of its own group, so its pid is also the group's
    // number; the helper alone is signalled if the group cannot be.
    if (::kill(-pid, SIGKILL) != 0) ::kill(pid, SIGKILL);
}

const char* form_word(QueueForm form) {
    switch (form) {
    case QueueForm::raw: return "raw";
    case QueueForm::pdf: return "pdf";
    case QueueForm::automatic: break;
    }
    return "auto";
}


}  // namespace

bool is_queue_destination(std::string_view destination) { return destination.starts_with(queue_prefix); }

std::string queue_shown_name(const std::string& destination) {
    // With no "?" find gives npos and the whole text is kept. "cups:office?fit" is shown as
    // "cups:office", and "cups:?fit" as the default print queue.
    const std::string shown = destination.substr(0, destination.find('?'));
    return shown == queue_prefix ? "the default print queue" : shown;
}

// Writes to `destination` only when the whole text is good; on an error the caller's value stays
// as it was. "cups:office?paper=A4,fit" gives the queue "office", then the options "paper=A4"
// (stored as "a4") and "fit".
std::optional<std::string> parse_queue_destination(std::string_view text, QueueDestination& destination) {
    const std::string shown(text);
    if (!is_queue_destination(text)) return shown + " is not a print queue (cups:QUEUE)";
    text.remove_prefix(queue_prefix.size());
    const std::size_t mark = text.find('?');
    const std::string_view name = text.substr(0, mark);
    QueueDestination parsed;
    parsed.queue = std::string(name);
    if (name.size() > longest_queue_name) return "the queue name of " + shown + " is longer than 127 characters";
    if (!std::all_of(name.begin(), name.end(), allowed_in_queue_name))
        return "the queue name of " + shown + " holds a space, a control character or one of / \\ ' \" #";
    std::string_view options = mark == std::string_view::npos ? std::string_view{} : text.substr(mark + 1);
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        options = comma == std::string_view::npos ? std::string_view{} : options.substr(comma + 1);
        // Empty options are passed over, so "fit," and "fit,,form=raw" are accepted. A repeated
        // option is no error: the last one counts.
        if (option.empty()) continue;
        if (option == "fit") parsed.fit = true;
        else if (option == "form=raw") parsed.form = QueueForm::raw;
        else if (option == "form=pdf") parsed.form = QueueForm::pdf;
        else if (option == "paper=letter") parsed.paper = "letter";
        else if (option == "paper=a4" || option == "paper=A4") parsed.paper = "a4";
        else
            return "unknown option '" + std::string(option) + "' of " + shown + " (form=raw|pdf, paper=letter|a4, fit)";
    }
    destination = parsed;
    return std::nullopt;
}

int queue_error(std::string_view kind) {
    if (kind == queue_answer::unreachable) return error::device_timeout;
    if (kind == queue_answer::no_queue) return error::bad_file_name;
    if (kind == queue_answer::stopped || kind == queue_answer::refused) return error::device_fault;
    if (kind == queue_answer::out_of_paper || kind == queue_answer::full) return error::out_of_paper;
    if (kind == queue_answer::forbidden) return error::permission_denied;
    // Any other word lands here, "broken" and kinds this program does not know among them.
    return error::device_io_error;
}

std::unique_ptr<PrinterDevice> make_printer(const std::string& destination, FilePrinter::Mode mode,
                                            ProtectedFiles protected_files) {
    // The mode and the protected files matter only to a file; a queue takes neither.
    if (is_queue_destination(destination))
        return std::make_unique<QueuePrinter>(destination, helper_program("quorvel-print"));
    auto printer = std::make_unique<FilePrinter>(destination, mode);
    printer->protect(std::move(protected_files));
    return printer;
}

// The initialisers depend on the order of the members in the class: destination_ must be built
// before the parse that fills it, and shown_ and patience_ before notice_, which is made from
// them.
QueuePrinter::QueuePrinter(const std::string& destination, std::string helper, PrinterPatience patience)
    : problem_(parse_queue_destination(destination, destination_)), shown_(queue_shown_name(destination)),
      helper_(std::move(helper)), patience_(patience),
      notice_("The print queue " + shown_ + " is not answering; waiting up to " + seconds_text(patience_.limit) +
              ".") {
    // A write to a helper that has gone has to come back as EPIPE for write_job and end_printout
    // to report; SIGPIPE's default action would end the program instead.
    ignore_write_signals();
}

QueuePrinter::~QueuePrinter() { abandon_job(); }

void QueuePrinter::begin_printout(std::string_view title, int) {
    // Must come before in_printout_ is set, since it clears that flag. Held bytes survive it.
    abandon_job();
    title_ = std::string(title);
    in_printout_ = true;
}

void QueuePrinter::send(std::string_view bytes, int location) {
    // Once the helper runs, pitch bytes go straight to it like any others. After a failure
    // in_printout_ is false, so later bytes are held too.
    if (!in_printout_ || (helper_pid_ < 0 && only_pitch_bytes(bytes))) {
        held_.append(bytes);
        return;
    }
    if (problem_) fail_job(error::bad_file_name, location, *problem_);
    if (helper_pid_ < 0) {
        start_job(location);
        // Held bytes came with earlier calls, so they are counted apart. With 2 held bytes and 100
        // new ones, a helper that takes 42 in all leaves `taken` at 40.
        std::size_t held_taken = 0;
        write_job(held_, location, held_taken);
    }
    // The bytes the helper took before a refusal are counted, so the caller
    // can tell whose bytes were refused.
    std::size_t taken = 0;
    try {
        write_job(bytes, location, taken);
    } catch (const Failure& failure) {
        if (taken == 0) throw;
        throw PrinterRefusal(failure, taken);
    }
}

void QueuePrinter::end_printout(int location) {
    in_printout_ = false;
    if (helper_pid_ < 0) return;  // nothing printed: what is held waits for the next printout
    // The helper sees the end of its input here, before the go-ahead is written.
    close_descriptor(data_fd_);
    // The go-ahead: without it the helper sends nothing, so a program that
    // dies in the middle of a printout leaves no job behind.
    const bool committed = ::write(commit_fd_, "1", 1) == 1;
    close_descriptor(commit_fd_);
    if (!committed) {
        const int saved = errno;
        collect_answer(location);  // a helper that has gone says why, if it can
        fail_job(error::device_io_error, location, std::string("cannot reach quorvel-print: ") + std::strerror(saved));
    }
    // When this throws, held_ is not cleared and goes again with the next job, and last_job_ keeps
    // the id of the job before.
    last_job_ = collect_answer(location);
    held_.clear();
}

void QueuePrinter::start_job(int location) {
    // All start at -1 so that the clean-up closes only the ends that were made.
    int data[2] = {-1, -1}, commit[2] = {-1, -1}, answer[2] = {-1, -1};
    if (!make_pipe(data) || !make_pipe(commit) || !make_pipe(answer)) {
        const int saved = errno;
        for (int* ends : {data, commit, answer})
            for (int i = 0; i < 2; ++i) close_descriptor(ends[i]);
        fail_job(error_from_errno(saved), location, std::string("no pipe: ") + std::strerror(saved));
    }
    std::vector<std::string> arguments = {"quorvel-print", "--queue", destination_.queue, "--title", title_,
                                          "--form", form_word(destination_.form)};
    if (!destination_.paper.empty()) arguments.insert(arguments.end(), {"--paper", destination_.paper});
    if (destination_.fit) arguments.emplace_back("--fit");
    // argv points into the strings, so `arguments` must not grow after this: a reallocation would
    // leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 stay open in the helper while the originals close on exec. Otherwise
    // the helper would hold a write end of its own input and never see it end.
    posix_spawn_file_actions_adddup2(&actions, data[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, answer[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, commit[0], 3);
    // A process group of its own: the terminal's keys (^C) are the program's,
    // and the helper has no terminal to read a password from.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    // Blocked and ignored signals are inherited through exec, so both are reset for the helper.
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ})
        sigaddset(&defaults, signal_number);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, helper_.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(data[0]);
    ::close(commit[0]);
    ::close(answer[1]);
    // posix_spawn returns its error and does not set errno. The helper's ends are closed by now in
    // this process: holding answer[1] would keep collect_answer from ever reading an end of file,
    // and holding data[0] would hide the helper's death from write_job.
    if (spawned != 0) {
        ::close(data[1]);
        ::close(commit[1]);
        ::close(answer[0]);
        fail_job(error::device_io_error, location, "cannot run " + helper_ + ": " + std::strerror(spawned));
    }
    // From here the members own the process and the pipes, and abandon_job can clean them up.
    helper_pid_ = child;
    data_fd_ = data[1];
    commit_fd_ = commit[1];
    answer_fd_ = answer[0];
    ::fcntl(data_fd_, F_SETFL, ::fcntl(data_fd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(answer_fd_, F_SETFL, ::fcntl(answer_fd_, F_GETFL) | O_NONBLOCK);
}

// The time limit runs afresh whenever the helper takes some of the bytes: a
// long printout may take long, a service that takes nothing may not.
void QueuePrinter::write_job(std::string_view bytes, int location, std::size_t& taken) {
    PrinterWait wait(patience_, watcher_, notice_);
    while (!bytes.empty()) {
        // A pipe may take a part only: 4096 of 10000 bytes leaves 5904 for the next round.
        const ssize_t written = ::write(data_fd_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            taken += static_cast<std::size_t>(written);
            wait.progress();
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            if (wait.pause(data_fd_, POLLOUT)) continue;
            wait.over();
            fail_job(error::device_timeout, location,
                     "the print service did not answer in " + seconds_text(patience_.limit));
        }
        // The helper has gone (EPIPE): its answer says why.
        const int saved = written < 0 ? errno : EIO;
        // Normally throws the helper's own reason; the failure below is for an answer that names
        // none.
        collect_answer(location);
        fail_job(error::device_io_error, location, std::string("quorvel-print stopped reading: ") + std::strerror(saved));
    }
}

std::string QueuePrinter::collect_answer(int location) {
    std::string answer;
    char buffer[4096];
    {
        PrinterWait wait(patience_, watcher_, notice_);
        for (;;) {
            const ssize_t got = ::read(answer_fd_, buffer, sizeof buffer);
            // Past the size cap the output is still drained but dropped, so a talkative helper
            // does not block on a full pipe.
            if (got > 0) {
                // One line is all there is; more is not read.
                if (answer.size() < 65536) answer.append(buffer, static_cast<std::size_t>(got));
                wait.progress();
                continue;
            }
            if (got == 0) break;
            if (errno == EINTR) continue;
            const int saved = errno;
            if (saved == EAGAIN && wait.pause(answer_fd_, POLLIN)) continue;
            wait.over();
            if (saved == EAGAIN)
                fail_job(error::device_timeout, location,
                         "the print service did not answer in " + seconds_text(patience_.limit));
            // Another read error ends the reading, and whatever has arrived is judged below.
            break;
        }
    }
    // The answer is complete; the helper ends at once, or is ended.
    int status = 0;
    pid_t ended = 0;
    // At most 200 pauses of 5 ms, about a second.
    for (int tries = 0; (ended = ::waitpid(helper_pid_, &status, WNOHANG)) == 0 && tries < 200; ++tries) ::usleep(5000);
    if (ended == 0) {
        kill_helper(helper_pid_);
        while (::waitpid(helper_pid_, &status, 0) < 0 && errno == EINTR) {}
    }
    // Cleared before any fail_job below, whose abandon_job would otherwise signal a pid already
    // reaped, which the system may have given to another process.
    helper_pid_ = -1;
    close_descriptor(data_fd_);
    close_descriptor(commit_fd_);
    close_descriptor(answer_fd_);

    const std::string line = answer.substr(0, answer.find('\n'));
    // "job office-42" returns "office-42"; "job " without an id counts as no answer.
    if (line.starts_with("job ") && line.size() > 4) return line.substr(4);
    if (line.starts_with("fail ")) {
        // "fail stopped Queue paused." splits into the kind "stopped", a device fault, and the
        // message "Queue paused."; without a second space the message is empty.
        const std::string rest = line.substr(5);
        const std::size_t space = rest.find(' ');
        const std::string kind = rest.substr(0, space);
        const std::string message = space == std::string::npos ? "" : rest.substr(space + 1);
        fail_job(queue_error(kind), location, message);
    }
    std::string how = "quorvel-print ended without an answer";
    // A helper that had to be killed above leaves `ended` at 0, so no signal or status is named.
    if (ended > 0 && WIFSIGNALED(status)) how += " (signal " + std::to_string(WTERMSIG(status)) + ")";
    else if (ended > 0 && WIFEXITED(status)) how += " (status " + std::to_string(WEXITSTATUS(status)) + ")";
    fail_job(error::device_io_error, location, how);
}

// May be called at any time, with or without a job. It leaves held_, title_ and last_job_ alone.
void QueuePrinter::abandon_job() noexcept {
    in_printout_ = false;
    close_descriptor(data_fd_);
    close_descriptor(commit_fd_);
    close_descriptor(answer_fd_);
    if (helper_pid_ > 0) {
        kill_helper(helper_pid_);
        int status = 0;
        // Waits for the killed helper so that no zombie is left, trying again when a signal
        // interrupts the wait.
        while (::waitpid(helper_pid_, &status, 0) < 0 && errno == EINTR) {}
    }
    helper_pid_ = -1;
}

void QueuePrinter::fail_job(int number, int location, const std::string& reason) {
    // Done before the throw, so whoever catches the failure finds no helper running and may begin
    // another printout.
    abandon_job();
    // The service's sentences end in a full stop; the message goes on after it.
    Failure failure = failure_on_file(number, location, 0, "print to", shown_,
                                      reason.ends_with('.') ? reason.substr(0, reason.size() - 1) : reason);
    failure.reason_on_screen = true;
    throw failure;
}

}  // namespace platform
