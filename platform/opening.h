#pragma once
// How the program opens the files of a report run by name, so that no name can
// make it write what is not its own or wait for ever. Every open is
// non-blocking (a FIFO or a device in place of a file opens at once and is
// refused), close-on-exec and never takes a terminal as its own.

#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// open(2) with O_CLOEXEC | O_NONBLOCK | O_NOCTTY added, past interruptions;
// -1 with errno set when the system refuses.
int open_no_wait(const std::string& name, int flags);

// A file the program only reads (an account or transaction file): opened
// read-only, and it must be a regular file. It may be reached through a
// symlink; a missing one is created empty, but never through a symlink to
// nothing. Returns the descriptor; a failure names the file.
int open_read_only_book(const std::string& name, int location);

// A file of the program's own that it reads and writes (the scratch file):
// created when missing, never emptied, never through a symlink; it must be a
// regular file of a single name that is none of `not_the_same_as` (the books
// already open, compared by device and inode), checked before anything is
// written. Returns the descriptor; a failure names the file.
int open_own_file(const std::string& name, int location, const std::vector<FileIdentity>& not_the_same_as = {});

// An opening that failed (errno says why), or a file refused for `reason`,
// named for messages on standard error.
[[noreturn]] void fail_opening(const std::string& name, int location);
[[noreturn]] void refuse_file(const std::string& name, int location, const char* reason);

}  // namespace platform
