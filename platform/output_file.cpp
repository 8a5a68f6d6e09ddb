#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/directory.h"
#include "platform/opening.h"

namespace platform {
namespace {

std::optional<FileIdentity> identity_of(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string only_read(const ProtectedFile& file) { return file.name + ", which is only read"; }

// The temporary files not yet in place, for the signal handler: a directory
// descriptor and a name within it each. A slot is filled before its
// directory is set, and its directory cleared before it is reused.
constexpr int temporary_slots = 16;
struct TemporarySlot {
    std::atomic<int> directory{-1};
    char name[256] = {};
};
TemporarySlot temporaries[temporary_slots];
std::mutex temporaries_mutex;

int remember_temporary(int directory, const std::string& name) {
    const std::lock_guard lock(temporaries_mutex);
    if (name.size() >= sizeof TemporarySlot::name) return -1;
    for (int i = 0; i < temporary_slots; ++i) {
        if (temporaries[i].directory.load() >= 0) continue;
        std::memcpy(temporaries[i].name, name.c_str(), name.size() + 1);
        temporaries[i].directory.store(directory);
        return i;
    }
    return -1;
}

void forget_temporary(int slot) {
    if (slot >= 0) temporaries[slot].directory.store(-1);
}

void on_ending_signal(int signal_number) {
    for (TemporarySlot& slot : temporaries) {
        const int directory = slot.directory.load();
        if (directory >= 0) ::unlinkat(directory, slot.name, 0);
    }
    // The handler was reset on entry: the signal now ends the program as it
    // would have without us.
    ::raise(signal_number);
}

// Holds back the signals that end a program from a terminal or a supervisor
// while files are renamed into place; one that comes meanwhile acts after.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

[[noreturn]] void refuse(int number, int location, const std::string& path, const std::string& why) {
    throw OutputRefusal(number, location, path, why);
}

}  // namespace

const ProtectedFile* find_protected(const std::vector<ProtectedFile>& files, const std::optional<FileIdentity>& identity) {
    if (!identity) return nullptr;
    for (const ProtectedFile& file : files)
        if (file.identity == *identity) return &file;
    return nullptr;
}

void protect_by_name(std::vector<ProtectedFile>& files, const std::string& name) {
    if (const auto identity = regular_file_identity(name)) files.push_back({name, *identity});
}

void protect_ledgers(std::vector<ProtectedFile>& files) { protect_ledgers(files, DirectoryListing()); }

void protect_ledgers(std::vector<ProtectedFile>& files, const DirectoryListing& listing) {
    for (const char* suffix : {".ACC", ".TRN"})
        for (const std::string& name : listing.with_suffix(suffix))
            if (const auto identity = regular_file_identity_on_disk(name)) files.push_back({name, *identity});
}

OutputRefusal::OutputRefusal(int number, int location, std::string file_name, std::string why)
    : Failure(number, location) {
    operation = "write";
    file = std::move(file_name);
    reason = std::move(why) + "; nothing was written";
}

void ignore_write_signals() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGXFSZ, SIG_IGN);
    });
}

void remove_temporary_files_on_signals() {
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction current {};
        // A signal ignored by whoever started the program stays ignored.
        if (sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

namespace {
bool closed_at_start[3] = {false, false, false};
}

void open_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        closed_at_start[fd] = true;
        if (::open("/dev/null", O_RDWR) != fd) std::_Exit(127);
    }
}

void reclose_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (closed_at_start[fd]) ::close(fd);
}

std::optional<std::string> standard_streams_problem(const std::vector<ProtectedFile>& files, StandardStreamUse use) {
    if (use.reads != nullptr && closed_at_start[STDIN_FILENO])
        return std::string("standard input is closed, and ") + use.reads + " would read as empty";
    if (use.writes != nullptr && closed_at_start[STDOUT_FILENO])
        return std::string("standard output is closed, and ") + use.writes + " would be lost";
    const std::pair<int, const char*> streams[] = {{STDOUT_FILENO, "standard output"}, {STDERR_FILENO, "standard error"}};
    for (const auto& [fd, name] : streams)
        if (const ProtectedFile* file = find_protected(files, regular_file_identity(fd)))
            return std::string(name) + " is the same file as " + only_read(*file);
    return std::nullopt;
}

void check_output_name(const std::string& path, const std::vector<ProtectedFile>& files, int location) {
    struct stat link {};
    struct stat target {};
    const bool named = ::lstat(path.c_str(), &link) == 0;
    const bool reached = ::stat(path.c_str(), &target) == 0;
    if (named && S_ISLNK(link.st_mode) && !reached && errno == ENOENT)
        refuse(error::bad_file_name, location, path, "a symbolic link to nothing");
    if (reached) {
        if (const ProtectedFile* file = find_protected(files, identity_of(target)))
            refuse(error::permission_denied, location, path, "it is the same file as " + only_read(*file));
    }
    // A bare name is also the file its capitals differ from (11-11.acc for 11-11.ACC).
    if (const ProtectedFile* file = find_protected(files, regular_file_identity(path)))
        refuse(error::permission_denied, location, path, "it is the same file as " + only_read(*file));
}

