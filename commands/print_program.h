#pragma once
// quorvel-print, the program that sends one printout to a queue of the print
// service for the printer of quorvel (see platform/print_queue.h):
//   quorvel-print --queue NAME --title TITLE [--form auto|raw|pdf] [--paper letter|a4] [--fit]
// NAME empty is the default queue. It asks the queue at once whether it
// takes jobs, reads the printer bytes from standard input to their end, and
// sends them (as they are, or laid out as PDF) only when descriptor 3 then
// gives the go-ahead, the byte "1"; without it nothing is sent. Its one line
// of answer on standard output is "job ID" or "fail KIND MESSAGE".

namespace commands {

// argv[0] is the program's name. Returns 0 when the job was sent, 1 when it
// was not (the answer says why), 2 for a usage error, 3 without the go-ahead.
int print_program(int argc, char** argv);

}  // namespace commands
