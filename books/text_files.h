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

namespace books {

inline constexpr std::int64_t input_limit_bytes = std::int64_t{1} << 30;

// The whole file; throws Refusal (file, line 0) when it cannot be read.
std::string read_text_file(const std::string& path, std::int64_t limit = input_limit_bytes);

// Whether a name is taken in the current directory, the lookup without regard
// to case as the reports do it; the name on disk in `found`.
bool name_taken(const std::string& name, std::string& found);

}  // namespace books
