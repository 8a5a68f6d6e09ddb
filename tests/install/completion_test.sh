#!/usr/bin/env bash
# The bash completion, as a table: the words typed (the cursor at the end of
# the last) and what is offered, in a folder of books and reports whose names
# come in both capitals and small letters. It runs once on its own and once as
# bash-completion loads it (where that is installed), and its option table
# names the options that each subcommand's --help names, no more, no fewer.
# Arguments: the build folder and the source folder.
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
completion=$SOURCE_DIR/tools/quorvel.bash-completion

# The folder: the ledger 11-11 (.ACC), 12-11 (.acc), a 10-11 without accounts,
# reports in capitals and not, a folder that looks like a report, a PDF and a printout.
mkdir "$work/books" "$work/books/OLD.REP" "$work/books/out"
cd "$work/books"
touch 11-11.ACC 11-11.TRN 12-11.acc 12-11.trn 10-11.TRN BALANCE.REP income.rep TRIAL.Rep \
    November.pdf notes.txt SHEET.PRN

# Words (the cursor at the end of the last; '' is an empty word) | offered, sorted.
cases=$(cat <<'EOF'
quorvel ''                               | check export import render run sample
quorvel r                                | render run
quorvel -                                | -- --help --version -V -h
quorvel run --report bal                 | BALANCE
quorvel run --report BAL                 | BALANCE
quorvel run --report in                  | income
quorvel run -r ''                        | BALANCE TRIAL income
quorvel run --ledger 11                  | 11-11
quorvel run --ledger 1                   | 11-11 12-11
quorvel run -l ''                        | 11-11 12-11
quorvel run --ledger=1                   | 11-11 12-11
quorvel run --mode ''                    | M Y
quorvel run --mode y                     | Y
quorvel run -m m                         | M
quorvel run --mo                         | --mode
quorvel run ''                           | --help --ledger --mode --pdf --printer --report -h -l -m -p -r
quorvel run --ledger 11-11 --report BALANCE --p | --pdf --printer
quorvel run --pdf ''                     | November.pdf OLD.REP out
quorvel run --printer ''                 | - 10-11.TRN 11-11.ACC 11-11.TRN 12-11.acc 12-11.trn BALANCE.REP OLD.REP November.pdf SHEET.PRN TRIAL.Rep income.rep notes.txt out
quorvel render ''                        | OLD.REP SHEET.PRN out
quorvel render --paper ''                | a4 letter
quorvel render --paper A                 | a4
quorvel render --                        | --fit --help --output --paper --text
quorvel sample ''                        | OLD.REP out
quorvel import --accounts ''             | OLD.REP out
quorvel import --month ''                |
quorvel import --f                       | --force
quorvel export --ledger 12               | 12-11
quorvel export -                         | --accounts --help --ledger --month --output -a -h -l -m -o
quorvel check --le                       | --ledger
quorvel check --ledger ''                | 11-11 12-11
EOF
)

# run_table [bash-completion]: every case of the table, in a bash of its own.
run_table() {
    PATH=$BUILD_DIR:$PATH bash -c '
        set -u
        [[ $1 == with ]] && source /usr/share/bash-completion/bash_completion
        source "$2"
        status=0
        while IFS="|" read -r typed expected; do
            read -r -a words <<<"$typed"
            for i in "${!words[@]}"; do [[ ${words[i]} == "'"''"'" ]] && words[i]=""; done
            COMP_LINE="${words[*]}"
            COMP_POINT=${#COMP_LINE}
            # bash splits --ledger=1 at the "=", as readline does.
            if [[ ${words[-1]} == *=* ]]; then
                last=${words[-1]}; unset "words[-1]"; words+=("${last%%=*}" "=" "${last#*=}")
            fi
            COMP_WORDS=("${words[@]}")
            COMP_CWORD=$((${#words[@]} - 1))
            COMPREPLY=()
            _quorvel quorvel "${words[-1]}" "${words[-2]}"
            offered=$(printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " ")
            offered=${offered% }
            read -r -a want <<<"$expected"
            wanted=$(printf "%s\n" "${want[@]}" | LC_ALL=C sort | tr "\n" " ")
            wanted=${wanted% }
            if [[ $offered != "$wanted" ]]; then
                echo "$1 bash-completion: \"$typed\" offers [$offered], not [$wanted]" >&2
                status=1
            fi
        done <<<"$3"
        exit $status' _ "$1" "$completion" "$cases"
}

run_table without || fail "the completion on its own"
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
    run_table with || fail "the completion under bash-completion"
else
    echo "bash-completion is not installed (tools/install-deps installs it): its path was not tried"
fi

# The option table against each subcommand's --help: the same options.
table_options() {
    bash -c 'source "$1"; for entry in ${_quorvel_options[$2]}; do entry=${entry%%=*}; printf "%s\n" ${entry//,/ }; done' \
        _ "$completion" "$1" | { grep -vxE -- '-h|--help' || true; } | sort
}
for command in run render import export check sample; do
    help=$("$BUILD_DIR/quorvel" "$command" --help) || fail "quorvel $command --help failed"
    named=$(grep -oE '(^|[][ |,])--?[a-z][a-z-]*' <<<"$help" | tr -d '[]|, ' | grep -vxE -- '-h|--help' | sort -u) ||
        true  # none named
    [[ $(table_options "$command") == "$named" ]] ||
        fail "the completion's options of $command: $(table_options "$command" | tr '\n' ' ')" \
            "-- its --help names: $(tr '\n' ' ' <<<"$named")"
done
echo ok
