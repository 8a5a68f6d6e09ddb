// make_sample_journal: the sample books of Millbrook Hardware as today's books,
// a journal of 2011 from the opening balances to the end of November and the
// accounts file that ties its accounts to the numbers of the sample ledger.
//
//   make_sample_journal SAMPLE_DIR JOURNAL ACCOUNTS_CSV
//
// It reads SAMPLE_DIR/11-11.ACC and 11-11.TRN. November is the transaction
// file, record for record, but for each day's cash sales, which become one
// transaction whose sales tax posting leaves its amount out. January to
// October are monthly totals, made so that the balances at the end of October
// are the stored balances of 11-11.ACC: balance sheet accounts as they stand
// (opening balances on 2010-12-31 and every month since), income and expense
// accounts summed from January. `quorvel import JOURNAL --month 2011-11` then
// makes books that print as the sample books do.

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ledger_files.h"
#include "tools/ledger_generator.h"
#include "values/number_text.h"
#include "values/type_letters.h"

namespace {

using Cents = std::int64_t;

struct Chart {
    int number;
    const char* account;  // the journal's name; empty for a line only the reports use
};

// The journal's name for every account of the sample ledger.
const Chart chart[] = {
    {1, "Assets:Cash on Hand"},
    {2, "Assets:Bank:First National Checking"},
    {3, "Assets:Bank:Savings"},
    {4, "Assets:Accounts Receivable"},
    {5, "Assets:Merchandise Inventory"},
    {6, "Assets:Prepaid Insurance"},
    {7, "Assets:Store Equipment"},
    {8, "Assets:Delivery Truck"},
    {9, "Assets:Accumulated Depreciation"},
    {10, "Liabilities:Accounts Payable"},
    {11, "Liabilities:Sales Tax Payable"},
    {12, "Liabilities:Payroll Taxes Payable"},
    {13, "Liabilities:Truck Loan"},
    {14, "Equity:Owner's Capital"},
    {15, "Equity:Owner's Drawings"},
    {16, "Equity:Retained Earnings"},
    {17, "Income:Sales:Hardware"},
    {18, "Income:Sales:Lumber"},
    {19, "Income:Sales:Paint"},
    {20, "Income:Delivery Fees"},
    {21, "Income:Interest"},
    {22, "Income:Sales Returns"},
    {23, "Expenses:Cost of Goods Sold"},
    {24, "Expenses:Wages"},
    {25, "Expenses:Payroll Taxes"},
    {26, "Expenses:Rent"},
    {27, "Expenses:Utilities"},
    {28, "Expenses:Telephone"},
    {29, "Expenses:Advertising"},
    {30, "Expenses:Insurance"},
    {31, "Expenses:Truck"},
    {32, "Expenses:Office Supplies"},
    {33, "Expenses:Repairs and Maintenance"},
    {34, "Expenses:Bank Charges"},
    {35, "Expenses:Interest"},
    {36, "Expenses:Depreciation"},
    {37, "Expenses:Miscellaneous"},
    {38, ""},
    {39, ""},
    {40, ""},
    {41, ""},
    {43, "Assets:Suspense"},
};

const char* month_names[] = {"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Cents cents_of(const std::string& field) {
    return static_cast<Cents>(values::parse_number(field) * 100.0 + (values::parse_number(field) < 0 ? -0.5 : 0.5));
}

// "$1,234.56", "$-98.50": as a bookkeeper types an amount.
std::string dollars(Cents cents) {
    const Cents magnitude = cents < 0 ? -cents : cents;
    std::string units = std::to_string(magnitude / 100);
    for (int at = static_cast<int>(units.size()) - 3; at > 0; at -= 3) units.insert(static_cast<std::size_t>(at), 1, ',');
    char tail[8];
    std::snprintf(tail, sizeof tail, ".%02lld", static_cast<long long>(magnitude % 100));
    return std::string(cents < 0 ? "$-" : "$") + units + tail;
}

std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The descriptions that the transaction file cut at 25 characters, whole again.
std::string completed(std::string description) {
    static const char* whole[] = {"HILLSIDE BUILDERS",    "R. OKAFOR CONTRACTING", "T. MARSH CARPENTRY",
                                  "DEAN & SONS ROOFING",  "LAKEVIEW APARTMENTS",   "VALLEY PAINT DIST",
                                  "MILLBROOK GAZETTE AD", "MILLBROOK ELECTRIC",    "RADIO SPOTS - WMBK"};
    if (description.size() < 25) return description;
    for (const char* w : whole) {
        const std::string phrase = w;
        for (std::size_t keep = phrase.size(); keep >= 3; --keep) {
            const std::string head = phrase.substr(0, keep);
            if (description.size() >= keep && description.compare(description.size() - keep, keep, head) == 0)
                return description.substr(0, description.size() - keep) + phrase;
        }
    }
    return description;
}

class Journal {
public:
    explicit Journal(const std::map<int, std::string>& names) : names_(names) {}

