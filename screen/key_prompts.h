#pragma once
// The blocking prompts: a menu key folded to upper case (space to "Z" only),
// "Press ENTER to continue." until ENTER, and the quit prompt's line input.

#include <string>

#include "screen/console.h"

namespace screen {

// Waits for one key from space to "Z" after folding; beeps at any other.
char read_menu_key(Console& console);

// What Ctrl-C does at a prompt: a key like any other, or, on a screen that
// offers no other way out, it leaves the program (throws LeaveProgram).
enum class CtrlC { is_a_key, leaves };

// Blanks columns 1-79 of row 25, writes "Press ENTER to continue." at (24, 29)
// and waits for ENTER, beeping at (and rewriting after) every other key.
void wait_for_enter(Console& console, CtrlC ctrl_c = CtrlC::is_a_key);

// Reads a line typed at the cursor, echoed as it is typed; Backspace takes back
// the last character. Returns at ENTER with what was typed.
std::string read_line(Console& console);

}  // namespace screen
