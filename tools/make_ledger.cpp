// make_ledger: writes ledgers in the account and transaction file formats.
//
//   make_ledger sample [DIR] [--journal FILE]
//       the sample books DIR/11-11.ACC and DIR/11-11.TRN (DIR defaults to .)
//   make_ledger bench NAME COUNT [SEED] [--journal FILE]
//       NAME.ACC with 1000 accounts and NAME.TRN with COUNT transactions
//
// --journal also writes the same transactions as a ledger-cli journal.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/ledger_generator.h"

namespace {

using tools::Account;
using tools::Transaction;

// Millbrook Hardware's chart of accounts. The stored balances are the
// year to date at the end of October 2011: balance sheet accounts as they
// stand, income and expense accounts summed from January. Owner's capital
// is worked out below so that the books balance.
std::vector<Account> chart() {
    // An account's number is its place in this list, counted from 1: november() posts to these
    // numbers, and balance_the_books() reaches account 14 as index 13. Inserting or moving a row
    // shifts every later account away from the numbers used there, so new accounts belong at the
    // end. Balances are in cents, so 1843217 stands for 18432.17; a final true makes
    // account_bytes() write ten spaces instead of the figure.
    return {
        {"CASH ON HAND", 'A', 35000, false},                //  1
        {"FIRST NATIONAL CHECKING", 'A', 1843217, false},   //  2
        {"SAVINGS ACCOUNT", 'A', 2500000, false},           //  3
        {"ACCOUNTS RECEIVABLE", 'A', 621540, false},        //  4
        {"MERCHANDISE INVENTORY", 'A', 4876025, false},     //  5
        {"PREPAID INSURANCE", 'A', 180000, false},          //  6
        {"STORE EQUIPMENT", 'A', 2250000, false},           //  7
        {"DELIVERY TRUCK", 'A', 3100000, false},            //  8
        {"ACCUMULATED DEPRECIATION", 'A', -985000, false},  //  9
        {"ACCOUNTS PAYABLE", 'L', 734060, false},           // 10
        {"SALES TAX PAYABLE", 'L', 118422, false},          // 11
        {"PAYROLL TAXES PAYABLE", 'L', 91245, false},       // 12
        {"TRUCK LOAN", 'L', 1860000, false},                // 13
        {"OWNER'S CAPITAL", 'C', 0, false},                 // 14: balances the books
        {"OWNER'S DRAWINGS", 'C', -2000000, false},         // 15
        {"RETAINED EARNINGS", 'C', 1250000, false},         // 16
        {"SALES - HARDWARE", 'I', 14238055, false},         // 17
        {"SALES - LUMBER", 'I', 9641230, false},            // 18
        {"SALES - PAINT", 'I', 2890410, false},             // 19
        {"DELIVERY FEES", 'I', 342000, false},              // 20
        {"INTEREST INCOME", 'I', 21248, false},             // 21
        {"SALES RETURNS", 'I', -214570, false},             // 22
        {"COST OF GOODS SOLD", 'E', 16124035, false},       // 23
        {"WAGES", 'E', 3850000, false},                     // 24
        {"PAYROLL TAXES", 'E', 308000, false},              // 25
        {"RENT", 'E', 1500000, false},                      // 26
        {"UTILITIES", 'E', 431266, false},                  // 27
        {"TELEPHONE", 'E', 110540, false},                  // 28
        {"ADVERTISING", 'E', 287000, false},                // 29
        {"INSURANCE", 'E', 300000, false},                  // 30
        {"TRUCK EXPENSE", 'E', 296418, false},              // 31
        {"OFFICE SUPPLIES", 'E', 61192, false},             // 32
        {"REPAIRS & MAINTENANCE", 'E', 124050, false},      // 33
        {"BANK CHARGES", 'E', 18000, false},                // 34
        {"INTEREST EXPENSE", 'E', 139500, false},           // 35
        {"DEPRECIATION", 'E', 455000, false},               // 36
        {"MISCELLANEOUS EXPENSE", 'E', 48821, false},       // 37
        {"MILLBROOK HARDWARE", 'H', 0, true},               // 38
        {"GROSS PROFIT", 'G', 0, true},                     // 39
        {"NET INCOME", 'S', 0, true},                       // 40
        {"TOTAL ASSETS", 'T', 0, true},                     // 41
        {"", ' ', 0, true},                                 // 42: a free slot
        {"SUSPENSE", 'A', 0, true},                         // 43
    };
}

// Finds the capital as the one figure missing from the equation and stores it in account 14. With
// the chart above, assets come to 14420782 and the other side to 4918278, so capital becomes
// 9502504, or 95025.04.
void balance_the_books(std::vector<Account>& accounts) {
    // Assets = liabilities + capital + income - expenses, with each account
    // held on its own side (contra accounts negative).
    std::int64_t assets = 0, others = 0;
    // Account 14 is summed here too, so it must still be zero on entry. A second call would count
    // the capital already found among the others and set it back to 0.
    for (const Account& a : accounts) {
        // Contra accounts need no special case: ACCUMULATED DEPRECIATION is held as -985000 and
        // lowers the assets by being added. The heading and total letters (H, G, S, T) and the
        // blank one match no test and stay out of both sums.
        if (a.type_letter == 'A') assets += a.stored_cents;
        if (a.type_letter == 'L' || a.type_letter == 'C' || a.type_letter == 'I') others += a.stored_cents;
        if (a.type_letter == 'E') others -= a.stored_cents;
    }
    // Index 13 is account 14, OWNER'S CAPITAL; it has to follow that row if the row ever moves.
    accounts[13].stored_cents = assets - others;
}

// Collects the month's transactions in the order add() is called, which is also the order of the
// slots in the .TRN file. It holds a reference to the caller's generator, so that generator must
// outlive it.
class Month {
public:
    explicit Month(tools::Rng& rng) : rng_(rng) {}
    // Takes the debit account before the credit account, both as chart numbers from 1. The date is
    // fixed to November 2011, so day 4 becomes "11/04/11".
    void add(int day, int debit, int credit, std::int64_t cents, const std::string& description) {
        entries_.push_back({tools::date_text(11, day, 11), debit, credit, cents, description});
    }
    // Both ends are included, and each call advances the shared generator. Adding or removing a
    // draw therefore changes the random amounts and names that come after it.
    std::int64_t amount(std::int64_t low, std::int64_t high) { return rng_.between(low, high); }
    std::vector<Transaction>& entries() { return entries_; }

private:
    tools::Rng& rng_;
    std::vector<Transaction> entries_;
};

// November 2011 in the order the bookkeeper keyed it: day by day.
std::vector<Transaction> november(tools::Rng& rng) {
    // The day and weekday alone decide which entries are made; the generator picks just amounts,
    // customers and suppliers. The month thus has 147 entries whatever the seed.
    Month m(rng);
    const char* customers[] = {"HILLSIDE BUILDERS", "R. OKAFOR CONTRACTING", "COUNTY SCHOOLS", "DEAN & SONS ROOFING",
                               "LAKEVIEW APARTMENTS", "T. MARSH CARPENTRY"};
    const char* suppliers[] = {"ACME TOOL SUPPLY", "NORTHERN LUMBER CO", "VALLEY PAINT DIST"};
    // Takings put into account 1 since the last BANK DEPOSIT. It lives outside the day loop
    // because a deposit covers several days: Friday the 25th banks the sales of Wednesday the 23rd
    // as well as its own.
    std::int64_t cash_since_deposit = 0;
    int invoice = 2214;
    // One counter serves supplier checks and the fixed bills below, so check numbers rise in the
    // order of the entries.
    int check = 3107;
    // 1 November 2011 was a Tuesday; the store opens Monday to Saturday and
    // closes for Thanksgiving, the 24th.
    for (int day = 1; day <= 30; ++day) {
        // Day 1 gives 2, a Tuesday; day 6 gives 7 % 7 = 0, the first Sunday.
        const int weekday = (day + 1) % 7;  // 0 Sunday
        // Skipping the day also skips the dated entries in the switch below, so a case for the
        // 6th, 13th, 20th, 27th or 24th would never be posted.
        if (weekday == 0 || day == 24) continue;
        const std::int64_t hardware = m.amount(28000, 96000);
        m.add(day, 1, 17, hardware, "CASH SALES - HARDWARE");
        // Six percent in whole cents, with the fraction dropped: a sale of 28010 gives 168060 /
        // 100 = 1680. Each kind of sale is taxed and cut off separately before the parts are
        // added.
        std::int64_t tax = hardware * 6 / 100;
        if (weekday == 3 || weekday == 6) {
            const std::int64_t paint = m.amount(6000, 31000);
            m.add(day, 1, 19, paint, "CASH SALES - PAINT");
            tax += paint * 6 / 100;
            cash_since_deposit += paint;
        }
        if (weekday == 6) {
            const std::int64_t lumber = m.amount(12000, 54000);
            m.add(day, 1, 18, lumber, "CASH SALES - LUMBER");
            tax += lumber * 6 / 100;
            cash_since_deposit += lumber;
        }
        // Posted after the paint and lumber branches so that one entry carries the tax on all of
        // the day's cash sales.
        m.add(day, 1, 11, tax, "SALES TAX COLLECTED");
        // Paint and lumber were added in their own branches; the hardware sale and the whole day's
        // tax join them here.
        cash_since_deposit += hardware + tax;
        if (weekday == 2 || weekday == 4 || weekday == 6) {
            // The draw for the name includes both ends, so 0 to 5 must match the six customers;
            // the supplier draws use 0 to 2 for three names in the same way.
            m.add(day, 4, 18, m.amount(42000, 385000),
                  "INV " + std::to_string(invoice++) + " " + customers[m.amount(0, 5)]);
        }
        if (weekday == 1 || weekday == 3 || weekday == 4) {
            // A payment moves money from receivables to checking. Its customer and amount are
            // drawn afresh and are not matched to an earlier invoice.
            m.add(day, 2, 4, m.amount(50000, 260000), std::string("PMT ") + customers[m.amount(0, 5)]);
        }
        if (weekday == 2 || weekday == 5) {
            // Runs after the day's sales are added, so Tuesday and Friday takings are banked the
            // same day. What is sold on Wednesday the 30th, after the last deposit on the 29th,
            // stays in account 1.
            m.add(day, 2, 1, cash_since_deposit, "BANK DEPOSIT");
            cash_since_deposit = 0;
        }
        if (weekday == 5) {
            // Goods come into inventory on credit; the next entry moves the week's cost out of
            // inventory into account 23.
            m.add(day, 5, 10, m.amount(180000, 420000), std::string("PURCHASE ") + suppliers[m.amount(0, 2)]);
            m.add(day, 23, 5, m.amount(150000, 310000), "COST OF SALES - WEEK");
            m.add(day, 31, 1, m.amount(5500, 9800), "FUEL - DELIVERY TRUCK");
            m.add(day, 4, 20, m.amount(4500, 16000), "DELIVERY CHARGES BILLED");
        }
        if (weekday == 1) {
            m.add(day, 10, 2, m.amount(150000, 380000),
                  "CHK " + std::to_string(check++) + " " + suppliers[m.amount(0, 2)]);
        }
        switch (day) {
        case 1:
            m.add(day, 26, 2, 150000, "CHK " + std::to_string(check++) + " RENT - NOVEMBER");
            // Equals the opening balance of account 11 in chart(), so October's tax is paid off
            // exactly. Change both together.
            m.add(day, 11, 2, 118422, "CHK " + std::to_string(check++) + " OCT SALES TAX");
            break;
        case 3: m.add(day, 29, 2, 18500, "CHK " + std::to_string(check++) + " MILLBROOK GAZETTE AD"); break;
        case 4:
        case 18:
            m.add(day, 24, 2, m.amount(188000, 196000), "PAYROLL");
            m.add(day, 25, 12, m.amount(14800, 15600), "EMPLOYER PAYROLL TAXES");
            break;
        case 7: m.add(day, 32, 1, 2347, "PRINTER PAPER & TAPE"); break;
        case 8: m.add(day, 37, 2, 8500, "CHK " + std::to_string(check++) + " WASTE HAULING"); break;
        case 14: m.add(day, 28, 2, 4599, "CHK " + std::to_string(check++) + " MOBILE PHONE"); break;
        case 23: m.add(day, 31, 2, 48760, "CHK " + std::to_string(check++) + " TRUCK TIRES"); break;
        case 28: m.add(day, 7, 10, 126500, "SHELVING - PAINT DEPT"); break;
        case 9:
            m.add(day, 27, 2, 41266, "CHK " + std::to_string(check++) + " MILLBROOK ELECTRIC");
            m.add(day, 22, 1, 3895, "REFUND - RETURNED DRILL");
            break;
        case 10: m.add(day, 28, 2, 10912, "CHK " + std::to_string(check++) + " BELL TELEPHONE"); break;
        case 12:
            m.add(day, 15, 2, 200000, "OWNER DRAW");
            m.add(day, 33, 1, 6500, "LOCKSMITH - BACK DOOR");
            break;
        case 15:
            m.add(day, 13, 2, 50000, "TRUCK LOAN - PRINCIPAL");
            m.add(day, 35, 2, 13950, "TRUCK LOAN - INTEREST");
            // Pays the opening balance of account 12 from chart(); the payroll taxes added on the
            // 4th remain owed.
            m.add(day, 12, 2, 91245, "PAYROLL TAX DEPOSIT");
            break;
        case 16: m.add(day, 27, 2, 3874, "CHK " + std::to_string(check++) + " CITY WATER"); break;
        case 17: m.add(day, 29, 2, 32000, "CHK " + std::to_string(check++) + " RADIO SPOTS - WMBK"); break;
        case 21: m.add(day, 32, 1, 1865, "POSTAGE"); break;
        case 22: m.add(day, 3, 2, 300000, "TRANSFER TO SAVINGS"); break;
        case 26:
            m.add(day, 15, 2, 200000, "OWNER DRAW");
            m.add(day, 37, 1, 2500, "CHAMBER OF COMMERCE DUES");
            break;
        case 29: m.add(day, 22, 4, 11250, "CREDIT MEMO - LUMBER RET"); break;
        case 30:
            m.add(day, 30, 6, 30000, "INSURANCE EXPIRED - NOV");
            m.add(day, 36, 9, 45500, "DEPRECIATION - NOVEMBER");
            m.add(day, 34, 2, 1800, "BANK SERVICE CHARGE");
            m.add(day, 3, 21, 2083, "INTEREST ON SAVINGS");
            break;
        default: break;
        }
    }
    // A reference to the vector inside m, so the changes below reach the stored entries; the
    // return then copies them out before m is destroyed.
    std::vector<Transaction>& entries = m.entries();
    // Two entries keyed in error and deleted: their slots stay, dated with a
    // space first.
    entries[std::size_t{40}].date[0] = ' ';
    // Indexes count from 0 and are not checked, so the month must keep at least 98 entries. These
    // two are the paint sale of the 9th and the lumber sale of the 19th; the first now reads "
    // 1/09/11". Adding entries earlier in the month would mark different ones.
    entries[std::size_t{97}].date[0] = ' ';
    return entries;
}

// Returns the exit status 2 so that main() can return the call directly; a failure while writing
// gives 1 instead.
int usage() {
    std::fprintf(stderr,
                 "usage: make_ledger sample [DIR] [--journal FILE]\n"
                 "       make_ledger bench NAME COUNT [SEED] [--journal FILE]\n");
    return 2;
}

}  // namespace

