#!/usr/bin/env bash
# The short soak: 20 reports and 5 error recoveries in the interactive program
# under tmux; memory stays flat and the printer stream holds exactly the 20
# printouts. bench/soak.sh runs the long one (200 and 50).
# Usage: hardening_soak_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
exec bash "$2/bench/soak.sh" "$1" 20 5
