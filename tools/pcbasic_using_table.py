#!/usr/bin/env python3
"""Makes tests/values/print_using_cases.tsv: how Microsoft GW-BASIC's PRINT USING
formats one numeric value, taken from pcbasic (Debian's GW-BASIC emulator), run
headless over a list of (format, value) cases.

Every value is a double-precision variable (DEFDBL A-Z, read from DATA), so the
table shows double-precision behaviour. A few rows where the emulator's own
decimal conversion differs from what BASIC shows for a double are named
below, each with its reason; they are left out of the table and tested by hand.

Usage: tools/pcbasic_using_table.py [output.tsv]   (needs /usr/bin/pcbasic)
"""

from decimal import Decimal, ROUND_HALF_UP
import os
import subprocess
import sys
import tempfile

# Field kinds, each tried with many values. Left out, and tested by hand: a
# comma straight after ** or $$ (GW-BASIC's scanner takes it into the field,
# the emulator's does not), a lone $ or * ending the format (literal text in
# GW-BASIC, a field to the emulator) and the ^^^^^ field of QuickBASIC.
CORE_FORMATS = [
    "#", "##", "###", "#####", "##########",
    "#.", "##.", "#.#", "#.##", "##.##", "###.##", "#####.###", ".##", ".#####", "#.########",
    "###,###.##", "#,###", "##,###,###", "#,###.##", "##,##.##", "#,#,#,#.#", ",###",
    "**###.##", "**#.##", "**", "**.##",
    "$$###.##", "$$#.##", "$$", "$$.##",
    "**$###.##", "**$.##", "**$",
    "+###.##", "+#.##", "+.##", "+##,###.##", "+$$###.##", "+**###.##", "+**$###.##",
    "###.##+", "###.##-", "#.##-", "##,###.##-", "$$###.##-", "**###.##-", "**$##.##+",
    "##.##^^^^", "#.##^^^^", "#^^^^", "###^^^^", ".###^^^^", "#.#######^^^^", "+#.##^^^^",
    "##.##^^^^-", "##.##^^^^+", "$$#.##^^^^", "**#.##^^^^", "#,###.##^^^^", ".^^^^", "#.^^^^",
]

CORE_VALUES = [
    "0", "1", "-1", "0.5", "-0.5", "0.125", "-0.125", "2.675", "-2.675", "1.005", "0.045",
    "1.5", "2.5", "-2.5", "9.995", "99.995", "-99.995", "999.995", "12.345", "1234.5",
    "-1234.5", "1234567", "-1234567", "0.001", "0.005", "-0.005", "0.0049", "1E-10",
    "123456789012", "3.14159265358979", "1E+15", "9999999", "0.999", "-0.999",
    # values that are not zero but round to zero in many fields
    "0.4", "-0.4", "0.004", "-0.004", "-0.001", "0.0001", "-1E-10",
]

# Values for the layout of the format around its field: a few are enough.
SYNTAX_VALUES = ["0", "12.5", "-12.5", "1234567"]

SYNTAX_FORMATS = [
    # literal text before and after the field
    "Total: ###.## USD", "(###.##)", "[##]", "x#", "#x", "  ###.##  ",
    # a second numeric field: output stops at it
    "##.## and ##.## rest", "# #", "##-##", "###.##,###.##", "#.#.#", ".#.#", "##.##.##",
    # the escape character
    "_###.##", "_#_###.##", "##_#", "##_", "__##", "_!##", "##._#",
    # string fields before the numeric field
    "!##", "&##", "\\ \\##", "\\\\###", "\\  \\##", "A\\B##",
    # string fields after the numeric field: output stops there
    "##.## ! rest", "##.##&x", "###\\ \\x", "##\\x",
    # characters that start no field on their own
    "-##.##", "$###", "*##", "$*##", "*$##", "+-##", "+++##", "++##", "+$##", "+*##",
    "$$$##", "***##", "**$$##", "$$*##", "+ ##", ".", ".x#", "^^^^##", "##^^^",
    "+##", "##+", "##-", "+##-", "+##+", "##--", "##+-", "##-+", "##.-", "-", "%##", "##%",
    "##,", "##,.##", "#,.", "##.##_", "##.##+",
    # no field at all, or too many digit positions
    "abc", "###########################", "#############.############",
    # the 24-position limit counts digit positions (#, commas, 2 for **, 1 for $$),
    # not the point, a sign or the dollar sign of **$
    "########################", "#########################", "####################.####",
    "####################.#####", "#####################.####", "########################.",
    ".########################", "##.######################", "########################.#",
    "+########################", "+####################.####", "########################-",
    "########################+", "$$#######################", "$$###################.####",
    "**######################", "**#######################", "**$######################",
    "############,###########", "############,############",
]

# Values whose shortest decimal text has 17 significant digits ending in 5,
# each in a field that shows 16: BASIC cuts that text to its 16 digits by
# rounding half up (.10000000000000005 shows .1000000000000001), although the
# double itself lies below the half (0.1000000000000000471...).
CUT_CASES = [
    (".################", "0.10000000000000005"),
    ("##.##############", "12.300000000000015"),
    ("#.###############", "1.0000000000000695"),
    ("###.#############", "123.45600000000005"),
    ("#.###############", "1.0000000000000075"),
]