// Takes the journal option out of the arguments first, then chooses the command by its name and
// argument count. A command that fits neither form falls through to the usage text.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string journal;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--journal" && i + 1 < args.size()) {
            journal = args[i + 1];
            // Removing the option together with its value leaves the other arguments in their
            // fixed places: "bench --journal J BIG 1000" becomes "bench BIG 1000". The loop must
            // stop here, as the elements have shifted.
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
    }
    if (args.empty()) return usage();
    try {
        if (args[0] == "sample" && args.size() <= 2) {
            // DIR must already exist: opening a file does not create directories, and Output
            // throws if it cannot open one.
            const std::string dir = args.size() == 2 ? args[1] + "/" : "";
            std::vector<Account> accounts = chart();
            // Must come before the accounts are written, or account 14 would go out with a balance
            // of zero.
            balance_the_books(accounts);
            tools::Rng rng(20111130);
            const std::vector<Transaction> entries = november(rng);
            tools::Output acc(dir + "11-11.ACC");
            for (const Account& a : accounts) acc.write(tools::account_bytes(a));
            // finish() reports an error on closing, such as a failed last flush; the destructor
            // would close the file without a word.
            acc.finish();
            tools::Output trn(dir + "11-11.TRN");
            for (const Transaction& t : entries) trn.write(tools::transaction_bytes(t));
            trn.finish();
            if (!journal.empty()) {
                tools::Output out(journal);
                // The two deleted entries give an empty string, so the journal gets 145 of the 147
                // transactions. Opening balances are not written to it.
                for (const Transaction& t : entries) out.write(tools::journal_entry(accounts, t));
                out.finish();
            }
            // The transaction count is of slots, deleted ones included.
            std::printf("%zu accounts, %zu transactions\n", accounts.size(), entries.size());
            return 0;
        }
        if (args[0] == "bench" && (args.size() == 3 || args.size() == 4)) {
            const std::int64_t count = std::strtoll(args[2].c_str(), nullptr, 10);
            const std::uint64_t seed = args.size() == 4 ? std::strtoull(args[3].c_str(), nullptr, 10) : 1;
            // Checked before any file is opened, so a negative count leaves existing ledgers
            // alone. A count of 0 is accepted and gives an empty NAME.TRN beside the full
            // NAME.ACC.
            if (count < 0) return usage();
            tools::write_bench_ledger(args[1], count, seed, journal);
            return 0;
        }
    } catch (const std::exception& e) {
        // Files opened before the failure are closed by their destructors but stay on disk,
        // possibly incomplete.
        std::fprintf(stderr, "make_ledger: %s\n", e.what());
        return 1;
    }
    return usage();
}
