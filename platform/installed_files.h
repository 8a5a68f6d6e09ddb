#pragma once
// Where the installed copies of the instructions (INSTRUCT.DOC, CATALOG) and of
// the sample books and reports are: the folder share/quorvel beside the bin/
// folder that holds the program, or, for a program started from inside its
// build folder, the source tree's sample/ folder.

#include <optional>
#include <string>

namespace platform {

// The folder of the installed copies, or nullopt when there is none.
std::optional<std::string> installed_data_directory();

// The path of a helper program of quorvel (quorvel-render, quorvel-print):
// beside the running executable.
std::string helper_program(const std::string& name);

// True when the path names a regular file (after symlinks) that may be read.
// Only looks: nothing is opened, so a FIFO or a device is never waited on.
bool readable_file(const std::string& path);

}  // namespace platform
