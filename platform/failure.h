#pragma once
// The one failure type of the program. Every platform operation that fails
// (open, read, write, delete, printer send, index out of range, overflow)
// throws a Failure; nothing between the failing step and the step loop of the
// shell (or the top of the batch mode) catches it.

#include <exception>
#include <string>

namespace platform {

// Error numbers: the kinds of failure, numbered as Microsoft BASIC numbers them.
namespace error {
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int subscript_out_of_range = 9;
inline constexpr int type_mismatch = 13;
inline constexpr int device_timeout = 24;
inline constexpr int device_fault = 25;
inline constexpr int out_of_paper = 27;
inline constexpr int file_not_found = 53;
inline constexpr int bad_file_mode = 54;
inline constexpr int file_already_open = 55;
inline constexpr int device_io_error = 57;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_record_number = 63;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int permission_denied = 70;
inline constexpr int path_not_found = 76;
}  // namespace error

// The short name of an error number ("Disk full"), for messages outside the
// error screen (the batch mode's stderr).
const char* error_name(int error_number);

struct Failure : std::exception {
    int error_number;    // the kind: one of platform::error
    int error_location;  // the step that failed: see platform/error_locations.h

    Failure(int number, int location);
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

[[noreturn]] void fail(int error_number, int error_location);

// The error number for a failed system call's errno: ENOENT is file not
// found, ENOSPC disk full, EACCES permission denied, and so on.
int error_from_errno(int errno_value);

}  // namespace platform