# Rows where the emulator's arithmetic, not BASIC's rule, decides the result,
# are left out of the table and tested by hand in print_using_test.cpp:
#  - a value of at least half a unit but below one unit of the field's last
#    place (0.005 in #.##, 0.5 in #####): the emulator turns it into 0 before
#    rounding; BASIC rounds it half away from zero (0.01, 1). A value below
#    half a unit rounds to 0 in both, and both then put a 0 before the point
#    (0.004 in $$#.## is $0.00, against $.00 for 0 itself): those rows stay;
#  - an exponent field whose rounding carries into a new digit (9.995 in
#    ##.##^^^^): the emulator keeps the old exponent and shows a tenth of the
#    value (1.00D+00 for 10).
def emulator_goes_wrong(fmt, value):
    v = abs(Decimal(value))
    if v == 0 or fmt not in CORE_FORMATS:
        return False
    point = fmt.find(".")
    decimals = len(fmt[point + 1:]) - len(fmt[point + 1:].lstrip("#")) if point >= 0 else 0
    if "^^^^" not in fmt:
        unit = Decimal(10) ** -decimals
        return unit / 2 <= v < unit
    field = fmt.split("^")[0]
    before_point = field.split(".")[0]
    before = before_point.count("#") + before_point.count(",")
    before += 2 if "**" in field else 1 if "$$" in field else 0
    if not (fmt.startswith("+") or fmt.endswith("+") or fmt.endswith("-") or "$" in fmt):
        before = max(0, before - 1)
    digits = max(1, min(16, before + decimals))
    shown = v.scaleb(-v.adjusted()).quantize(Decimal(1).scaleb(1 - digits), rounding=ROUND_HALF_UP)
    return shown >= 10

END = "~END~"


def basic_string(text):
    assert '"' not in text
    return '"' + text + '"'


def basic_number(value):
    """The value as a double-precision constant: a D exponent or a # suffix."""
    if "E" in value:
        return value.replace("E", "D")
    return value + "#"


def run_pcbasic(cases):
    with tempfile.TemporaryDirectory() as work:
        lines = [
            "10 DEFDBL A-Z",
            "20 ON ERROR GOTO 900",
            '30 OPEN "OUT.TXT" FOR OUTPUT AS #1',
            "100 READ F$, V",
            "110 IF F$ = " + basic_string(END) + " THEN 800",
            '120 PRINT #1, "[";',
            "130 PRINT #1, USING F$; V;",
            '140 PRINT #1, "]"',
            "150 GOTO 100",
            "800 CLOSE #1",
            "810 SYSTEM",
            '900 PRINT #1, "]ERROR"; ERR',
            "910 RESUME 100",
        ]
        number = 1000
        for fmt, value in cases + [(END, "0")]:
            lines.append("%d DATA %s, %s" % (number, basic_string(fmt), basic_number(value)))
            number += 1
        with open(os.path.join(work, "USING.BAS"), "w", newline="\r\n") as program:
            program.write("\n".join(lines) + "\n")
        subprocess.run(["pcbasic", "--interface=none", "USING.BAS", "--quit"], cwd=work,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        with open(os.path.join(work, "OUT.TXT"), "rb") as out:
            text = out.read().decode("latin-1").rstrip("\x1a")
    rows = text.split("\r\n")
    if rows and rows[-1] == "":
        rows.pop()
    if len(rows) != len(cases):
        sys.exit("pcbasic gave %d results for %d cases" % (len(rows), len(cases)))
    results = []
    for row in rows:
        assert row.startswith("["), row
        if "]ERROR" in row:
            results.append("error " + row.split("]ERROR")[1].strip())
        else:
            assert row.endswith("]"), row
            results.append(row)
    return results


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "tests", "values", "print_using_cases.tsv")
    cases = [(f, v) for f in CORE_FORMATS for v in CORE_VALUES if not emulator_goes_wrong(f, v)]
    cases += [(f, v) for f in SYNTAX_FORMATS for v in SYNTAX_VALUES]
    cases += CUT_CASES
    # In runs of a few hundred cases: the emulator's READ slows down with the
    # length of the program, so one program of every case takes many minutes.
    results = []
    for first in range(0, len(cases), 200):
        results += run_pcbasic(cases[first:first + 200])
    with open(output, "w", encoding="latin-1", newline="\n") as table:
        table.write(";; PRINT USING of one double-precision value (DEFDBL A-Z), as GW-BASIC gives it.\n")
        table.write(";; Made by tools/pcbasic_using_table.py from pcbasic; do not edit by hand.\n")
        table.write(";; format<TAB>value<TAB>[printed text] or error N (a BASIC error number)\n")
        for (fmt, value), result in zip(cases, results):
            table.write("%s\t%s\t%s\n" % (fmt, value, result))


if __name__ == "__main__":
    main()
