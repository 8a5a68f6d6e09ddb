// The one way out: a replaced file arrives whole or not at all, and no name,
// link or moment leads an output into a file that is only read.
#include "platform/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::OutputFile;
using test_support::TempDir;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<platform::ProtectedFile> the_books() {
    std::vector<platform::ProtectedFile> files;
    platform::protect_ledgers(files);
    return files;
}

// The reason of the refusal a step ends in, or "" when it ends without one.
std::string refusal_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const platform::OutputRefusal& refusal) {
        return refusal.reason;
    }
    return "";
}

// Until it is put in place, the old file is as it was and the new bytes are
// in a file of their own beside it; a file given up leaves nothing behind.
TEST(OutputFile, ArrivesWholeOrNotAtAll) {
    TempDir dir;
    dir.write("OUT.TXT", "old");
    ::chmod("OUT.TXT", 0600);
    {
        OutputFile out("OUT.TXT", {}, 1);
        out.write("new bytes");
        out.finish();
        EXPECT_EQ(dir.read("OUT.TXT"), "old");
        EXPECT_EQ(names_in(dir.path()).size(), 2u);
        out.put_in_place();
    }
    EXPECT_EQ(dir.read("OUT.TXT"), "new bytes");
    EXPECT_EQ(fs::status("OUT.TXT").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    {
        OutputFile out("OUT.TXT", {}, 1);
        out.write("given up");
    }
    EXPECT_EQ(dir.read("OUT.TXT"), "new bytes");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"OUT.TXT"});
}

// Every spelling that reaches a book is refused before anything is made; so
// is a link to nothing. A book that is only read is named in the refusal.
TEST(OutputFile, RefusesEveryNameOfABook) {
    TempDir dir;
    dir.write("11-11.ACC", "books");
    fs::create_directory("sub");
    fs::create_hard_link("11-11.ACC", "LINK");
    fs::create_symlink("11-11.ACC", "SYMLINK");
    fs::create_symlink("NOWHERE", "DANGLING");
    const std::string absolute = (dir.path() / "11-11.ACC").string();
    for (const std::string& name : {std::string("./11-11.ACC"), absolute, std::string("sub/../11-11.ACC"),
                                    std::string("LINK"), std::string("SYMLINK"), std::string("11-11.acc")}) {
        EXPECT_EQ(refusal_of([&] { OutputFile out(name, the_books(), 1); }),
                  "it is the same file as 11-11.ACC, which is only read; nothing was written")
            << name;
    }
    EXPECT_EQ(refusal_of([&] { OutputFile out("DANGLING", the_books(), 1); }),
              "a symbolic link to nothing; nothing was written");
    EXPECT_EQ(dir.read("11-11.ACC"), "books");
    EXPECT_EQ(names_in(dir.path()),
              (std::vector<std::string>{"11-11.ACC", "DANGLING", "LINK", "SYMLINK", "sub"}));
}

// Names swapped while the output is written: a symbolic link put in its
// place is replaced itself and what it leads to is not written; a second
// name of a book put there, or the new file's own name swapped, is refused,
// and the book keeps its bytes.
TEST(OutputFile, NamesSwappedMeanwhileAreNotFollowed) {
    TempDir dir;
    dir.write("11-11.ACC", "books");
    {
        OutputFile out("OUT.PDF", the_books(), 1);
        out.write("pdf");
        fs::create_symlink("11-11.ACC", "OUT.PDF");
        out.commit();
    }
    EXPECT_FALSE(fs::is_symlink("OUT.PDF"));
    EXPECT_EQ(dir.read("OUT.PDF"), "pdf");
    {
        OutputFile out("OUT.PDF", the_books(), 1);
        out.write("pdf 2");
        fs::remove("OUT.PDF");
        fs::create_hard_link("11-11.ACC", "OUT.PDF");
        EXPECT_EQ(refusal_of([&] { out.commit(); }),
                  "it is now the same file as 11-11.ACC, which is only read; nothing was written");
    }
    fs::remove("OUT.PDF");
    {
        OutputFile out("OUT.PDF", the_books(), 1);
        out.write("pdf 3");
        std::string temporary;
        for (const std::string& name : names_in(dir.path()))
            if (name.starts_with("OUT.PDF.new-")) temporary = name;
        ASSERT_FALSE(temporary.empty());
        fs::remove(temporary);
        fs::create_hard_link("11-11.ACC", temporary);
        EXPECT_NE(refusal_of([&] { out.commit(); }).find("was replaced meanwhile"), std::string::npos);
        fs::remove(temporary);
    }
    EXPECT_EQ(dir.read("11-11.ACC"), "books");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"11-11.ACC"});
}

// A set put in place together: when one of them is refused, none is renamed.
TEST(OutputFile, ASetIsPutInPlaceWholeOrNotAtAll) {
    TempDir dir;
    dir.write("11-11.ACC", "books");
    dir.write("A.TXT", "old a");
    dir.write("B.TXT", "old b");
    {
        OutputFile a("A.TXT", the_books(), 1);
        OutputFile b("B.TXT", the_books(), 1);
        a.write("new a");
        b.write("new b");
        fs::remove("B.TXT");
        fs::create_hard_link("11-11.ACC", "B.TXT");
        EXPECT_NE(refusal_of([&] { platform::put_in_place_together({&a, &b}); }), "");
        EXPECT_FALSE(a.placed());
    }
    EXPECT_EQ(dir.read("A.TXT"), "old a");
    EXPECT_EQ(dir.read("11-11.ACC"), "books");
    {
        OutputFile a("A.TXT", {}, 1);
        OutputFile c("C.TXT", {}, 1, OutputFile::Kind::new_file);
        a.write("new a");
        c.write("new c");
        platform::put_in_place_together({&a, &c});
    }
    EXPECT_EQ(dir.read("A.TXT"), "new a");
    EXPECT_EQ(dir.read("C.TXT"), "new c");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"11-11.ACC", "A.TXT", "B.TXT", "C.TXT"}));
}

// A directory or a FIFO is no file to replace; a device or a FIFO that is
// read may be written in place where the output allows it.
TEST(OutputFile, WhatIsNotARegularFile) {
    TempDir dir;
    fs::create_directory("FOLDER");
    ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
    const auto reason_of = [](const std::string& name, OutputFile::Kind kind) {
        try {
            OutputFile out(name, {}, 1, kind);
        } catch (const platform::Failure& failure) {
            return failure.system_error != 0 ? std::string(std::strerror(failure.system_error)) : failure.reason;
        }
        return std::string();
    };
    EXPECT_EQ(reason_of("FOLDER", OutputFile::Kind::file_or_device), "Is a directory");
    EXPECT_EQ(reason_of("PIPE", OutputFile::Kind::replaced_file), "not a regular file; not replaced");
    EXPECT_EQ(reason_of("PIPE", OutputFile::Kind::file_or_device), "No such device or address");  // no reader
    OutputFile null("/dev/null", {}, 1, OutputFile::Kind::file_or_device);
    null.write("gone");
    null.commit();
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"FOLDER", "PIPE"}));
}

}  // namespace
