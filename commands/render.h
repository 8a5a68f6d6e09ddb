#pragma once
// quorvel render FILE.PRN -o OUT.pdf | --text [-o OUT.txt]

namespace commands {

// argv[0] is "render". Returns the exit status: 0 done, 1 the output could not
// be written (or the font is missing), 2 usage or an input that cannot be read.
int render_command(int argc, char** argv);

}  // namespace commands
