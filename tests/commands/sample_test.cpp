#include "commands/sample.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

int quorvel_sample(const std::string& arguments) {
    const std::string command = QUORVEL_BINARY_DIR "/quorvel sample " + arguments + " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The folder is made, with parents, and holds a writable copy of every sample
// file, byte for byte.
TEST(SampleCommand, CopiesEverySampleFile) {
    TempDir dir;
    ASSERT_EQ(quorvel_sample("one/two"), 0) << dir.read("err.txt");
    int copied = 0;
    for (const auto& entry : fs::directory_iterator(test_support::sample_dir())) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        const std::string copy = "one/two/" + name;
        ASSERT_TRUE(dir.exists(copy)) << name;
        EXPECT_EQ(dir.read(copy), dir.read(entry.path().string())) << name;
        EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_write, fs::perms::none) << name;
        ++copied;
    }
    EXPECT_GE(copied, 7);
    EXPECT_NE(dir.read("out.txt").find("cd one/two && quorvel"), std::string::npos) << dir.read("out.txt");
}

// A name already taken in the folder (a file, under any capitals, or a
// dangling symlink) copies nothing at all, and the user's file stays as it was; wrong arguments are
// usage errors.
TEST(SampleCommand, NeverOverwritesAndRefusesWrongArguments) {
    const struct {
        const char* name;
        bool symlink;
    } taken[] = {{"11-11.ACC", false}, {"11-11.acc", false}, {"TRIAL.REP", true}};
    for (const auto& t : taken) {
        TempDir dir;
        fs::create_directory("books");
        if (t.symlink) fs::create_symlink("nowhere", fs::path("books") / t.name);
        else dir.write(std::string("books/") + t.name, "my own books");
        EXPECT_EQ(quorvel_sample("books"), 2) << t.name;
        EXPECT_NE(dir.read("err.txt").find(std::string("books/") + t.name + " already exists"), std::string::npos)
            << dir.read("err.txt");
        EXPECT_EQ(std::distance(fs::directory_iterator("books"), fs::directory_iterator()), 1) << t.name;
        if (!t.symlink) {
            EXPECT_EQ(dir.read(std::string("books/") + t.name), "my own books");
        }
    }
    TempDir dir;
    for (const char* arguments : {"", "a b", "--colour a"}) EXPECT_EQ(quorvel_sample(arguments), 2) << arguments;
    EXPECT_EQ(quorvel_sample("--help"), 0);
    EXPECT_TRUE(dir.read("out.txt").starts_with("usage: quorvel sample DIR"));
}

}  // namespace
