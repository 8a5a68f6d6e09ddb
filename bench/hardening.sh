#!/usr/bin/env bash
# The cost of the hardening flags: the same source built twice, with them (the
# Release build, QUORVEL_HARDEN=ON) and without (QUORVEL_HARDEN=OFF), timed side
# by side on the work that takes time: quorvel run over 1,000,000 transactions
# (mode Y, 1000 names and balances), the sample books' BALANCE as a whole
# process, and quorvel render of a 2,000-page printout to PDF and to text.
# Runs alternate between the two builds, so the load of a shared machine falls
# on both alike; the figures are medians. Then instructions under callgrind
# (repeatable where wall time is not), and what hardening-check and readelf
# see in each program.
#
#   bench/hardening.sh HARDENED_BUILD PLAIN_BUILD
#   (cmake -S . -B build-plain -DCMAKE_BUILD_TYPE=Release -DQUORVEL_HARDEN=OFF
#    && cmake --build build-plain --target quorvel quorvel-render make_ledger)
#   ROUNDS=15   how many alternated runs
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
hardened=$(cd "${1:?the hardened build folder}" && pwd)
plain=$(cd "${2:?the plain build folder}" && pwd)
rounds=${ROUNDS:-15}
for build in "$hardened" "$plain"; do
    for program in quorvel quorvel-render tools/make_ledger; do
        [[ -x $build/$program ]] || { echo "missing $build/$program: build it first" >&2; exit 1; }
    done
done
for tool in valgrind readelf hardening-check; do
    command -v "$tool" >/dev/null || { echo "needs $tool (Debian packages valgrind, binutils, devscripts)" >&2; exit 2; }
done

work=$(mktemp -d /tmp/quorvel-hardening-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$plain/tools/make_ledger" bench BENCH 1000000 1 >/dev/null
for ((n = 1; n <= 1000; n++)); do
    printf 'PH,%d\r\nPA,%d,   ##,###,###.##\r\nLF\r\n' "$n" "$n"
done >NAMES.REP
cp "$root"/sample/11-11.ACC "$root"/sample/11-11.TRN "$root"/sample/BALANCE.REP .
# 2,000 pages of 60 lines, every tenth line condensed.
awk 'BEGIN { for (p = 1; p <= 2000; p++) { for (l = 1; l <= 60; l++) {
    if (l % 10 == 0) printf "\017"
    printf "PAGE %5d LINE %2d  ACCOUNTS RECEIVABLE           12,345.67  %s\022\r\n", p, l, "CASH ON HAND"
  } printf "\f" } }' >PAGES.PRN

# One run: its wall time and its processor time (user and system), in
# microseconds. On a loaded machine the processor time varies far less.
times_us() {
    local start end cpu TIMEFORMAT='%3U %3S'
    start=${EPOCHREALTIME/./}
    cpu=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    end=${EPOCHREALTIME/./}
    awk -v wall=$((end - start)) '{ printf "%d %d\n", wall, ($1 + $2) * 1000000 }' <<<"$cpu"
}
median_ms() { sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) / 1000 }'; }

# The commands, by name; {} is the build folder.
names=(run sample render_pdf render_text)
declare -A command=(
    [run]="{}/quorvel run --ledger BENCH --report NAMES --mode Y --printer names-{build}.prn"
    [sample]="{}/quorvel run --ledger 11-11 --report BALANCE --mode Y --printer balance-{build}.prn"
    [render_pdf]="{}/quorvel render PAGES.PRN -o pages-{build}.pdf"
    [render_text]="{}/quorvel render --text PAGES.PRN -o pages-{build}.txt"
)
declare -A folder=([hardened]=$hardened [plain]=$plain)
for ((round = 1; round <= rounds; round++)); do
    for name in "${names[@]}"; do
        order=(hardened plain)
        ((round % 2)) || order=(plain hardened)
        for build in "${order[@]}"; do
            line=${command[$name]//\{\}/${folder[$build]}}
            # shellcheck disable=SC2086
            times_us ${line//\{build\}/$build} >>"times.$name.$build"
        done
    done
done
cmp names-hardened.prn names-plain.prn >/dev/null && cmp pages-hardened.txt pages-plain.txt >/dev/null &&
    echo "both builds printed and laid out the same bytes"

echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'); load average: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds"
for column in 1 2; do
    what=wall
    ((column == 1)) || what=processor
    printf '%-12s %20s %20s %9s\n' "$what time" "plain (ms, median)" "hardened (ms)" "change"
    for name in "${names[@]}"; do
        p=$(cut -d' ' -f$column "times.$name.plain" | median_ms)
        h=$(cut -d' ' -f$column "times.$name.hardened" | median_ms)
        awk -v n="$name" -v p="$p" -v h="$h" 'BEGIN { printf "%-12s %20s %20s %+8.1f%%\n", n, p, h, (h - p) / p * 100 }'
    done
done
echo

# Instructions of the whole process under callgrind: the run at 100,000
# transactions, the sample books' BALANCE, and the rendering of the first 200
# pages to PDF and to text (quorvel-render itself, started directly).
"$plain/tools/make_ledger" bench C100K 100000 1 >/dev/null
instructions() { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected :/ { print $NF }'; }
printf '%-28s %14s %14s %9s\n' "instructions" "plain" "hardened" "change"
awk -v RS='\f' -v ORS='\f' 'NR <= 200' PAGES.PRN >PAGES200.PRN
for name in run100k sample render_pdf200 render_text200; do
    declare -A count=()
    for build in plain hardened; do
        case $name in
        run100k) count[$build]=$(instructions "${folder[$build]}/quorvel" run --ledger C100K --report NAMES --mode Y --printer c.prn) ;;
        sample) count[$build]=$(instructions "${folder[$build]}/quorvel" run --ledger 11-11 --report BALANCE --mode Y --printer s.prn) ;;
        render_pdf200) count[$build]=$(instructions "${folder[$build]}/quorvel-render" PAGES200.PRN -o p.pdf) ;;
        render_text200) count[$build]=$(instructions "${folder[$build]}/quorvel-render" --text PAGES200.PRN -o p.txt) ;;
        esac
    done
    awk -v n="$name" -v p="${count[plain]}" -v h="${count[hardened]}" \
        'BEGIN { printf "%-28s %14d %14d %+8.2f%%\n", n, p, h, (h - p) / p * 100 }'
done
echo

for build in hardened plain; do
    for program in quorvel quorvel-render; do
        echo "== $build: hardening-check $program"
        hardening-check "${folder[$build]}/$program" | tail -n +2 || true
        echo "   readelf: $(readelf -h "${folder[$build]}/$program" | awk -F: '/Type:/ { gsub(/^ +/, "", $2); print $2 }');" \
            "dynamic flags: $(readelf -d "${folder[$build]}/$program" | awk '/\(FLAGS(_1)?\)/ { $1 = ""; print }' | paste -sd ';' -)"
        echo "   GNU_RELRO: $(readelf -lW "${folder[$build]}/$program" | grep -c GNU_RELRO);" \
            "fortified calls: $(readelf --dyn-syms -W "${folder[$build]}/$program" | grep -oE '__[a-z_]+_chk(_fail)?' | sort -u | tr '\n' ' ')"
    done
done
