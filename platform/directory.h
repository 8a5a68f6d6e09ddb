#pragma once
// Names in the current directory, looked up as DOS did: without regard to
// case, so 11-11.acc or Balance.rep on disk answer to 11-11.ACC and BALANCE.REP.
// A name that holds a path separator is not a bare name and is never found.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

bool is_bare_name(std::string_view name);

// The name on disk of the file whose name equals `name` but for case: the exact
// name when it exists, else the first case-insensitive match in name order, else
// nullopt. Never matches a directory.
std::optional<std::string> find_file(std::string_view name);

// The name to open for `name`: the name found on disk, or `name` itself (so a
// file to be created gets the name as given). A name that is not bare fails
// with bad file name.
std::string resolve_name(std::string_view name, int location);

// Regular files of the current directory whose names end in `suffix`, compared
// without regard to case ("*.REP" is suffix ".REP"), sorted by name.
std::vector<std::string> list_files_with_suffix(std::string_view suffix);

// The regular files of the current directory read once, for a caller that
// looks up many names at one moment: each lookup is the one of find_file and
// list_files_with_suffix, without reading the directory again.
class DirectoryListing {
public:
    DirectoryListing();
    std::optional<std::string> find(std::string_view name) const;
    std::vector<std::string> with_suffix(std::string_view suffix) const;

private:
    std::vector<std::string> names_;  // sorted
};

}  // namespace platform
