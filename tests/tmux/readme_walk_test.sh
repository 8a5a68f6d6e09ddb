#!/usr/bin/env bash
# The README's first report, key by key: every step checks that the README
# still names the keys it presses, and the figures that the README names are
# the ones the balance sheet prints. Then the README's render and batch
# examples and the walk of "Your own books" run as written, from a folder laid
# out like the checkout, and write nothing outside its build/. Last, the first report that INSTRUCT.DOC writes
# step by step prints what INSTRUCT.DOC shows.
source "$(dirname "$0")/shell_common.sh"

README="$SOURCE_DIR/README.md"
# A section of the README as one line, so a phrase may wrap anywhere in it.
section() { sed -n "/^## $1/,/^## /p" "$README" | sed '$d'; }
walk=$(section "A first report" | tr '\n' ' ' | tr -s ' ')
says() { grep -qF -- "$1" <<<"$walk" || fail "the README's first report no longer says: $1"; }

start_quorvel "$WORK/LPT1.PRN"
says "The title screen asks for the monitor type: press **C** (colour)"
wait_for "Enter monitor type:"
send c
wait_for "Print instructions"

says "In the main menu press **P**."
send P
wait_for "Enter ledger file name (MM-YY ie 03-89):"

says "Type **1 1 1 1**: the field puts in the dash and takes **11-11**"
send 1 1 1 1
wait_for "Enter report name:"

says "The report files are listed. Type **BALANCE** and ENTER"
capture | grep -qF "BALANCE.REP" || fail "the report files are not listed"
type_text BALANCE
send Enter
wait_for "Month or Year to date (M/Y)?"

says "Press **Y** for the balances of the year to date"
send Y
wait_for "Print instructions" 60
[[ -s $WORK/LPT1.PRN ]] || fail "nothing was printed to LPT1.PRN"

# The figures the README names, `NAME 1,234.56`, each on a line of the printout.
"$QUORVEL" render "$WORK/LPT1.PRN" --text > "$WORK/pages.txt" || fail "render --text"
mapfile -t figures < <(grep -oE "\`[A-Z][A-Z' ]* -?[0-9][0-9,]*\.[0-9]{2}\`" <<<"$walk" | tr -d '`')
((${#figures[@]} >= 4)) || fail "the README names only ${#figures[@]} figures: ${figures[*]}"
for figure in "${figures[@]}"; do
    name=${figure% *}
    amount=${figure##* }
    grep -qE "^ *$name +$amount *\$" "$WORK/pages.txt" ||
        fail "the printout has no line '$name ... $amount':"$'\n'"$(cat "$WORK/pages.txt")"
done

send q
wait_for "Press ENTER to conclude program"
send Enter
[[ $(wait_exit) == 0 ]] || fail "the program did not end with status 0"

# A folder laid out like the checkout: build/quorvel is the program under test.
checkout=$WORK/checkout
mkdir -p "$checkout/build/try"
ln -s "$QUORVEL" "$checkout/build/quorvel"
cp -r "$SOURCE_DIR/sample" "$checkout/sample"
cp "$WORK/LPT1.PRN" "$checkout/build/try/LPT1.PRN"
touch "$WORK/before"

# The render example, as the README gives it (its comment left off).
render=$(section "A first report" | grep -E '^    build/quorvel render ' | sed 's/#.*//')
[[ -n $render ]] || fail "the README gives no render example"
(cd "$checkout" && eval "$render") || fail "the render example failed: $render"
[[ -s $checkout/build/try/printout.pdf ]] || fail "the render example wrote no build/try/printout.pdf: $render"

# The batch example: the first code block of "Without the menus", line by line.
batch=$(section "Without the menus" | awk '/^    /{inside=1; print substr($0, 5); next} inside{exit}')
[[ $batch == *"quorvel run"* ]] || fail "the README's batch example has no quorvel run: $batch"
# A bash of its own: set -e has no effect in a subshell to the left of ||.
(cd "$checkout" && bash -e -c "$batch") > "$WORK/batch.out" 2>&1 ||
    fail "the batch example failed: $batch"$'\n'"$(cat "$WORK/batch.out")"
printout=$(find "$checkout/build" -name '*.PRN' -newer "$WORK/before" | head -1)
[[ -n $printout ]] || fail "the batch example printed nothing"
grep -qaF "${figures[0]##* }" "$printout" || fail "the batch example's printout lacks ${figures[0]}"

# "Your own books": its examples in order, as one session from the checkout.
# The spreadsheet's block is the november.csv that the next block imports; a
# block of messages ("quorvel import: FILE:LINE: ...") shows what a refusal
# says and is not run; a block's comment line is a line that its commands print.
own=$(section "Your own books" | awk '
    /^    / { line = substr($0, 5)
              if (!inside && line ~ /^quorvel [a-z]+: /) messages = 1
              if (!inside && line ~ /^date,debit,/) { csv = 1; print "cat > november.csv <<'"'"'CSV'"'"'" }
              inside = 1; if (!messages) print line; next }
    inside  { inside = 0; if (csv) print "CSV"; csv = 0; messages = 0 }
    END     { if (csv) print "CSV" }')
[[ $own == *"quorvel import november.csv"* && $own == *"quorvel export"* ]] ||
    fail "the README's own books lack an import or an export: $own"
(cd "$checkout" && bash -e -c "$own") > "$WORK/own.out" 2>&1 ||
    fail "the README's own books failed:"$'\n'"$own"$'\n'"$(cat "$WORK/own.out")"
while read -r said; do
    grep -qxF -- "$said" "$WORK/own.out" || fail "the own books' commands did not print: $said"
done < <(grep -E '^# ' <<<"$own" | sed 's/^# //')
for made in 11-11.ACC 11-11.TRN BALANCE.PRN november.csv 11-11.journal; do
    [[ -s $checkout/build/mybooks/$made ]] || fail "the README's own books made no build/mybooks/$made"
done

# Nothing was written outside build/.
stray=$(find "$checkout" -newer "$WORK/before" -not -path "$checkout/build*" -print)
[[ -z $stray ]] || fail "the examples wrote outside build/: $stray"

# INSTRUCT.DOC's first report: the report its steps write (the first three
# indented blocks of its last section) prints what the fourth block shows.
manual=$(tr -d '\r' < "$SOURCE_DIR/sample/INSTRUCT.DOC" | sed -n '/^17\. WRITING A FIRST REPORT/,$p')
block() {
    # An empty line inside a block belongs to it; text ends it.
    awk -v want="$1" '
        /^      / { if (!inside) { n++; inside = 1 } else if (n == want) printf "%s", held
                    held = ""; if (n == want) print substr($0, 7); next }
        /^$/      { if (inside) held = held "\n"; next }
                  { inside = 0; held = "" }' <<<"$manual"
}
{ block 1; block 2; block 3; } | sed 's/$/\r/' > "$WORK/CASH.REP"
block 4 > "$WORK/expected.txt"
[[ -s $WORK/expected.txt ]] || fail "INSTRUCT.DOC shows no printout of its first report"
(cd "$WORK" && "$QUORVEL" run --ledger 11-11 --report CASH --mode Y --printer CASH.PRN > /dev/null) ||
    fail "INSTRUCT.DOC's first report does not run"
"$QUORVEL" render "$WORK/CASH.PRN" --text | sed 's/ *$//' | head -n "$(wc -l < "$WORK/expected.txt")" > "$WORK/printed.txt"
diff -u "$WORK/expected.txt" "$WORK/printed.txt" >&2 || fail "INSTRUCT.DOC's first report prints otherwise"
echo "ok"
