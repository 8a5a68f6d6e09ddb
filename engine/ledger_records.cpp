/*
 * Cuts fixed-width records into text fields and lays them out again, padding or cutting text to
 * width without checking what it says.
 */
#include "engine/ledger_records.h"

namespace engine {
namespace {

// Always returns exactly `width` characters: with 30 bytes, the field at 26 of width 10 gets four
// bytes and six spaces. The offset test matters because substr throws when the offset is past the
// end.
std::string field(std::string_view bytes, std::size_t offset, std::size_t width) {
    std::string out(width, ' ');
    if (offset < bytes.size()) bytes.substr(offset, width).copy(out.data(), width);
    return out;
}

// Longer text is cut so it cannot run into the next field; shorter text leaves the spaces already
// in `out`, which must reach past the field.
void put_field(std::string& out, std::size_t offset, std::size_t width, std::string_view text) {
    text.substr(0, width).copy(out.data() + offset, width);
}

}  // namespace

AccountRecord parse_account_record(std::string_view bytes) {
    AccountRecord r;
    r.account_name = field(bytes, 0, 25);
    r.type_letter = bytes.size() > 25 ? bytes[25] : ' ';
    r.stored_balance = field(bytes, 26, 10);
    return r;
}

std::string account_record_bytes(const AccountRecord& record) {
    std::string out(account_record_length, ' ');
    put_field(out, 0, 25, record.account_name);
    out[25] = record.type_letter;
    put_field(out, 26, 10, record.stored_balance);
    return out;
}

TransactionRecord parse_transaction_record(std::string_view bytes) {
    TransactionRecord r;
    r.date = field(bytes, 0, 8);
    r.debit_account = field(bytes, 8, 5);
    r.credit_account = field(bytes, 13, 5);
    r.amount = field(bytes, 18, 10);
    r.description = field(bytes, 28, 25);
    return r;
}

// Parsing these bytes gives padded fields, so a record with shorter text does not compare equal
// afterwards.
std::string transaction_record_bytes(const TransactionRecord& record) {
    std::string out(transaction_record_length, ' ');
    put_field(out, 0, 8, record.date);
    put_field(out, 8, 5, record.debit_account);
    put_field(out, 13, 5, record.credit_account);
    put_field(out, 18, 10, record.amount);
    put_field(out, 28, 25, record.description);
    return out;
}

}  // namespace engine
