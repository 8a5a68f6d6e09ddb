#pragma once
// Support for the fault tests: running the built program as a child process
// (with a file size limit, a time limit, its output captured and its peak
// memory measured, as an unprivileged user when the tests run as root),
// snapshots of the ledger files to show they are unchanged, and a small tmpfs,
// in a mount namespace of this process's own, for the tests that need a full
// or read-only disk.

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hardening {

inline std::string quorvel_program() { return std::string(QUORVEL_BINARY_DIR) + "/quorvel"; }

// A copy of the built programs (quorvel and quorvel-render) in a folder of
// its own under the temporary directory, where nobody may run them: the
// build tree may lie where nobody cannot reach (a checkout under /root).
// Removed with the object.
class ProgramCopy {
public:
    ProgramCopy() {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "quorvel-program-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        std::error_code error;
        fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec, error);
        for (const char* name : {"quorvel", "quorvel-render"})
            fs::copy_file(fs::path(QUORVEL_BINARY_DIR) / name, folder_ / name, error);
    }
    ~ProgramCopy() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;
    std::string program() const { return (folder_ / "quorvel").string(); }

private:
    std::filesystem::path folder_;
};

// Says on standard error why the child could not become the program, then
// ends it with `status` (126: could not drop to nobody; 127: could not run).
[[noreturn]] inline void child_failed(const std::string& what, int status) {
    const std::string message = "fault_support: " + what + ": " + std::strerror(errno) + "\n";
    const ssize_t ignored = write(STDERR_FILENO, message.data(), message.size());
    (void)ignored;
    _exit(status);
}

struct RunOptions {
    std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE, with SIGXFSZ ignored so writes fail with EFBIG
    bool keep_sigxfsz_default = false;      // leave SIGXFSZ at its default under the limit
    bool discard_stdout = false;            // stdout to /dev/null instead of captured
    // Instead of captured: stdout on this path (/dev/full), or closed, or a
    // pipe whose reader has already gone.
    std::optional<std::string> stdout_path;
    bool close_stdout = false;
    bool close_stdin = false;
    bool stdout_reader_gone = false;
    // Standard output or error appended to this file (>> FILE), not captured.
    std::optional<std::string> stdout_append_path;
    std::optional<std::string> stderr_append_path;
    std::optional<rlim_t> memory_limit;  // RLIMIT_AS, in bytes
    int time_limit_seconds = 60;            // killed (and reported as SIGKILL) after this
    std::vector<std::string> environment;   // NAME=VALUE added to the child's environment
    // Run as nobody (65534) when the tests run as root, since root writes
    // through every permission bit; the files it must read need to allow it
    // (open_to_nobody).
    bool as_nobody = false;
};

inline constexpr uid_t nobody = 65534;

struct RunResult {
    int exit_status = -1;  // -1 when ended by a signal
    int signal = 0;        // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
    long peak_rss_kb = 0;
    double seconds = 0;
    bool timed_out = false;
};

