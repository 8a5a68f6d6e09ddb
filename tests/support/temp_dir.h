#pragma once
// A fresh temporary directory made the current directory for one test, so files
// are addressed by bare names as the program addresses them; removed afterwards.

#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes a file in the directory, byte for byte.
    void write(const std::string& name, std::string_view bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Copies a file from sample/ in the source tree.
    void copy_sample(const std::string& name) const;

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// The source tree's sample/ folder.
std::filesystem::path sample_dir();

}  // namespace test_support
