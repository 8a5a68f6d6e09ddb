#pragma once
// Makes a month's books from today's books:
//   quorvel import FILE --month YYYY-MM [--ledger MM-YY] [--accounts ACCOUNTS.csv]
//                  [--year-start MM] [--force]

namespace commands {

// argv[0] is "import". Returns the exit status: 0 done, 1 refused, 2 usage.
int import_command(int argc, char** argv);

}  // namespace commands
