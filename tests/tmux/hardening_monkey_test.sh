#!/usr/bin/env bash
# Random keys into the interactive program: 12 bursts of 15 (MONKEY_BURSTS), letters, digits,
# punctuation, ENTER, Backspace, Escape, Tab, cursor and function keys, in
# bursts, wherever they land (menu, dialog, reports, error screens, the title
# screen after a restart). The program stays alive, comes back to its main
# menu when led there, quits normally, restores the terminal, and leaves the
# ledger files as they were. Q is left out of the keys, so it cannot quit early.
# Usage: hardening_monkey_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
quorvel=$build/quorvel
[[ -x $quorvel ]] || { echo "FAIL: $quorvel is not built" >&2; exit 1; }
tmux_socket=hardening-monkey
# shellcheck source=tmux_lib.sh
source "$source_dir/tests/tmux/tmux_lib.sh"

sample_books "$source_dir/sample" 'PH,1\r\nPA,1,###,###.##\r\nLF\r\n'
printf 'XX\r\n' > "$books/BAD.REP"
printf 'AA,1,1001\r\n' > "$books/FAIL.REP"

launch "$books" "export QUORVEL_PRINTER='$work/LPT1.PRN'" "$quorvel"
wait_for "Enter monitor type"
pid=$(program_pid)

keys=(a b c m p y x 1 2 3 9 0 - . / , ! '#' ' ' Enter Enter Enter BSpace BSpace Escape Tab Up Down Left Right Home End
      F1 F2 F3 F4 F5 F6 F7 F10 O N E B A D F I L)
# Until the program has worked through every key sent: most random keys are
# refused with a beep, and each beep takes its tone's length, so keys queue up.
# Idle is half a second asleep, and never in the beep's pause.
wait_idle() {
    local quiet=0 end=$(($(now_us) + 120000000)) state wchan
    while ((quiet < 10)); do
        (($(now_us) < end)) || fail "the program did not settle after burst $burst"
        kill -0 "$pid" 2>/dev/null || fail "the program ended during burst $burst (status $(cat "$work/status" 2>/dev/null))"
        state=$(awk '{ print $3 }' "/proc/$pid/stat")
        wchan=$(cat "/proc/$pid/wchan")
        if [[ $state == S && $wchan != *nanosleep* ]]; then quiet=$((quiet + 1)); else quiet=0; fi
        sleep 0.05
    done
}
RANDOM=${MONKEY_SEED:-2026}
for ((burst = 0; burst < ${MONKEY_BURSTS:-12}; burst++)); do
    batch=()
    for ((i = 0; i < 15; i++)); do batch+=("${keys[RANDOM % ${#keys[@]}]}"); done
    tm send-keys -t probe "${batch[@]}"
    wait_idle
done

# Lead it home: ENTER ends an error screen or a command error, F1 leaves the
# dialog, c answers the title screen; at the menu all of these only beep. The
# program settles after each try, so no key is still on its way.
end=$(($(now_us) + 60000000))
until screen_shows "Print report"; do
    (($(now_us) < end)) || fail "the program did not come back to its main menu"
    tm send-keys -t probe Enter F1 c
    wait_idle
done
tm send-keys -t probe q
wait_for "Press ENTER to conclude program"
tm send-keys -t probe Enter
check_restored "quitting after the random keys"
[[ $(exit_status) == 0 ]] || fail "exit status $(exit_status) after quitting"
check_ledger "the monkey's keys"
echo "hardening monkey: $((15 * ${MONKEY_BURSTS:-12})) random keys, back to the menu, quit, terminal and ledger as they were"
