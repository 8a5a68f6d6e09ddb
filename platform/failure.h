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

    // What the system said, when the failure came from a system call about a
    // file: the call's errno (0 when none), what was done and the file's name
    // (empty when not known). The error screen shows only number and location;
    // messages on standard error name the file and the system's reason too.
    int system_error = 0;
    std::string operation;  // "open", "write", "remove"
    std::string file;
    std::string reason;  // ours, when the refusal is not the system's: "not a regular file"
    // The reason is what a print service said; the error screens show it too.
    bool reason_on_screen = false;

    Failure(int number, int location);
    const char* what() const noexcept override { return text_.c_str(); }
    // The same failure, said to have happened at another step (the printer
    // channel names the operation whose bytes the device refused).
    void move_to(int location);

private:
    std::string text_;
};

[[noreturn]] void fail(int error_number, int error_location);
// The same for a system call about a file that failed with errno_value (0 when
// the refusal is ours, such as a directory where a file belongs: then `reason`
// says why, or "not a regular file" for a bad file name).
[[noreturn]] void fail_on_file(int error_number, int error_location, int errno_value, std::string operation,
                               std::string file, std::string reason = "");
// The failure that fail_on_file throws, for a caller that throws it in
// another form or marks it further.
Failure failure_on_file(int error_number, int error_location, int errno_value, std::string operation,
                        std::string file, std::string reason = "");

// "cannot open /x/out.prn: No such file or directory; Path not found (error 76
// in 551)": the file, the system's reason and BASIC's error, for messages on
// standard error. Without a file, the subject given (may be empty) stands first.
std::string failure_message(const Failure& failure, const std::string& subject = "");

// "cannot open /x/out.prn: No such file or directory": the file and the
// reason alone, for a failure that names a file; empty for one that does not.
std::string failure_cause(const Failure& failure);

// The error number for a failed system call's errno: ENOENT is file not
// found, ENOSPC disk full, EACCES permission denied, and so on.
int error_from_errno(int errno_value);

}  // namespace platform