    struct Line {
        int account;
        Cents cents;
        bool elided = false;
    };

    // Entries are kept in date order, those of one day in the order given.
    void transaction(const std::string& date, const std::string& code, const std::string& description,
                     const std::vector<Line>& lines) {
        std::string text_;
        text_ += date + " *" + (code.empty() ? "" : " (" + code + ")") + " " + description + "\n";
        for (const Line& l : lines) {
            std::string account = names_.at(l.account);
            if (l.elided) {
                text_ += "    " + account + "\n";
                continue;
            }
            const std::string amount = dollars(l.cents);
            account.resize(std::max<std::size_t>(account.size() + 2, 48 - amount.size()), ' ');
            text_ += "    " + account + amount + "\n";
        }
        text_ += "\n";
        entries_.emplace(date, text_);
    }
    std::string text() const {
        std::string out;
        for (const auto& [date, entry] : entries_) out += entry;
        return out;
    }

private:
    const std::map<int, std::string>& names_;
    std::multimap<std::string, std::string> entries_;
};

// Ten monthly amounts that add up to `total`, shaped by `weights` and jittered.
std::array<Cents, 10> spread(Cents total, const std::array<int, 10>& weights, tools::Rng& rng, int jitter_percent) {
    std::array<Cents, 10> out{};
    int weight_sum = 0;
    for (int w : weights) weight_sum += w;
    Cents given = 0;
    for (int m = 0; m < 9; ++m) {
        const Cents base = total * weights[static_cast<std::size_t>(m)] / weight_sum;
        const Cents swing = jitter_percent == 0 ? 0 : base * rng.between(-jitter_percent, jitter_percent) / 100;
        out[static_cast<std::size_t>(m)] = base + swing;
        given += out[static_cast<std::size_t>(m)];
    }
    out[9] = total - given;
    return out;
}

std::string date(int month, int day) {
    char text[32];  // room for any int, so the compiler sees no cut
    std::snprintf(text, sizeof text, "2011-%02d-%02d", month, day);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_sample_journal SAMPLE_DIR JOURNAL ACCOUNTS_CSV\n");
        return 2;
    }
    try {
        const std::string dir = argv[1];
        const std::string acc = read_file(dir + "/11-11.ACC");
        const std::string trn = read_file(dir + "/11-11.TRN");
        std::map<int, engine::AccountRecord> accounts;
        std::map<int, Cents> target;  // the stored balances: the end of October
        for (std::size_t n = 1; n * 36 <= acc.size(); ++n) {
            accounts[static_cast<int>(n)] = engine::parse_account_record(std::string_view(acc).substr((n - 1) * 36, 36));
            target[static_cast<int>(n)] = cents_of(accounts[static_cast<int>(n)].stored_balance);
        }
        std::map<int, std::string> names;
        for (const Chart& c : chart) names[c.number] = c.account;

        // The accounts file.
        {
            std::string csv = "number,type,name,account\n";
            for (const Chart& c : chart) {
                const engine::AccountRecord& r = accounts.at(c.number);
                std::string name = trimmed(r.account_name);
                if (name.find_first_of(",\"") != std::string::npos) name = "\"" + name + "\"";
                csv += std::to_string(c.number) + "," + r.type_letter + "," + name + "," + c.account + "\n";
            }
            tools::Output out(argv[3]);
            out.write(csv);
            out.finish();
        }

        tools::Rng rng(2011);
        std::string head(
            "; Millbrook Hardware, the books of 2011 to the end of November, as a journal\n"
            "; that ledger-cli and hledger read. January to October are the monthly totals\n"
            "; carried over from the old books; November is day by day.\n"
            ";\n"
            ";   quorvel import millbrook.journal --month 2011-11\n"
            ";\n"
            "; makes the books 11-11.ACC and 11-11.TRN of the sample; ACCOUNTS.csv gives the\n"
            "; accounts their numbers, type letters and printed names.\n\n");
        for (const Chart& c : chart)
            if (*c.account != '\0') head += std::string("account ") + c.account + "\n";
        head += "\n";

        // Income and expenses: the year to date spread over ten months. The
        // store is busiest from April to August.
        const std::array<int, 10> season = {7, 7, 9, 11, 12, 12, 11, 11, 10, 10};
        const std::array<int, 10> even = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        std::map<int, std::array<Cents, 10>> monthly;
        for (int n : {17, 18, 19, 20, 22, 23}) monthly[n] = spread(target[n], season, rng, 6);
        for (int n : {21, 24, 26, 30, 35, 36}) monthly[n] = spread(target[n], even, rng, 0);
        for (int n : {25, 27, 28, 29, 31, 32, 33, 34, 37}) monthly[n] = spread(target[n], even, rng, 25);

        // The balance sheet at the start of the year, as far as it is chosen;
        // checking and the owner's capital follow from the rest.
        std::map<int, Cents> opening = {{1, 35000},     {3, 2000000},  {4, 580000},  {5, 4500000}, {6, 120000},
                                        {7, 2000000},   {8, 3100000},  {9, -530000}, {10, 690000}, {11, 105000},
                                        {12, 60000},    {13, 2360000}, {15, 0},      {16, 1250000}};
        std::map<int, Cents> balance = opening;
        Journal body(names);
        const auto post = [&](int month, int day, const std::string& code, const std::string& description,
                              std::vector<Journal::Line> lines) {
            Cents sum = 0;
            for (const Journal::Line& l : lines) sum += l.elided ? 0 : l.cents;
            for (Journal::Line& l : lines)
                if (l.elided) l.cents = -sum;
            for (const Journal::Line& l : lines) {
                const char letter = accounts.at(l.account).type_letter;
                balance[l.account] += values::debit_adds(letter) ? l.cents : -l.cents;
            }
            body.transaction(date(month, day), code, description, lines);
        };
        for (int m = 1; m <= 10; ++m) {
            const std::size_t k = static_cast<std::size_t>(m - 1);
            const std::string name = month_names[k];
            const int last = m == 2 ? 28 : (m == 4 || m == 6 || m == 9) ? 30 : 31;
            // Sales: hardware and paint for cash, lumber 40% for cash and the rest on account.
            const Cents hardware = monthly[17][k], paint = monthly[19][k];
            const Cents lumber_cash = monthly[18][k] * 4 / 10, lumber_account = monthly[18][k] - lumber_cash;
            Cents tax = (hardware + paint + lumber_cash) * 6 / 100;
            if (m == 10) tax = target[11];  // October's tax is what is owed at the end of October
            post(m, last, "", name + " cash sales",
                 {{1, hardware + paint + lumber_cash + tax}, {17, -hardware}, {19, -paint}, {18, -lumber_cash},
                  {11, -tax, true}});
            post(m, last, "", name + " sales on account", {{4, lumber_account}, {18, -lumber_account}});
            post(m, last, "", name + " delivery charges billed", {{4, monthly[20][k]}, {20, -monthly[20][k]}});
            post(m, last, "", name + " returns and credit memos", {{22, -monthly[22][k]}, {4, monthly[22][k]}});
            post(m, last, "", name + " cost of sales", {{23, monthly[23][k]}, {5, -monthly[23][k]}});
            post(m, last, "", name + " interest on savings", {{3, monthly[21][k]}, {21, -monthly[21][k]}});
            post(m, last, "", name + " insurance expired", {{30, monthly[30][k]}, {6, -monthly[30][k]}});
            post(m, last, "", name + " depreciation", {{36, monthly[36][k]}, {9, -monthly[36][k]}});
            post(m, last, "", name + " payroll", {{24, monthly[24][k]}, {2, -monthly[24][k]}});
            post(m, last, "", name + " employer payroll taxes", {{25, monthly[25][k]}, {12, -monthly[25][k]}});
            post(m, 1, "", "Rent - " + name, {{26, monthly[26][k]}, {2, -monthly[26][k]}});
            post(m, 10, "", "Millbrook Electric and City Water", {{27, monthly[27][k]}, {2, -monthly[27][k]}});
            post(m, 12, "", "Bell Telephone", {{28, monthly[28][k]}, {2, -monthly[28][k]}});
            post(m, 17, "", "Millbrook Gazette and WMBK", {{29, monthly[29][k]}, {2, -monthly[29][k]}});
            post(m, last, "", name + " truck fuel and repairs", {{31, monthly[31][k]}, {2, -monthly[31][k]}});
            post(m, last, "", name + " office supplies and postage", {{32, monthly[32][k]}, {1, -monthly[32][k]}});
            post(m, last, "", name + " repairs and maintenance", {{33, monthly[33][k]}, {1, -monthly[33][k]}});
            post(m, last, "", name + " bank service charge", {{34, monthly[34][k]}, {2, -monthly[34][k]}});
            post(m, last, "", name + " waste hauling and dues", {{37, monthly[37][k]}, {2, -monthly[37][k]}});
            // The truck loan: principal and interest from one check.
            post(m, 15, "", "Truck loan payment", {{13, 50000}, {35, monthly[35][k]}, {2, 0, true}});
            post(m, 12, "", "Owner draw", {{15, 200000}, {2, -200000}});
            // Settling up: cash to the bank, customers' payments, purchases and
            // the suppliers, the taxes owed. October's settle to the balances
            // at the end of October.
            post(m, last, "", name + " bank deposits", {{2, balance[1] - target[1]}, {1, -(balance[1] - target[1])}});
            const Cents purchases = m == 10 ? target[5] - balance[5] : monthly[23][k] + rng.between(-60000, 60000);
            post(m, last, "", name + " purchases", {{5, purchases}, {10, -purchases}});
            const Cents paid = m == 10 ? balance[10] - target[10] : balance[10] - rng.between(600000, 800000);
            post(m, last, "", name + " payments to suppliers", {{10, paid}, {2, -paid}});
            const Cents collected = m == 10 ? balance[4] - target[4] : balance[4] - rng.between(500000, 700000);
            post(m, last, "", name + " customer payments", {{2, collected}, {4, -collected}});
            const Cents owed_tax = balance[11] - tax;  // last month's tax
            post(m, 20, "", std::string("Sales tax for ") + month_names[(k + 11) % 12], {{11, owed_tax}, {2, -owed_tax}});
            if (m == 1 || m == 4 || m == 7 || m == 10) {
                const Cents deposit = m == 10 ? balance[12] - target[12] : balance[12] - monthly[25][k];
                post(m, 15, "", "Payroll tax deposit", {{12, deposit}, {2, -deposit}});
            }
            if (m == 3) post(m, 8, "", "Insurance premium, store and truck", {{6, 360000}, {2, -360000}});
            if (m == 4) post(m, 26, "", "Paint mixing station", {{7, 250000}, {2, -250000}});
            if (m == 6 || m == 10) {
                const Cents transfer = m == 10 ? target[3] - balance[3] : 300000;
                post(m, 30, "", "Transfer to savings", {{3, transfer}, {2, -transfer}});
            }
        }
        // The opening balances: whatever checking needs to end October where it stands.
        const Cents checking = target[2] - (balance[2] - 0);
        opening[2] = checking;
        std::vector<Journal::Line> lines;
        for (int n = 1; n <= 16; ++n) {
            if (n == 14 || opening[n] == 0) continue;
            const char letter = accounts.at(n).type_letter;
            lines.push_back({n, letter == 'A' ? opening[n] : -opening[n]});
        }
        lines.push_back({14, 0, true});
        Journal opening_entry(names);
        opening_entry.transaction("2010-12-31", "", "Opening balances", lines);
        head += opening_entry.text() + "; January to October, the monthly totals\n\n" + body.text();

        // November, record for record; a day's cash sales as one transaction.
        Journal j(names);
        const std::size_t records = trn.size() / 53;
        for (std::size_t i = 0; i < records;) {
            const engine::TransactionRecord r = engine::parse_transaction_record(std::string_view(trn).substr(i * 53, 53));
            if (r.date[0] == ' ') {
                ++i;
                continue;
            }
            const std::string day = "2011-" + r.date.substr(0, 2) + "-" + r.date.substr(3, 2);
            const int debit = static_cast<int>(values::parse_number(r.debit_account));
            const int credit = static_cast<int>(values::parse_number(r.credit_account));
            const Cents cents = cents_of(r.amount);
            std::string description = completed(trimmed(r.description));
            if (debit == 1 && credit == 17) {
                std::vector<Journal::Line> sale = {{17, -cents}};
                Cents total = cents;
                std::size_t next = i + 1;
                for (; next < records; ++next) {
                    const engine::TransactionRecord s =
                        engine::parse_transaction_record(std::string_view(trn).substr(next * 53, 53));
                    const int c = static_cast<int>(values::parse_number(s.credit_account));
                    if (s.date != r.date || values::parse_number(s.debit_account) != 1 || (c != 18 && c != 19 && c != 11)) break;
                    total += cents_of(s.amount);
                    sale.push_back({c, -cents_of(s.amount), c == 11});
                }
                sale.insert(sale.begin(), {1, total});
                j.transaction(day, "", "Cash sales", sale);
                i = next;
                continue;
            }
            std::string code;
            if (description.starts_with("CHK ")) {
                code = description.substr(4, 4);
                description = description.substr(9);
            }
            j.transaction(day, code, description, {{debit, cents}, {credit, -cents}});
            ++i;
        }
        tools::Output out(argv[2]);
        out.write(head + "; November, day by day\n\n" + j.text());
        out.finish();
        std::printf("opening checking %s\n", dollars(checking).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_sample_journal: %s\n", e.what());
        return 1;
    }
}