OutputFile::OutputFile(std::string path, const std::vector<ProtectedFile>& files, int location, Kind kind)
    : path_(std::move(path)), files_(files), location_(location), kind_(kind) {
    if (path_.empty() || path_.back() == '/') fail_on_file(error::bad_file_name, location_, 0, "write", path_);
    check_output_name(path_, files_, location_);
    struct stat st {};
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) fail_on_file(error::bad_file_name, location_, EISDIR, "open", path_);
    if (exists && !S_ISREG(st.st_mode)) {
        if (kind_ != Kind::file_or_device || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
            fail_on_file(error::bad_file_name, location_, 0, "write", path_, "not a regular file; not replaced");
        // Written in place, opened without waiting: a FIFO nobody reads fails at once.
        fd_ = open_no_wait(path_, O_WRONLY);
        if (fd_ < 0) fail_errno("open", errno);
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        return;
    }
    if (exists && kind_ == Kind::new_file)
        fail_on_file(error::file_already_open, location_, EEXIST, "write", path_);

    const std::size_t slash = path_.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path_.substr(0, slash);
    base_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    if (base_ == "." || base_ == "..") fail_on_file(error::bad_file_name, location_, 0, "write", path_);
    do directory_ = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    while (directory_ < 0 && errno == EINTR);
    if (directory_ < 0) fail_errno("open", errno);

    // A name of our own beside it, never taken before.
    const auto seed = static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (static_cast<unsigned long>(::getpid()) << 16);
    const std::string stem = base_.substr(0, 200) + ".new-";
    // A signal that ends the program finds the new file on the list it removes:
    // none comes between the making and the listing.
    const SignalsHeld held;
    for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%06lx", (seed + attempt * 7919UL) & 0xffffffUL);
        temporary_ = stem + suffix;
        do fd_ = ::openat(directory_, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        const int saved = errno;
        temporary_.clear();
        ::close(directory_);
        directory_ = -1;
        fail_errno("write", saved);
    }
    slot_ = remember_temporary(directory_, temporary_);
    // A file replaced keeps its permissions; a new one gets those of the umask.
    if (exists) ::fchmod(fd_, st.st_mode & 07777);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty() && !placed_) ::unlinkat(directory_, temporary_.c_str(), 0);
    forget_temporary(slot_);
    if (directory_ >= 0) ::close(directory_);
}

void OutputFile::fail_errno(const char* operation, int errno_value) const {
    fail_on_file(error_from_errno(errno_value), location_, errno_value, operation, path_);
}

void OutputFile::refuse_if_protected(const std::optional<FileIdentity>& identity, const char* how) const {
    if (const ProtectedFile* file = find_protected(files_, identity))
        refuse(error::permission_denied, location_, path_, std::string(how) + " the same file as " + only_read(*file));
}

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0) fail_on_file(error::bad_file_mode, location_, 0, "write", path_);
    // Small writes (a record at a time) are gathered into pieces of 64 KiB.
    if (pending_.size() + bytes.size() < pending_limit) {
        pending_.append(bytes);
        return;
    }
    flush();
    write_through(bytes);
}

void OutputFile::flush() {
    const std::string pending = std::move(pending_);
    pending_.clear();
    write_through(pending);
}

void OutputFile::write_through(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail_errno("write", n < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void OutputFile::finish() {
    if (fd_ < 0) return;
    flush();
    if (temporary_.empty()) return;
    if (::fsync(fd_) != 0) fail_errno("write", errno);
}

void OutputFile::check_before_placing() const {
    if (temporary_.empty()) return;
    // The file renamed is the one written: its name was not swapped meanwhile.
    struct stat written {};
    struct stat named {};
    if (::fstat(fd_, &written) != 0) fail_errno("write", errno);
    if (::fstatat(directory_, temporary_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        identity_of(named) != identity_of(written))
        refuse(error::permission_denied, location_, path_, "its new file " + temporary_ + " was replaced meanwhile");
    refuse_if_protected(identity_of(written), "it is");
    // Nor is the name now a second name of a file that is only read (a link
    // made meanwhile): that name is not taken from it. A symbolic link there
    // is replaced itself; what it leads to is not written.
    if (::fstatat(directory_, base_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0)
        refuse_if_protected(identity_of(named), "it is now");
}

void OutputFile::put_in_place() {
    if (placed_) return;
    if (temporary_.empty()) {
        // Written in place: only the closing is left.
        if (fd_ >= 0) flush();
        const int fd = fd_;
        fd_ = -1;
        placed_ = true;
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) fail_errno("write", errno);
        return;
    }
    check_before_placing();
    if (kind_ == Kind::new_file) {
        // Never over a name taken meanwhile; where the file system cannot
        // rename so, a second name is made (which fails on a taken name) and
        // the first removed.
        if (::renameat2(directory_, temporary_.c_str(), directory_, base_.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS) fail_errno("write", errno);
            if (::linkat(directory_, temporary_.c_str(), directory_, base_.c_str(), 0) != 0) fail_errno("write", errno);
            ::unlinkat(directory_, temporary_.c_str(), 0);
        }
    } else if (::renameat(directory_, temporary_.c_str(), directory_, base_.c_str()) != 0) {
        fail_errno("write", errno);
    }
    placed_ = true;
    forget_temporary(slot_);
    slot_ = -1;
    const int fd = fd_;
    fd_ = -1;
    ::close(fd);
}

void put_in_place_together(const std::vector<OutputFile*>& outputs) {
    for (OutputFile* output : outputs) output->finish();
    const SignalsHeld held;
    for (const OutputFile* output : outputs) output->check_before_placing();
    for (OutputFile* output : outputs) output->put_in_place();
}

}  // namespace platform
