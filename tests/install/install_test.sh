#!/usr/bin/env bash
# The installed program, as a user gets it: `cmake --install` into a scratch
# prefix, and the .deb of `cpack -G DEB` unpacked into a scratch root. In each
# the installed program tells its versions, finds its own samples and
# instructions (and not the source tree's), prints them for ! in a folder that
# has none, runs the sample balance sheet in a folder made by `quorvel sample`,
# completes names, and its manual pages format without a warning. The helper
# quorvel-render lies in libexec/quorvel, out of PATH. The package is stripped,
# Debian's lintian finds nothing in it, and its copyright and changelog are the
# project's.
# Arguments: the build folder and the source folder.
set -euo pipefail

BUILD_DIR=$(cd "$1" && pwd)
SOURCE_DIR=$(cd "$2" && pwd)
tmux_socket="quorvel-install-$$-$RANDOM"
# shellcheck source=../tmux/tmux_lib.sh
source "$SOURCE_DIR/tests/tmux/tmux_lib.sh"  # $work, fail, launch, wait_for

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
[[ -n $version ]] || fail "no project version in the build folder"

# check_installed PREFIX: the installed tree under PREFIX (bin/, share/).
check_installed() {
    local prefix=$1 quorvel=$1/bin/quorvel
    [[ -x $quorvel ]] || fail "$quorvel is missing"
    for file in share/quorvel/INSTRUCT.DOC share/quorvel/CATALOG share/quorvel/11-11.ACC share/quorvel/11-11.TRN \
        share/quorvel/BALANCE.REP share/man/man1/quorvel.1.gz share/man/man5/quorvel-report.5.gz \
        share/bash-completion/completions/quorvel share/doc/quorvel/README.md share/doc/quorvel/copyright \
        share/doc/quorvel/changelog.gz share/doc/quorvel/docs/report-language.md libexec/quorvel/quorvel-render; do
        [[ -f $prefix/$file ]] || fail "$prefix/$file is missing"
    done
    # Only quorvel itself is a command; its helpers are out of PATH.
    [[ $(ls "$prefix/bin") == quorvel ]] || fail "bin/ holds more than quorvel: $(ls "$prefix/bin")"
    # The copyright file carries the licence, word for word but for its layout.
    local licence copyright
    licence=$(tr -s ' \n' ' ' < "$SOURCE_DIR/LICENSE" | sed 's/^MIT License Copyright (c) 2026 the quorvel developers //')
    copyright=$(awk '/^License: Expat$/ { inside = 1; next } !/^ / { inside = 0 } inside && $0 != " ." { print }' \
        "$prefix/share/doc/quorvel/copyright" | tr -s ' \n' ' ')
    [[ $copyright == " $licence"* ]] || fail "the copyright file does not carry the LICENSE: $copyright"
    # The changelog is NEWS, compressed as Debian compresses (gzip -9n: no name, no time).
    zcmp -s "$prefix/share/doc/quorvel/changelog.gz" "$SOURCE_DIR/NEWS" || fail "changelog.gz is not NEWS"
    [[ $(od -An -tx1 -j4 -N4 "$prefix/share/doc/quorvel/changelog.gz" | tr -d ' ') == 00000000 ]] ||
        fail "changelog.gz carries a time stamp"
    # Every installed program answers --help.
    for program in "$prefix"/bin/* "$prefix"/libexec/quorvel/*; do
        "$program" --help > /dev/null || fail "$program --help failed"
    done

    for option in --version -V; do
        "$quorvel" "$option" > "$work/version" || fail "$option failed"
        grep -qx "quorvel $version" "$work/version" || fail "$option: $(cat "$work/version")"
        grep -qF "vB.3" "$work/version" || fail "$option does not give the report system's vB.3"
    done
    # The installed copies are found beside bin/, whatever the prefix.
    "$quorvel" --help > "$work/help"
    grep -qF "$prefix/share/quorvel" "$work/help" || fail "--help does not name $prefix/share/quorvel: $(cat "$work/help")"
    grep -qF QUORVEL_PRINTER "$work/help" || fail "--help does not name QUORVEL_PRINTER"

    grep -qF "Exit status" "$work/help" || fail "--help does not give the exit statuses"
    "$quorvel" -h | cmp -s - "$work/help" || fail "-h is not --help"
    local status=0
    "$quorvel" --bogus > /dev/null 2>&1 || status=$?
    [[ $status == 2 ]] || fail "an unknown option: status $status"

    # "--" ends the program's options: the next word is the subcommand.
    local try=$work/try-$(basename "$prefix")
    "$quorvel" -- sample -- "$try" > "$work/sample.out" || fail "quorvel -- sample -- DIR failed"
    cmp -s "$try/INSTRUCT.DOC" "$prefix/share/quorvel/INSTRUCT.DOC" || fail "the sample folder's INSTRUCT.DOC"
    [[ -w $try/11-11.ACC ]] || fail "the sample books are not the user's to change"
    status=0
    (cd "$try" && "$quorvel" run --ledger 11-11 --report BALANCE --mode Y --printer BALANCE.PRN > trace.txt) ||
        status=$?
    [[ $status == 0 ]] || fail "the batch report ended with status $status"
    grep -qaF "MILLBROOK HARDWARE" "$try/BALANCE.PRN" || fail "the printout has no heading"
    grep -qF "PTL" "$try/trace.txt" || fail "no trace"
    # quorvel render finds quorvel-render among its helpers.
    "$quorvel" render --text "$try/BALANCE.PRN" > "$work/pages.txt" || fail "quorvel render failed"
    grep -q "TOTAL ASSETS" "$work/pages.txt" || fail "the rendered pages lack TOTAL ASSETS"
    # The installed journal, imported in a folder of its own, prints the same balance sheet
    # but for the date and time of printing.
    local books=$work/books-$(basename "$prefix")
    mkdir -p "$books"
    cp "$try/millbrook.journal" "$try/ACCOUNTS.csv" "$try/BALANCE.REP" "$books/" || fail "the sample folder lacks the journal"
    (cd "$books" && "$quorvel" import millbrook.journal --month 2011-11 > /dev/null 2> import.err) ||
        fail "quorvel import of the installed journal failed: $(cat "$books/import.err")"
    (cd "$books" && "$quorvel" check --ledger 11-11 > /dev/null 2>&1) || fail "quorvel check finds fault in the imported books"
    (cd "$books" && "$quorvel" run --ledger 11-11 --report BALANCE --mode Y --printer BALANCE.PRN > /dev/null) ||
        fail "the report on the imported books failed"
    local dated='[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]\|[0-9][0-9]:[0-9][0-9]:[0-9][0-9]'
    cmp -s <(sed "s/$dated/DATE/g" "$try/BALANCE.PRN") <(sed "s/$dated/DATE/g" "$books/BALANCE.PRN") ||
        fail "the imported books print another balance sheet"
    # A second sample into the same folder copies nothing.
    status=0
    "$quorvel" sample "$try" > /dev/null 2>&1 || status=$?
    [[ $status == 2 ]] || fail "quorvel sample over an existing folder: status $status"

    # In a folder without INSTRUCT.DOC and CATALOG, ! prints the installed copies.
    mkdir -p "$work/empty-$(basename "$prefix")"
    local printer=$work/printer-$(basename "$prefix")
    launch "$work/empty-$(basename "$prefix")" "export QUORVEL_PRINTER='$printer'" "$quorvel"
    wait_for "Enter monitor type:"
    tm send-keys -t probe m
    wait_for "Print instructions"
    tm send-keys -t probe '!'
    wait_for "Press P to print instructions (Q to quit)."
    tm send-keys -t probe p
    wait_for "Enter monitor type:" 30
    local expected
    expected=$( (printf '\x12'; cat "$prefix/share/quorvel/INSTRUCT.DOC" "$prefix/share/quorvel/CATALOG") | md5sum)
    [[ $(md5sum < "$printer") == "$expected" ]] || fail "! did not print the installed INSTRUCT.DOC and CATALOG"

    # The completion offers the subcommands, and the current directory's reports and ledgers.
    local completions
    completions=$(cd "$try" && PATH=$prefix/bin:$PATH bash -c '
        source "$1"
        complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); _quorvel; echo "${COMPREPLY[*]}"; }
        complete_words quorvel ""
        complete_words quorvel run --report ""
        complete_words quorvel run -l ""
        complete_words quorvel run --mo
        complete_words quorvel export --ledger ""
        complete_words quorvel check --le' _ "$prefix/share/bash-completion/completions/quorvel")
    local -a offered
    mapfile -t offered <<<"$completions"
    for word in run render sample import export check; do
        [[ " ${offered[0]} " == *" $word "* ]] || fail "the completion does not offer $word: ${offered[0]}"
    done
    [[ " ${offered[1]} " == *" BALANCE INCOME TRIAL "* ]] || fail "the completion's reports: ${offered[1]}"
    [[ ${offered[2]} == 11-11 && ${offered[3]} == --mode ]] || fail "the completion offers: $completions"
    [[ ${offered[4]} == 11-11 && ${offered[5]} == --ledger ]] || fail "the completion of the books' commands: $completions"

    for page in "$prefix/share/man/man1/quorvel.1.gz" "$prefix/share/man/man5/quorvel-report.5.gz"; do
        MANWIDTH=80 man --warnings -l "$page" > "$work/page.txt" 2> "$work/page.err" || fail "man -l $page failed"
        [[ ! -s $work/page.err ]] || fail "man -l $page warns: $(cat "$work/page.err")"
        grep -q "^NAME" "$work/page.txt" || fail "$page has no NAME section"
    done
    MANWIDTH=80 man -l "$prefix/share/man/man1/quorvel.1.gz" > "$work/page.txt" 2>/dev/null
    for section in SYNOPSIS FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
        grep -q "^$section" "$work/page.txt" || fail "quorvel(1) has no $section section"
    done
}

# readme_block TEXT: the README's indented block that follows the line
# beginning with TEXT, without its indent.
readme_block() {
    awk -v start="$1" 'index($0, start) == 1 { found = 1; next }
        found && /^    / { print substr($0, 5); inside = 1; next }
        inside { exit }' "$SOURCE_DIR/README.md"
}
# The README's installation, as written: from a folder laid out like the
# checkout (its build/ a link to the build under test), in a home of its own,
# with nothing on the PATH but the system's programs. The shell follows links
# physically: cpack may configure the build again, and must do so under its
# own name, never under the link's.
checkout=$work/checkout
home=$work/home
mkdir -p "$checkout" "$home"
ln -s "$BUILD_DIR" "$checkout/build"
install_lines=$(readme_block "To install it in your home folder")
interactive=$(grep -E '&& quorvel$' <<<"$install_lines") || fail "the README's installation does not start quorvel"
commands=$(grep -vE '&& quorvel$' <<<"$install_lines")
[[ $commands == *"cmake --install build"* ]] || fail "the README's installation has no cmake --install: $commands"
(cd "$checkout" && HOME=$home PATH=/usr/bin:/bin bash -e -o physical -c "$commands"$'\n'"echo \"\$PATH\" > '$work/readme.path'") \
    > "$work/readme.out" 2>&1 || fail "the README's installation failed: $(cat "$work/readme.out")"
check_installed "$home/.local"
# Its last line starts the installed program, in the folder of samples made before it.
printf '%s\n' "$interactive" > "$work/interactive.sh"
launch "$checkout" "export HOME='$home' PATH='$(cat "$work/readme.path")'" "bash $work/interactive.sh"
wait_for "Enter monitor type:"
tm send-keys -t probe m
wait_for "Print instructions"
tm send-keys -t probe q
wait_for "Press ENTER to conclude program"
tm send-keys -t probe Enter
[[ $(exit_status) == 0 ]] || fail "$interactive: status $(cat "$work/status")"

# The README's package, as written, then unpacked into a scratch root.
arch=$(dpkg --print-architecture)
package_line=$(readme_block "user's shell as")
[[ $package_line == *"cpack -G DEB"* ]] || fail "the README makes no package: $package_line"
(cd "$checkout" && bash -e -o physical -c "$package_line") > "$work/cpack.out" 2>&1 || fail "$package_line: $(cat "$work/cpack.out")"
deb=$BUILD_DIR/quorvel_${version}_${arch}.deb
[[ -f $deb ]] || fail "no $(basename "$deb"): $(ls "$BUILD_DIR")"
[[ $package_line == *"# build/$(basename "$deb")" ]] || fail "the README names another package: $package_line"
depends=$(dpkg-deb -f "$deb" Depends)
# The libraries were worked out from the programs: the C library, ncurses for
# quorvel, fontconfig and zlib for quorvel-render.
for library in libc6 libstdc++6 libncursesw6 libfontconfig1 zlib1g; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
dpkg-deb -x "$deb" "$work/root"
check_installed "$work/root/usr"
# The package's programs are stripped; the build tree's keep their symbols.
for program in bin/quorvel libexec/quorvel/quorvel-render; do
    [[ -z $(readelf -S "$work/root/usr/$program" | grep -E '\.symtab|\.debug_|\.comment') ]] ||
        fail "usr/$program is not stripped"
done
readelf -S "$BUILD_DIR/quorvel" | grep -q '\.symtab' || fail "the build tree's quorvel has lost its symbols"
[[ $(dpkg-deb -f "$deb" Maintainer) == *" <"*@*.*">" ]] || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"

# Debian's checker finds nothing, at its most pedantic; the few tags the
# package overrides are justified in its lintian overrides. Only the hardened
# build makes the package a distribution would take: a sanitizer build has
# neither the hardening flags nor a reason to.
cache_value() { sed -n "s/^$1:BOOL=//p" "$BUILD_DIR/CMakeCache.txt"; }
if [[ $(cache_value QUORVEL_HARDEN) != ON || $(cache_value QUORVEL_SANITIZE) == ON || $(cache_value QUORVEL_FUZZ) == ON ]]
then
    echo "the build is not hardened (QUORVEL_HARDEN off, or a sanitizer build): lintian and the hardening are checked on the Release build"
else
    readelf -d "$work/root/usr/bin/quorvel" | grep -q 'BIND_NOW' || fail "quorvel is not bound at start (-z now)"
    if command -v lintian > /dev/null; then
        lintian -I --pedantic "$deb" > "$work/lintian.out" 2>&1 || fail "lintian failed: $(cat "$work/lintian.out")"
        grep -v '^running with root privileges' "$work/lintian.out" > "$work/lintian.tags" || true
        [[ ! -s $work/lintian.tags ]] || fail "lintian:"$'\n'"$(cat "$work/lintian.tags")"
    else
        echo "lintian is not installed (tools/install-deps installs it): the package was not checked by it"
    fi
fi
echo ok
