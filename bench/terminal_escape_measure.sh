#!/usr/bin/env bash
# Function keys over a slow link: F1 (ESC O P) sent in two parts with a pause
# between them, as a link with jitter delivers it, for pauses from 20 to
# 400 ms; prints what the program read each time (F1, or Escape and two
# letters). Usage: bench/terminal_escape_measure.sh [PROBE]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
probe=${1:-$source_dir/build/tests/tmux/terminal_probe}
[[ -x $probe ]] || { echo "build first: $probe is missing" >&2; exit 1; }
tmux_socket=quorvel-escape-measure-$$
# shellcheck source=../tests/tmux/tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

launch "$work" : "$probe keys $work/keys"
wait_for GLYPHS
echo "| Pause inside ESC O P | Read as |"
echo "|---:|---|"
# The keys read so far (none before the first).
keys_read() { wc -l 2> /dev/null < "$work/keys" || echo 0; }
keys_beyond() { (($(keys_read) > $1)); }
for pause in 0.02 0.05 0.1 0.15 0.2 0.3 0.4; do
    before=$(keys_read)
    tm send-keys -t probe Escape
    sleep "$pause"
    tm send-keys -t probe -l "OP"
    # F1 is one key; a split sequence is three (Escape waits its second for a digit first).
    wait_until 3 "a key" keys_beyond "$before"
    sleep 1.3
    got=$(tail -n +$((before + 1)) "$work/keys" | tr '\n' ' ')
    case $got in
        "0 59 ") what=F1 ;;
        *) what="Escape, O, P ($got)" ;;
    esac
    echo "| $(awk -v p="$pause" 'BEGIN { printf "%d", p * 1000 }') ms | $what |"
done
tm send-keys -t probe Q
