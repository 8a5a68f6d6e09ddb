// The floor of quorvel's start-up: a C++ program that links ncurses (and so
// the C++ library), prints one line and ends. bench/startup.sh compares a whole
// run of a small report with it.
#include <curses.h>

#include <cstdio>
#include <string>

int main() {
    const std::string version = curses_version();
    std::printf("%s\n", version.c_str());
    return 0;
}
