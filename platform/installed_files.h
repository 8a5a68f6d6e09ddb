#pragma once
// Where the installed copies of the instructions (INSTRUCT.DOC, CATALOG) and of
// the sample books and reports are: the folder share/quorvel beside the bin/
// folder that holds the program, or, for a program started from inside its
// build folder, the source tree's sample/ folder. And where the helper
// programs are (quorvel-render): libexec/quorvel beside bin/, out of the
// user's PATH, or, in the build folder, beside the program itself.

#include <optional>
#include <string>

namespace platform {

// The folder of the installed copies, or nullopt when there is none.
std::optional<std::string> installed_data_directory();

// The path of the helper program `name`: the installed one when it is there,
// else the one beside the running program, else (to be named in a message)
// the installed one's path. Empty when the running program cannot be found.
std::string helper_program(const std::string& name);

// True when the path names a regular file (after symlinks) that may be read.
// Only looks: nothing is opened, so a FIFO or a device is never waited on.
bool readable_file(const std::string& path);

}  // namespace platform
