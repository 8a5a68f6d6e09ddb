#pragma once
// The guard over the mapped ledger files. A page of a mapped file that was
// cut away raises SIGBUS when it is touched; inside a guarded map the fault
// turns into a mark (the map reads as zeros from that page on) that the next
// read or write of the file reports as a failure, never a death by signal.

#include <atomic>
#include <cstddef>

namespace engine {

// True once a page of a mapped ledger file was found gone; the balance
// computation checks it in each update.
extern std::atomic<bool> mapped_file_cut;
inline bool ledger_file_cut() { return mapped_file_cut.load(std::memory_order_relaxed); }

// Puts `bytes` of a map under the guard; returns its slot, or -1 when every
// slot is taken (the map is then unguarded).
int guard_map(const char* map, std::size_t bytes);
// Takes the map of `slot` (-1 for none) out of the guard.
void release_guard(int slot);
// True once a page of the map of `slot` was found gone.
bool guard_found_cut(int slot);

}  // namespace engine