// Runs `quorvel` with `arguments` in the current directory and waits for it.
inline RunResult run_program(const std::vector<std::string>& arguments, const RunOptions& options = {}) {
    const bool drop_to_nobody = options.as_nobody && geteuid() == 0;
    std::optional<ProgramCopy> copy;
    if (drop_to_nobody) copy.emplace();
    const std::string program = copy ? copy->program() : quorvel_program();
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // The program must ignore what it needs to ignore by itself, whatever
        // the test process ignores.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        if (options.file_size_limit) {
            if (!options.keep_sigxfsz_default) signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
            const rlimit limit{*options.file_size_limit, *options.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(options.discard_stdout ? null_fd : out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(err_pipe[0]);
        if (options.stdout_path) {
            const int fd = open(options.stdout_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, STDOUT_FILENO);
            close(fd);
        }
        if (options.stdout_reader_gone) {
            int gone[2];
            if (pipe(gone) != 0) _exit(126);
            close(gone[0]);
            dup2(gone[1], STDOUT_FILENO);
            close(gone[1]);
        }
        for (const auto& [path, fd] : {std::pair{options.stdout_append_path, STDOUT_FILENO},
                                       std::pair{options.stderr_append_path, STDERR_FILENO}}) {
            if (!path) continue;
            const int appended = open(path->c_str(), O_WRONLY | O_APPEND);
            if (appended < 0) child_failed("cannot open " + *path, 126);
            dup2(appended, fd);
            close(appended);
        }
        if (options.memory_limit) {
            const rlimit limit{*options.memory_limit, *options.memory_limit};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.close_stdout) close(STDOUT_FILENO);
        if (options.close_stdin) close(STDIN_FILENO);
        if (null_fd > STDERR_FILENO) close(null_fd);
        close(out_pipe[1]);
        close(err_pipe[1]);
        for (const std::string& setting : options.environment) putenv(const_cast<char*>(setting.c_str()));
        if (drop_to_nobody && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
            child_failed("cannot run as nobody", 126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        child_failed("cannot run " + program + (drop_to_nobody ? " as nobody" : ""), 127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_pipes = 2;
    const auto deadline = start + std::chrono::seconds(options.time_limit_seconds);
    while (open_pipes > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(child, SIGKILL);
            result.timed_out = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                // Keep the first megabyte; a runaway trace must not fill the test's memory.
                if (sinks[i]->size() < (1u << 20)) sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peak_rss_kb = usage.ru_maxrss;
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

inline std::string describe(const RunResult& r) {
    return "exit " + std::to_string(r.exit_status) + ", signal " + std::to_string(r.signal) +
           (r.timed_out ? " (timed out)" : "") + ", stderr: " + r.err;
}

inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every regular file of a directory and its bytes, to compare before and after.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& dir,
                                                   const std::vector<std::string>& names) {
    std::map<std::string, std::string> files;
    for (const std::string& name : names) {
        std::error_code ignored;
        if (std::filesystem::exists(dir / name, ignored)) files[name] = file_bytes(dir / name);
    }
    return files;
}

inline bool running_as_root() { return geteuid() == 0; }

// Lets nobody work in a test directory: the directory writable by all, its
// files readable and writable by all (the tests' own temporary files only).
inline void open_to_nobody(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    fs::permissions(dir, fs::perms::all);
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file())
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
}

// Moves this process, once, into a mount namespace of its own whose mounts
// propagate nowhere, so a test's tmpfs never shows in the machine's mount
// table and goes away with the process at the latest. The children it starts
// share the namespace, and so see the tmpfs. False when that is not allowed.
inline bool private_mount_namespace() {
    static const bool made = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

// A tmpfs of `kilobytes` mounted on `dir` for the life of the object, in the
// process's private mount namespace, when this process may mount (root, and a
// sandbox that allows it); `mounted` says so.
class SmallDisk {
public:
    // With `mount_it` false, only the directory, for tests with a case on each.
    SmallDisk(const std::filesystem::path& dir, int kilobytes, bool mount_it = true) : dir_(dir) {
        std::filesystem::create_directories(dir_);
        if (!mount_it) return;
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        mounted = private_mount_namespace() && mount("quorvel-test", dir_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted) umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    // Makes the mounted disk read-only from now on.
    bool make_read_only() {
        return mounted && mount("quorvel-test", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills the disk with a file until no more than `leave` bytes are free.
    void fill_leaving(std::size_t leave) const {
        const std::filesystem::path filler = dir_ / "FILLER";
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string block(4096, 'F');
        std::size_t written = 0;
        while (write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) written += block.size();
        const std::size_t keep = written > leave ? written - leave : 0;
        if (ftruncate(fd, static_cast<off_t>(keep)) != 0) keep_going();
        close(fd);
    }
    bool mounted = false;

private:
    static void keep_going() {}  // a filler that cannot shrink only leaves less room
    std::filesystem::path dir_;
};

}  // namespace hardening
