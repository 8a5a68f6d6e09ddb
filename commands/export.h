#pragma once
// Writes a month's books as a journal for ledger-cli and hledger:
//   quorvel export --ledger MM-YY [--month YYYY-MM] [--accounts ACCOUNTS.csv] [-o FILE]

namespace commands {

// argv[0] is "export". Returns the exit status: 0 done, 1 refused, 2 usage.
int export_command(int argc, char** argv);

}  // namespace commands
