#pragma once
// Shared by the report tests: a printer that records its bytes, a trace sink
// that records the trace as text with "\n" for each line end, and the ledger
// files of a small month written byte for byte.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ledger_files.h"
#include "platform/printer_device.h"
#include "screen/console.h"
#include "tests/support/recording_printer.h"
#include "tests/support/temp_dir.h"

namespace test_support {

class RecordingSink : public screen::TextSink {
public:
    void text(std::string_view cp437) override { out_ += cp437; }
    void line_end() override { out_ += '\n'; }
    const std::string& out() const { return out_; }

private:
    std::string out_;
};

struct Account {
    int number;
    std::string name;
    char type;
    std::string stored_balance;
};

struct Transaction {
    std::string date;
    std::string debit;
    std::string credit;
    std::string amount;
};

// Writes MM-YY.ACC with the accounts at their record numbers (gaps blank) and
// MM-YY.TRN with the transactions in order.
inline void write_ledger(const TempDir& dir, const std::string& ledger, const std::vector<Account>& accounts,
                         const std::vector<Transaction>& transactions) {
    int last = 0;
    for (const auto& a : accounts) last = std::max(last, a.number);
    std::string acc(static_cast<std::size_t>(last) * engine::account_record_length, ' ');
    for (const auto& a : accounts)
        acc.replace(static_cast<std::size_t>(a.number - 1) * engine::account_record_length,
                    engine::account_record_length,
                    engine::account_record_bytes({a.name, a.type, a.stored_balance}));
    dir.write(ledger + ".ACC", acc);
    std::string trn;
    for (const auto& t : transactions)
        trn += engine::transaction_record_bytes({t.date, t.debit, t.credit, t.amount, "TEST"});
    dir.write(ledger + ".TRN", trn);
}

}  // namespace test_support
