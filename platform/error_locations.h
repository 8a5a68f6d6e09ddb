#pragma once
// Where a failure happened: every step that can fail has its own number, shown
// on the general error screen after "has occurred in". Each part of the program
// owns a range and names its steps in its own source, inside that range:
//
//   100-199  ledger and scratch files (opening, record reads and writes, deletion)
//   200-299  balance computation
//   300-399  report run
//   400-499  report file reading and the report commands
//   500-549  totals register
//   550-599  printer channel and printer device
//   600-699  main menu, quit and report dialog
//   700-799  instruction printing
//   800-899  batch mode and printout rendering; 860-879 import, export and check
//   900-999  start-up, title screen and the terminal
