/*
 * Finds regular files of the current directory by names compared without regard to ASCII case. A
 * name must be bare; an exact match is tried first, then a scan in sorted order decides between
 * names that differ only in case. find_file asks the disk at each call, while a DirectoryListing
 * answers from the names it read when constructed, so files created or deleted later do not change
 * its answers.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "platform/failure.h"

namespace platform {
namespace {

// Case is folded for the ASCII letters only, as DOS folded file names.
char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_but_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

bool is_regular_file(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every regular file of the current directory, in name order.
std::vector<std::string> regular_files() {
    std::vector<std::string> names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
    if (!dir) return names;
    while (const dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // An entry of unknown type and a symbolic link need a stat, which follows the link, so a
        // link to a regular file is listed and a link to a directory is not.
        if (entry->d_type == DT_REG || ((entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) && is_regular_file(name)))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

bool is_bare_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::optional<std::string> find_file(std::string_view name) {
    if (!is_bare_name(name)) return std::nullopt;
    const std::string exact(name);
    if (is_regular_file(exact)) return exact;
    for (const std::string& candidate : regular_files())
        if (same_but_case(candidate, name)) return candidate;
    return std::nullopt;
}

std::string resolve_name(std::string_view name, int location) {
    if (!is_bare_name(name)) fail(error::bad_file_name, location);
    return find_file(name).value_or(std::string(name));
}

std::vector<std::string> list_files_with_suffix(std::string_view suffix) { return DirectoryListing().with_suffix(suffix); }

DirectoryListing::DirectoryListing() : names_(regular_files()) {}

std::optional<std::string> DirectoryListing::find(std::string_view name) const {
    if (!is_bare_name(name)) return std::nullopt;
    // Needs names_ sorted. The exact spelling goes before the scan: with A.REP and a.rep both
    // present, a.rep finds itself though A.REP sorts first.
    if (std::binary_search(names_.begin(), names_.end(), name)) return std::string(name);
    for (const std::string& candidate : names_)
        if (same_but_case(candidate, name)) return candidate;
    return std::nullopt;
}

std::vector<std::string> DirectoryListing::with_suffix(std::string_view suffix) const {
    std::vector<std::string> found;
    // The size test keeps the subtraction from wrapping. For A.REP and the suffix .REP, 5 - 4 = 1
    // starts the comparison at the dot.
    for (const std::string& name : names_)
        if (name.size() >= suffix.size() && same_but_case(std::string_view(name).substr(name.size() - suffix.size()), suffix))
            found.push_back(name);
    return found;
}

}  // namespace platform
