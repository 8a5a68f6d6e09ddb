#pragma once
// quorvel sample DIR: a folder to try things in, holding copies of the
// installed sample books, reports, INSTRUCT.DOC and CATALOG.

namespace commands {

// argv[0] is "sample". Returns the exit status: 0 the folder was filled,
// 1 the samples or the folder could not be read or written, 2 usage or a file
// of that name already in the folder (nothing is copied then).
int sample_command(int argc, char** argv);

}  // namespace commands
