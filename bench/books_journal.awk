# A journal of n transactions for bench/books.sh: 200 accounts under the
# five top levels, two or three postings a transaction (one amount left
# out), codes and comments; dates over 2023 and 2024 in order, or with
# inmonth=1 all in March 2024.
# Usage: awk -v n=COUNT -v inmonth=0|1 -f bench/books_journal.awk
BEGIN {
    split("Assets Liabilities Equity Income Expenses", top, " ");
    print "; generated for the books benchmark"
    for (a = 1; a <= 200; a++) printf "account %s:A%03d\n", top[(a % 5) + 1], a
    print ""
    srand(20241231)
    for (i = 0; i < n; i++) {
        if (inmonth) { y = 2024; m = 3; d = 1 + int(i * 31 / n) }
        else { day = int(i * 730 / n); y = 2023 + int(day / 365); doy = day % 365; m = 1 + int(doy / 31); if (m > 12) m = 12; d = 1 + doy % 28 }
        printf "%04d-%02d-%02d * (%d) Entry %d\n", y, m, d, i, i
        a = 1 + int(rand() * 200); b = 1 + int(rand() * 200)
        c = int(rand() * 100000)
        printf "    %s:A%03d  $%d.%02d\n", top[(a % 5) + 1], a, c / 100, c % 100
        if (i % 10 == 0) { e = 1 + int(rand() * 200); printf "    %s:A%03d  $-1.00  ; a note\n", top[(e % 5) + 1], e }
        printf "    %s:A%03d\n\n", top[(b % 5) + 1], b
    }
}
