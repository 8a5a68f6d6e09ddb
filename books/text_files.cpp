#include "books/text_files.h"

#include <sys/stat.h>


#include <cstring>
#include <string>

#include "books/journal.h"
#include "platform/directory.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace books {
namespace {

constexpr int location_read_input = 864;

std::string system_error(int error) { return std::strerror(error); }

}  // namespace

std::string read_text_file(const std::string& path, std::int64_t limit) {
    try {
        return platform::read_regular_file(path, limit, location_read_input);
    } catch (const platform::Failure& failure) {
        if (failure.operation == "read") {
            if (failure.system_error == 0) throw Refusal(path, 0, "is " + failure.reason);
            throw Refusal(path, 0, "cannot be read: " + system_error(failure.system_error));
        }
        if (failure.error_number == platform::error::file_not_found ||
            failure.error_number == platform::error::path_not_found)
            throw Refusal(path, 0, "no such file");
        if (failure.error_number == platform::error::bad_file_name) throw Refusal(path, 0, "is not a regular file");
        throw Refusal(path, 0, std::string("cannot be read: ") + platform::error_name(failure.error_number));
    }
}

bool name_taken(const std::string& name, std::string& found) {
    struct stat info {};
    if (::lstat(name.c_str(), &info) == 0) {
        found = name;
        return true;
    }
    if (platform::is_bare_name(name)) {
        if (const auto on_disk = platform::find_file(name)) {
            found = *on_disk;
            return true;
        }
    }
    return false;
}

}  // namespace books
