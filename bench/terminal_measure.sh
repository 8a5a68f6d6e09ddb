#!/usr/bin/env bash
# Measures the terminal presenter under tmux: CPU while waiting for a key, CPU
# while a loop polls and recolours like the title screen, and the bytes sent
# for a whole screen and for an unchanged one. Prints a Markdown table.
# Usage: bench/terminal_measure.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$source_dir/build}
seconds=${2:-10}
probe=$build/tests/tmux/terminal_probe
[[ -x $probe ]] || { echo "build first: $probe is missing" >&2; exit 1; }
tmux_socket=quorvel-measure-$$
# shellcheck source=../tests/tmux/tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"
ticks=$(getconf CLK_TCK)

# CPU time (user + system) of a process in clock ticks.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# cpu_percent PID: the share of one core the process used over $seconds.
cpu_percent() {
    local before after
    before=$(cpu_ticks "$1")
    sleep "$seconds"
    after=$(cpu_ticks "$1")
    awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / t / s }'
}

# start_gated PROGRAM ARGS...: the program starts only when the fifo is
# written, so that pipe-pane sees every byte it sends.
start_gated() {
    rm -f "$work/gate" "$work/out"
    mkfifo "$work/gate"
    start_pane "read go < $work/gate; TERM=xterm-256color exec $*"
    tm pipe-pane -t probe -O "cat > $work/out"
    echo go > "$work/gate"
}

bytes() { stat -c %s "$work/out" 2>/dev/null || echo 0; }

# Waits until nothing more arrives for half a second; prints the byte count.
settled_bytes() {
    local last=-1 now
    now=$(bytes)
    while [[ $now != "$last" ]]; do
        last=$now
        sleep 0.5
        now=$(bytes)
    done
    echo "$now"
}

echo "| Measurement | Figure |"
echo "|---|---|"

for kind in typical worst; do
    start_gated "$probe" screen "$kind"
    [[ $kind == typical ]] && wait_for "MAIN MENU"
    full=$(settled_bytes)
    tm send-keys -t probe x
    after=$(settled_bytes)
    echo "| First whole screen, $kind (start-up sequences included) | $full bytes |"
    echo "| Unchanged screen presented again, $kind | $((after - full)) bytes |"
    if [[ $kind == typical ]]; then
        pid=$(tm display -p -t probe "#{pane_pid}")
        echo "| CPU while waiting for a key, ${seconds} s | $(cpu_percent "$pid") % of a core |"
    fi
done

for wait_ms in 0 10 30 90; do
    start_gated "$probe" animate "$wait_ms"
    wait_for "╔"
    pid=$(tm display -p -t probe '#{pane_pid}')
    start=$(bytes)
    cpu=$(cpu_percent "$pid")
    sent=$(($(bytes) - start))
    echo "| CPU, title-style loop with poll_key($wait_ms), ${seconds} s | $cpu % of a core, $((sent / seconds)) bytes/s |"
done

# Bytes per frame of the title-style animation: one pass for each key, 20 passes.
start_gated "$probe" frames
wait_for "╔"
start=$(settled_bytes)
for ((i = 0; i < 20; i++)); do
    tm send-keys -t probe x
    settled_bytes > /dev/null
done
echo "| Title-style animation, one pass of three banner parts | $((($(settled_bytes) - start) / 20)) bytes a frame |"

# Bytes per keystroke in an entry field: ten letters into the dialog's 12-place field.
kit=$build/tests/tmux/kit_demo
start_gated "$kit" "$work/kit.result"
wait_for "Type a letter"
tm send-keys -t probe x 1 1 1 1
wait_file "$work/kit.result"
wait_until 10 "field A answered" grep -q '^A ' "$work/kit.result"
start=$(settled_bytes)
for letter in A B C D E F G H I J; do
    tm send-keys -t probe "$letter"
    settled_bytes > /dev/null
done
echo "| A letter typed into an entry field | $((($(settled_bytes) - start) / 10)) bytes a keystroke |"
