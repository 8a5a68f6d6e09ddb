// quorvel import: a journal or a CSV file in, the month's ledger files out.
#include "commands/import.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "books/account_names.h"
#include "books/accounts_file.h"
#include "books/chart.h"
#include "books/csv_reader.h"
#include "books/journal_reader.h"
#include "books/ledger_writer.h"
#include "books/text_files.h"
#include "commands/command_line.h"
#include "commands/options.h"
#include "platform/output_file.h"

namespace commands {
namespace {

constexpr int exit_done = 0;
constexpr int exit_refused = 1;
constexpr int location_import_output = 871;

constexpr Option import_options[] = {
    {'m', "month", "YYYY-MM",
     "the month: its transactions become MM-YY.TRN; the postings\n"
     "before it become the stored balances of MM-YY.ACC"},
    {'l', "ledger", "MM-YY", "the name of the books (default: from the month; 2011-11 gives 11-11)"},
    {'a', "accounts", "FILE",
     "the accounts file: number,type,name,account a row (default\n"
     "ACCOUNTS.csv); read when it exists, so the numbers stay the same\n"
     "from month to month, and written back with the new accounts"},
    {'y', "year-start", "MM",
     "the first month of the fiscal year (default 01): income and\n"
     "expense accounts add up from its first day"},
    {'f', "force", "", "replace books of the same name"},
    {'h', "help", "", "this text"},
};

std::string usage_text() {
    return "usage: quorvel import FILE --month YYYY-MM [--ledger MM-YY] [--accounts ACCOUNTS.csv]\n"
           "                      [--year-start MM] [--force]\n"
           "\n"
           "Makes the books of one month, MM-YY.ACC and MM-YY.TRN in the current directory,\n"
           "from a journal of ledger-cli or hledger (- reads it from the standard input), or\n"
           "from a CSV file (a FILE ending in .csv with the header date,debit,credit,amount,description).\n"
           "A FILE that begins with \"-\" follows \"--\".\n" +
           options_help(import_options) +
           "\n"
           "New accounts take their type letter from their top level (Assets A, Liabilities L,\n"
           "Equity or Capital C, Income or Revenue I, Expenses E) and their name from their\n"
           "last part, in capitals. In a report, mode M then gives the month's movement and\n"
           "mode Y the year to date. The new books and accounts file are put in place\n"
           "together at the end, or none of them. Exit status: 0 done, 1 refused (the\n"
           "message names the file and line), 2 usage error or an output refused (one that\n"
           "is the journal or another month's books).\n";
}

// Starts with the defaults of the help text: the chart ACCOUNTS.csv and a fiscal year from
// January. ledger stays empty until parse_options takes it from --ledger or from the month.
struct ImportOptions {
    std::string file;
    std::optional<books::Month> month;
    std::string ledger;
    std::string accounts = "ACCOUNTS.csv";
    int year_start = 1;
    bool force = false;
    bool help = false;
};

// Capitals in the ending do not matter, so BOOKS.CSV is a CSV file. A file named "-" has no
// ending, so the standard input is read as a journal.
bool ends_with_csv(const std::string& name) { return books::lower_ascii(name).ends_with(".csv"); }

// A message for the first argument that is wrong.
std::optional<std::string> parse_options(int argc, char** argv, ImportOptions& options) {
    CommandLine line;
    if (std::string problem = parse_command_line(import_options, argc, argv, line); !problem.empty()) return problem;
    for (const GivenOption& given : line.options) {
        const std::string& value = given.value;
        if (given.is("month")) {
            options.month = books::parse_month(value);
            if (!options.month) return "--month is YYYY-MM, not '" + value + "'";
        } else if (given.is("ledger")) {
            if (auto problem = ledger_option_problem(value)) return problem;
            options.ledger = value;
        } else if (given.is("accounts")) {
            options.accounts = value;
        } else if (given.is("year-start")) {
            // The limit of two digits keeps stoi from overflowing, and parse_command_line has
            // already refused an empty value, on which stoi would throw. 4 and 04 both give 4; 00,
            // 13 and 004 are refused.
            if (value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
                std::stoi(value) < 1 || std::stoi(value) > 12)
                return "--year-start is a month 01-12, not '" + value + "'";
            options.year_start = std::stoi(value);
        } else if (given.is("force")) {
            options.force = true;
        } else {
            options.help = true;
        }
    }
    // Help is settled first, as it needs neither FILE nor --month.
    if (options.help) return std::nullopt;
    const std::vector<std::string>& files = line.arguments;
    if (files.size() != 1) return files.empty() ? "which journal or CSV file? (FILE is missing)" : "one FILE only, not " + std::to_string(files.size());
    options.file = files.front();
    if (!options.month) return "--month YYYY-MM is required";
    if (options.ledger.empty()) options.ledger = books::ledger_name_of(*options.month);
    return std::nullopt;
}

// The new books and chart are written whole under names of their own and put
// in place together at the end; until then the old ones stay as they were.
int run_import(const ImportOptions& options) {
    // Three lists serve different checks: read holds what the standard streams must not reach,
    // while journal_file and ledgers are the parts from which the lists for the chart and for the
    // books are put together below.
    std::vector<platform::ProtectedFile> journal_file;
    platform::protect_by_name(journal_file, options.file);
    std::vector<platform::ProtectedFile> ledgers;
    platform::protect_ledgers(ledgers);
    std::vector<platform::ProtectedFile> read = files_read({options.file, options.accounts});
    if (const auto refused =
            refuse_standard_streams("import", read, {.reads = options.file == "-" ? "the journal" : nullptr}))
        return *refused;
    // The chart is read and written back: never the journal or any month's books.
    std::vector<platform::ProtectedFile> not_the_chart = journal_file;
    not_the_chart.insert(not_the_chart.end(), ledgers.begin(), ledgers.end());
    {
        std::string found;
        // Checked before the journal is read, so that a chart name that may not be written is
        // refused early. A file already found under the name is checked by the path found, not by
        // the name as typed.
        platform::check_output_name(books::name_taken(options.accounts, found) ? found : options.accounts,
                                    not_the_chart, location_import_output);
    }

    // The builder must have the transactions before named() can give make_chart the accounts in
    // use, and finish needs that chart to make its records. The order read, chart, finish
    // therefore has to stay.
    books::MonthBuilder builder({*options.month, options.year_start});
    std::vector<std::string> notes;
    // A CSV file is read whole and its transactions are passed on one by one; the journal reader
    // is given the builder itself and may add to the notes that are printed later.
    if (ends_with_csv(options.file)) {
        const books::Journal journal = books::read_csv_transactions(books::read_text_file(options.file), options.file);
        for (const books::Transaction& t : journal.transactions) builder.transaction(t);
    } else {
        std::string commodity;
        books::read_journal_file(options.file, builder, notes, commodity);
    }
    std::string accounts_path;
    std::vector<books::ChartAccount> known;
    // Without an accounts file known stays empty, and the name given becomes the path the new
    // chart is written to.
    const bool have_accounts = books::name_taken(options.accounts, accounts_path);
    if (have_accounts) known = books::read_accounts_file(books::read_text_file(accounts_path), accounts_path);
    else accounts_path = options.accounts;
    // Passed to make_chart and increased after finish by the builder's own count; the closing line
    // shows the sum.
    int replaced = 0;
    const books::Chart chart = books::make_chart(known, builder.named(), accounts_path, notes, replaced);

    std::string account_file = options.ledger + ".ACC";
    std::string transaction_file = options.ledger + ".TRN";
    // A name not in use is kept as it is; one in use needs --force. The name is then changed to
    // the one found, so that the output goes to the file that is there, under its own spelling.
    for (std::string* name : {&account_file, &transaction_file}) {
        std::string found;
        if (!books::name_taken(*name, found)) continue;
        if (!options.force) throw books::Refusal(found, 0, "exists; --force replaces it");
        *name = found;
    }
    // Compared without regard to capitals: --accounts 11-11.acc with the books 11-11 is refused,
    // as the chart and the account file would claim the same place.
    for (const std::string* book : {&account_file, &transaction_file})
        if (books::lower_ascii(*book) == books::lower_ascii(accounts_path))
            throw platform::OutputRefusal(platform::error::permission_denied, location_import_output, accounts_path,
                                          "it is the name of the books " + *book);

    // The books made here may replace the books of that name, and nothing
    // else that is read: not the journal, the chart or another month's books.
    std::vector<platform::ProtectedFile> not_the_books = journal_file;
    platform::protect_by_name(not_the_books, accounts_path);
    for (const platform::ProtectedFile& ledger : ledgers) {
        // Told by file identity, not by name. The books about to be replaced are left out of the
        // list, which names what an output must not be, so that --force can work; those of other
        // months stay in it.
        const bool own = platform::regular_file_identity(account_file) == ledger.identity ||
                         platform::regular_file_identity(transaction_file) == ledger.identity;
        if (!own) not_the_books.push_back(ledger);
    }
    std::optional<platform::OutputFile> chart_out;
    // An unchanged chart is not written at all; chart_out then stays empty, and the later steps
    // test for that.
    if (chart.accounts != known) chart_out.emplace(accounts_path, not_the_chart, location_import_output);
    platform::OutputFile account_out(account_file, not_the_books, location_import_output);
    platform::OutputFile transaction_out(transaction_file, not_the_books, location_import_output);
    // Holds plain pointers to the local outputs, which must therefore stay where they are while
    // the list is in use. The chart, if it is written, goes in front.
    std::vector<platform::OutputFile*> outputs = {&account_out, &transaction_out};
    if (chart_out) outputs.insert(outputs.begin(), &*chart_out);

    // The records go to their new file as they are made; nothing replaces the
    // old books until all of them are made, checked and on the disk.
    std::size_t transaction_records = 0;
    std::vector<engine::AccountRecord> accounts;
    // Asks the outputs themselves what was done, since a failure can come while they are being put
    // in place. With none placed it says that nothing was changed; with one of three placed it
    // names that one as the only file replaced.
    const auto unchanged = [&outputs](const std::string& message) {
        std::string placed;
        for (const platform::OutputFile* output : outputs)
            if (output->placed()) placed += (placed.empty() ? "" : ", ") + output->path();
        std::fprintf(stderr, "quorvel import: %s; %s\n", message.c_str(),
                     placed.empty() ? "nothing was changed" : ("only " + placed + " replaced").c_str());
    };
    try {
        std::vector<std::string> warnings;
        // finish calls the lambda with the transaction records, which are written at once and not
        // collected, and returns the account records. The account file can therefore be written
        // only after it.
        accounts = builder.finish(
            chart,
            [&](const engine::TransactionRecord& r) {
                transaction_out.write(engine::transaction_record_bytes(r));
                ++transaction_records;
            },
            warnings);
        replaced += builder.replaced_characters();
        for (const std::string& note : notes) std::fprintf(stderr, "quorvel import: %s\n", note.c_str());
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "quorvel import: warning: %s: %s\n", options.file.c_str(), warning.c_str());
        books::MonthBooks month_books;
        month_books.accounts = accounts;
        if (chart_out) chart_out->write(books::accounts_file_text(chart.accounts));
        account_out.write(books::account_file_bytes(month_books));
        // Must follow the last write: an exception before this line leaves the outputs unplaced,
        // and the old books with them.
        platform::put_in_place_together(outputs);
    } catch (const books::Refusal& refusal) {
        // An error in the input found late.
        unchanged(refusal.what());
        // Refusals thrown before the try block do not come here; they leave run_import and reach
        // run_telling_refusals in import_command.
        return exit_refused;
    } catch (const platform::Failure& failure) {
        unchanged(platform::failure_message(failure));
        // An OutputRefusal is caught here as a Failure too, so the cast tells them apart: an
        // output refused has a status of its own, while a write that failed ends like refused
        // input.
        return dynamic_cast<const platform::OutputRefusal*>(&failure) != nullptr ? exit_output_refused : exit_refused;
    }
    // Printed only once the files are in place, with the spellings really used for them.
    std::printf("%s: %zu account records; %s: %zu transaction records of %s; %s: %zu accounts", account_file.c_str(),
                accounts.size(), transaction_file.c_str(), transaction_records, books::iso_text(*options.month).c_str(),
                accounts_path.c_str(), chart.accounts.size());
    if (replaced > 0) std::printf("; %d characters outside code page 437 written as ? or a close spelling", replaced);
    std::printf("\n");
    return exit_done;
}

}  // namespace

int import_command(int argc, char** argv) {
    ImportOptions options;
    if (const auto problem = parse_options(argc, argv, options)) return usage_error("import", *problem);
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return exit_done;
    }
    return run_telling_refusals("import", exit_refused, [&options] { return run_import(options); });
}

}  // namespace commands
