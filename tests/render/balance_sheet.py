# Writes balance_sheet.prn: a one-page balance sheet as the report printer sends
# it to the printer (code page 437, CR LF line ends, a condensed schedule, a
# closing form feed). Run from this folder: python3 balance_sheet.py
CR_LF = "\r\n"
lines = []
def line(text=""): lines.append(text + CR_LF)
def amount(v): return "{:>14,.2f}".format(v)

out = "\x12"  # the main menu's normal-pitch byte
line()  # the heading starts a line below the top of the sheet
line()
W = 80
title = "ACME HARDWARE & SUPPLY CO."
box_w = 44
pad = (W - box_w) // 2
line(" " * pad + "╔" + "═" * (box_w - 2) + "╗")
line(" " * pad + "║" + title.center(box_w - 2) + "║")
line(" " * pad + "║" + "BALANCE SHEET".center(box_w - 2) + "║")
line(" " * pad + "╚" + "═" * (box_w - 2) + "╝")
line("                            As of 03-31-1991  14:05:09")
line()
def section(name, items, total_name):
    line(name)
    total = 0
    for acct, v in items:
        line("    " + acct.ljust(25) + " " * 27 + amount(v))
        total += v
    line(" " * 56 + "─" * 14)
    line("    " + total_name.ljust(25) + " " * 27 + amount(total))
    line()
    return total
assets = section("ASSETS", [("Cash - Société Générale", 12345.67), ("Petty cash", 250.00),
    ("Accounts receivable", 48210.15), ("Inventory", 131904.80), ("Prepaid insurance", 1800.00),
    ("Equipment", 65000.00), ("Accum. depreciation", -18250.00)], "Total assets")
liab = section("LIABILITIES", [("Accounts payable", 23456.10), ("Sales tax payable", 3120.44),
    ("Wages payable", 4300.00), ("Note payable - bank", 40000.00)], "Total liabilities")
equity = section("OWNER'S EQUITY", [("Capital - J. Müller", 150000.00), ("Retained earnings", assets - liab - 150000.00 - 6200.35),
    ("Net income, March", 6200.35)], "Total equity")
line(" " * 56 + "═" * 14)
line("    " + "TOTAL LIABILITIES & EQUITY".ljust(25) + " " * 26 + amount(liab + equity))
line()
line("─" * W)
# A condensed schedule: 136 columns on the same 8 inches.
cond = []
cond.append("SCHEDULE OF ACCOUNTS RECEIVABLE".center(128))
cond.append("")
hdr = "Acct  %-25s" % "Customer" + "".join("%14s" % h for h in ["Current", "1-30 days", "31-60 days", "61-90 days", "Over 90 days"]) + "%15s" % "Balance" + "   Last paid"
cond.append(hdr)
cond.append("─" * 129)
import random
random.seed(7)
names = ["Café Bellevue", "Brown's Lumber Yard", "City of Springfield", "Dupré Contractors", "Evergreen Nursery",
         "Fox Valley Builders", "Garcia Plumbing", "Hansen & Sons", "Ibáñez Imports", "Johnson Electric",
         "Kowalski Roofing"]
tot = [0.0] * 6
for i, n in enumerate(names):
    vals = [random.choice([0, random.randint(0, 900000) / 100]) for _ in range(5)]
    bal = sum(vals)
    for k, v in enumerate(vals + [bal]): tot[k] += v
    row = "%4d  %-25s" % (1100 + i, n) + "".join("{:>14,.2f}".format(v) for v in vals) + "{:>15,.2f}".format(bal) + "   03-%02d-1991" % (1 + i * 2)
    cond.append(row)
cond.append(" " * 31 + ("  " + "─" * 12) * 5 + "   " + "─" * 12)
cond.append("      " + "Totals".ljust(25) + "".join("{:>14,.2f}".format(v) for v in tot[:5]) + "{:>15,.2f}".format(tot[5]))
for c in cond:
    assert len(c) <= 137, (len(c), c)
    lines.append("\x0f" + c + "\x12" + CR_LF)
line()
line("Prepared by: ______________________        Approved by: ______________________")
body = out + "".join(lines) + "\x0c" + CR_LF
open("balance_sheet.prn", "wb").write(body.encode("cp437"))
