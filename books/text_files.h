#pragma once
// The files that import and export read and write besides the ledger files.
// What they read comes from outside: it is opened as every input is
// (platform::open_regular_input: a bare name found without regard to case, a
// directory, FIFO or device refused without waiting on it), and a file larger
// than the limit is refused too. What they write goes out through
// platform/output_file.h, as every output of the program does.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace books {

inline constexpr std::int64_t input_limit_bytes = std::int64_t{1} << 30;

// The whole file; throws Refusal (file, line 0) when it cannot be read.
std::string read_text_file(const std::string& path, std::int64_t limit = input_limit_bytes);

// A text file, or the standard input for "-", read a piece at a time and
// handed on a line at a time, so its length costs no memory. Opened as
// read_text_file opens it; a line longer than `line_limit` is refused.
class InputLines {
public:
    static constexpr std::size_t line_limit = std::size_t{1} << 20;
    explicit InputLines(const std::string& path);
    ~InputLines();
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    // The next line without its LF (or CR LF); false after the last. The view
    // holds until the next call.
    bool next(std::string_view& line);
    // Device and inode, so an include that comes round again is known.
    std::pair<std::uint64_t, std::uint64_t> identity() const { return identity_; }

private:
    std::string path_;
    int fd_ = -1;
    bool owned_ = true;
    std::pair<std::uint64_t, std::uint64_t> identity_{};
    std::string buffer_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
};

// Whether a name is taken in the current directory, the lookup without regard
// to case as the reports do it; the name on disk in `found`.
bool name_taken(const std::string& name, std::string& found);

}  // namespace books
