/*
 * Builds the failures that are thrown and the texts that describe them. A Failure carries its
 * number, its location and a ready text made from both; failure_on_file adds the errno, operation,
 * file and reason, and fail_on_file throws the result. failure_message and failure_cause both word
 * those details through cause_of, so they agree on the cause. error_from_errno turns a system
 * errno into the number a Failure is made with.
 */
#include "platform/failure.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

const char* error_name(int error_number) {
    switch (error_number) {
    case error::illegal_function_call: return "Illegal function call";
    case error::overflow: return "Overflow";
    case error::out_of_memory: return "Out of memory";
    case error::subscript_out_of_range: return "Subscript out of range";
    case error::type_mismatch: return "Type mismatch";
    case error::device_timeout: return "Device timeout";
    case error::device_fault: return "Device fault";
    case error::out_of_paper: return "Out of paper";
    case error::file_not_found: return "File not found";
    case error::bad_file_mode: return "Bad file mode";
    case error::file_already_open: return "File already open";
    case error::device_io_error: return "Device I/O error";
    case error::disk_full: return "Disk full";
    case error::input_past_end: return "Input past end of file";
    case error::bad_record_number: return "Bad record number";
    case error::bad_file_name: return "Bad file name";
    case error::too_many_files: return "Too many files";
    case error::permission_denied: return "Permission denied";
    case error::path_not_found: return "Path not found";
    default: return "Unprintable error";
    }
}

namespace {

std::string failure_text(int number, int location) {
    return std::string(error_name(number)) + " (error " + std::to_string(number) + " in " + std::to_string(location) +
           ")";
}

}  // namespace

// The text is made here because what() is noexcept and just returns a pointer into it; building it
// there could throw.
Failure::Failure(int number, int location)
    : error_number(number), error_location(location), text_(failure_text(number, location)) {}

// Rebuilds the text too, or what() would go on naming the old step. A pointer got from what()
// earlier must not be used afterwards.
void Failure::move_to(int location) {
    error_location = location;
    text_ = failure_text(error_number, location);
}

void fail(int error_number, int error_location) { throw Failure(error_number, error_location); }

Failure failure_on_file(int error_number, int error_location, int errno_value, std::string operation,
                        std::string file, std::string reason) {
    Failure failure(error_number, error_location);
    failure.system_error = errno_value;
    failure.operation = std::move(operation);
    failure.file = std::move(file);
    failure.reason = std::move(reason);
    return failure;
}

void fail_on_file(int error_number, int error_location, int errno_value, std::string operation, std::string file,
                  std::string reason) {
    throw failure_on_file(error_number, error_location, errno_value, std::move(operation), std::move(file),
                          std::move(reason));
}

namespace {

// The file and what was done with it (or the subject), and the reason, with
// `with_reason` telling whether there is one.
std::string cause_of(const Failure& failure, const std::string& subject, bool& with_reason) {
    std::string text = failure.file.empty() ? subject : "cannot " + failure.operation + " " + failure.file;
    std::string reason;
    // The first source that has something wins: the errno, then the reason given, then the default
    // for a bad file name. A nonzero system_error therefore hides reason.
    if (failure.system_error != 0) reason = std::strerror(failure.system_error);
    else if (!failure.reason.empty()) reason = failure.reason;
    else if (!failure.file.empty() && failure.error_number == error::bad_file_name) reason = "not a regular file";
    with_reason = !reason.empty();
    if (with_reason) text += (text.empty() ? "" : ": ") + reason;
    return text;
}

}  // namespace

std::string failure_message(const Failure& failure, const std::string& subject) {
    bool with_reason = false;
    std::string text = cause_of(failure, subject, with_reason);
    // The semicolon sets BASIC's error apart from a reason that already follows a colon. Opening
    // a.prn with ENOSPC, error 61 in 551, gives "cannot open a.prn: No space left on device; Disk
    // full (error 61 in 551)"; with no file or reason, the subject "export" gives "export: Disk
    // full (error 61 in 551)".
    if (!text.empty()) text += with_reason ? "; " : ": ";
    return text + failure.what();
}

std::string failure_cause(const Failure& failure) {
    // Without this test a reason with no file would come back alone, since the subject passed on
    // is empty.
    if (failure.file.empty()) return "";
    bool with_reason = false;
    return cause_of(failure, "", with_reason);
}

int error_from_errno(int errno_value) {
    switch (errno_value) {
    case ENOENT: return error::file_not_found;
    case ENOTDIR: return error::path_not_found;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR: return error::bad_file_name;
    case EACCES:
    case EPERM:
    case EROFS: return error::permission_denied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::disk_full;
    case EMFILE:
    case ENFILE: return error::too_many_files;
    case ENOMEM: return error::out_of_memory;
    // An errno with no case above, 0 included, still gets a number that error_name knows.
    default: return error::device_io_error;
    }
}

}  // namespace platform
