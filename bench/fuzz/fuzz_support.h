#pragma once
// What the fuzz targets share: a headless console device that answers every
// key read with ENTER, a printer that records (up to a cap) what it is sent,
// and a working directory on tmpfs made once per process, so the targets that
// need files touch no real disk.

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/printer_device.h"
#include "screen/console.h"
#include "screen/console_device.h"
#include "screen/key_text.h"

namespace fuzz_support {

// Presents nothing; every key read is ENTER, so the prompts of a command error
// return at once.
class HeadlessDevice : public screen::ConsoleDevice {
public:
    void present(const screen::Console&, bool) override {}
    std::string poll_key(int) override { return screen::enter_key; }
    std::string wait_key() override { return screen::enter_key; }
    void beep() override { ++beeps; }
    long beeps = 0;
};

// Keeps the first `cap` bytes sent and counts all of them.
class RecordingPrinter : public platform::PrinterDevice {
public:
    explicit RecordingPrinter(std::size_t cap = 1 << 20) : cap_(cap) {}
    void send(std::string_view bytes, int) override {
        total += bytes.size();
        if (kept.size() < cap_) kept.append(bytes.substr(0, cap_ - kept.size()));
    }
    std::string kept;
    std::size_t total = 0;

private:
    std::size_t cap_;
};

// The work directory of this process, removed when the process exits.
inline std::string& work_dir() {
    static std::string dir;
    return dir;
}

// Makes a fresh directory under /dev/shm (or $TMPDIR) the current directory,
// once per process; an ordinary exit removes it again.
inline void enter_work_dir(const char* tag) {
    static bool done = false;
    if (done) return;
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string pattern = std::string(base) + "/quorvel-fuzz-" + tag + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("quorvel fuzz: work directory");
        std::abort();
    }
    work_dir() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(work_dir(), ignored);
    });
    done = true;
}

inline void write_file(const char* name, std::string_view bytes) {
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

inline std::string read_file(const char* name) {
    std::string out;
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

// A finding: print what was wrong and abort, so libFuzzer keeps the input.
[[noreturn]] inline void finding(const char* what) {
    std::fprintf(stderr, "quorvel fuzz finding: %s\n", what);
    std::abort();
}

}  // namespace fuzz_support
