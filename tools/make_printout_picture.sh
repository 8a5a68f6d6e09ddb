#!/usr/bin/env bash
# Renders the first page of a printout as a PNG picture at 80 dots per inch:
#   tools/make_printout_picture.sh PRN_FILE OUT_PNG
# Uses build/quorvel (or $QUORVEL, when set) and pdftoppm from poppler-utils.
set -euo pipefail
if (($# != 2)); then
  echo "usage: $0 PRN_FILE OUT_PNG" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
quorvel="${QUORVEL:-$root/build/quorvel}"
if [[ ! -x $quorvel ]]; then
  echo "$0: $quorvel is not built (cmake -S . -B build && cmake --build build)" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$quorvel" render "$1" -o "$work/printout.pdf"
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$work/printout.pdf" "$work/page"
cp "$work/page.png" "$2"
echo "wrote $2"
