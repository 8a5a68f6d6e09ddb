#include "engine/map_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace engine {

std::atomic<bool> mapped_file_cut{false};

// A page of a mapped file that was cut away raises SIGBUS when it is touched.
// The handler puts a page of zeros in place of the rest of that map, marks
// the map as cut and returns, so the interrupted copy finishes harmlessly and
// the read or write that made it fails right after with a message. A fault
// outside these maps is handed to whatever handled SIGBUS before (the
// terminal's restore), by putting that handler back and letting the fault
// happen again. mmap is a plain system call on this platform, so calling it
// from the handler is safe.
namespace {

constexpr int guard_slots = 8;
struct GuardSlot {
    std::atomic<std::uintptr_t> base{0};
    std::atomic<std::size_t> bytes{0};
    std::atomic<bool> cut{false};
};
GuardSlot guard[guard_slots];
struct sigaction previous_bus_action {};
std::uintptr_t guard_page_size = 4096;

void on_bus_error(int signal_number, siginfo_t* info, void*) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : guard) {
        const std::uintptr_t base = slot.base.load();
        const std::size_t bytes = slot.bytes.load();
        if (bytes == 0 || address < base || address >= base + bytes) continue;
        const std::uintptr_t page = address & ~(guard_page_size - 1);
        if (mmap(reinterpret_cast<void*>(page), base + bytes - page, PROT_READ | PROT_WRITE,
                 MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED)
            break;  // no page to put there: the fault must end the program after all
        slot.cut.store(true);
        mapped_file_cut.store(true);
        return;
    }
    sigaction(signal_number, &previous_bus_action, nullptr);
}

void install_guard() {
    struct sigaction current {};
    sigaction(SIGBUS, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == on_bus_error) return;
    guard_page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    previous_bus_action = current;
    sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

int guard_map(const char* map, std::size_t bytes) {
    install_guard();
    for (int i = 0; i < guard_slots; ++i) {
        if (guard[i].bytes.load() != 0) continue;
        guard[i].cut.store(false);
        guard[i].base.store(reinterpret_cast<std::uintptr_t>(map));
        guard[i].bytes.store(bytes);
        return i;
    }
    return -1;
}

void release_guard(int slot) {
    if (slot < 0) return;
    guard[slot].bytes.store(0);
    guard[slot].base.store(0);
    guard[slot].cut.store(false);
    bool cut = false;
    for (const GuardSlot& other : guard) cut = cut || other.cut.load();
    mapped_file_cut.store(cut);
}

bool guard_found_cut(int slot) { return slot >= 0 && guard[slot].cut.load(); }

}  // namespace engine
