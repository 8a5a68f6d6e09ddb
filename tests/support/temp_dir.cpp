/*
 * The constructor makes a unique directory and moves the whole process into it; the destructor
 * moves back and deletes it. The current directory is process-wide, so nested instances must end
 * in reverse order. The file helpers join names to the stored path.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace test_support {

TempDir::TempDir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The directory is left before it is deleted, and the error_code overloads keep a failed
    // cleanup from throwing out of the destructor.
    std::filesystem::current_path(previous_, ignored);
    // Without owner rights on the directory, its entries could not be removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(path_ / name); }

void TempDir::copy_sample(const std::string& name) const {
    std::filesystem::copy_file(sample_dir() / name, path_ / name, std::filesystem::copy_options::overwrite_existing);
    // copy_file carries permissions over, so a read-only sample would otherwise give a read-only
    // copy.
    std::filesystem::permissions(path_ / name, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

std::filesystem::path sample_dir() { return std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample"; }

}  // namespace test_support
