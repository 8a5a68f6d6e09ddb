#pragma once
// The batch mode: one report, no menus, for scripts and schedulers.
//   quorvel run --ledger MM-YY --report NAME [--mode M|Y] [--printer PATH]

namespace commands {

// argv[0] is "run". Returns the exit status: 0 the report reached its end,
// 2 usage or missing file, 3 command error, 4 run-time failure.
int run_batch(int argc, char** argv);

}  // namespace commands
