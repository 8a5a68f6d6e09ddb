#pragma once
// quorvel-render, the program behind quorvel render:
//   quorvel render [--paper letter|a4] [--fit] FILE.PRN -o OUT.pdf
//   quorvel render --text FILE.PRN [-o OUT.txt]
// FILE.PRN "-" reads standard input; OUT "-" writes standard output.

namespace commands {

// argv[0] is "render". Returns the exit status: 0 done, 1 the output could not
// be written (or the font is missing), 2 usage, an input that cannot be read,
// or an output that is the input itself.
int render_program(int argc, char** argv);

}  // namespace commands
