#pragma once
// What every command of the program keeps, whatever it does: a write that
// fails (a full disk, the file-size limit, a reader that has gone) is a
// failure with a message and never a death by signal; memory that runs out
// is a message, never an abort; a signal that ends the command takes the
// temporary files of its outputs away first; and output that standard output
// did not take makes the status a failure.

#include <functional>

namespace platform {

// Runs `body` as the command `name` ("quorvel NAME: ..." on standard error)
// and returns its status, or `failure_status` when memory ran out or standard
// output could not be written. A reader of standard output that has gone
// (EPIPE: `quorvel export | head`) ends the command quietly, as tools do,
// still with `failure_status`.
int run_command(const char* name, int failure_status, const std::function<int()>& body);

}  // namespace platform
