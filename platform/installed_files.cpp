/*
 * Finds companion files from the running program's own location, read from /proc/self/exe at each
 * lookup, so neither the current directory nor PATH matters. Candidate paths are built as text,
 * then tested on disk, and file system errors become an empty or false result instead of an
 * exception.
 */
#include "platform/installed_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

bool is_folder(const std::filesystem::path& path) {
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

// True when `path` lies inside `folder` (both absolute, without . or ..).
bool lies_inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    // Compares whole components, not characters: /b/build holds /b/build/t/x but not /b/build2/x,
    // where build and build2 differ before the folder is used up.
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

}  // namespace

std::optional<std::string> installed_data_directory() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    // From /opt/bin/prog this gives /opt/share/quorvel; the .. is removed in the text, without
    // following links.
    const std::filesystem::path installed = (program.parent_path() / ".." / "share" / "quorvel").lexically_normal();
    if (is_folder(installed)) return installed.string();
#if defined(QUORVEL_SOURCE_DIR) && defined(QUORVEL_BINARY_DIR)
    // A program of the build tree (the program itself or a test) takes the
    // samples it was built with.
    const std::filesystem::path build = std::filesystem::path(QUORVEL_BINARY_DIR).lexically_normal();
    const std::filesystem::path sample = std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample";
    if (lies_inside(program.lexically_normal(), build) && is_folder(sample)) return sample.string();
#endif
    return std::nullopt;
}

std::string helper_program(const std::string& name) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path folder = program.parent_path();
    const std::filesystem::path installed = (folder / QUORVEL_HELPERS_FROM_BIN / name).lexically_normal();
    const std::filesystem::path beside = folder / name;
    // The installed path wins when both exist and is returned when neither does, so a non-empty
    // result does not prove the file is there.
    if (std::filesystem::exists(installed, error) || !std::filesystem::exists(beside, error))
        return installed.string();
    return beside.string();
}

bool readable_file(const std::string& path) {
    struct stat st {};
    // access judges by the real user and group IDs, not the effective ones.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

}  // namespace platform
