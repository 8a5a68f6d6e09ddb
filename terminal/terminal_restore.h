#pragma once
// Putting the terminal back as the program found it, on the ways out that skip
// the terminal's destructor: std::exit, abort (an uncaught exception), and the
// signals that end the program. The signal handler only writes bytes saved up
// front and restores the saved settings, both safe inside a signal handler, and
// then lets the signal's default action end the program.

#include <termios.h>

#include <string>

namespace terminal::terminal_restore {

// Saves the settings to restore and the bytes that leave full-screen mode, and
// installs the handlers. `settings` is null when the input is not a terminal.
// `size_bytes` give the terminal its own size back, sent after the others
// only while restore_size says so.
void arm(int input_fd, int output_fd, const termios* settings, const std::string& reset_bytes,
         const std::string& size_bytes = {});

// Whether a restore sends the size bytes too (at first it does not).
void restore_size(bool send);

// The terminal has been restored the ordinary way: the handlers go back to
// what they were before arm.
void disarm();

// False once the terminal has been restored (or before arm): a frame shown
// from another thread then would only undo the restore.
bool armed();

}  // namespace terminal::terminal_restore
