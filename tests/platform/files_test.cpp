// Record files and sequential files on real files in a fresh directory.
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <gtest/gtest.h>
#include <string>

#include "platform/failure.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Failure;
using platform::RecordFile;
using platform::SequentialFile;
using test_support::TempDir;

// The access mode with which this process holds `name` open, from /proc; -1 if not open.
int open_access_mode(const std::string& name) {
    const auto target = std::filesystem::absolute(name);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) != target) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        while (info >> key) {
            if (key == "flags:") {
                std::string octal;
                info >> octal;
                return static_cast<int>(std::stol(octal, nullptr, 8)) & O_ACCMODE;
            }
        }
    }
    return -1;
}

int failure_number(const std::function<void()>& step) {
    try {
        step();
    } catch (const Failure& failure) {
        return failure.error_number;
    }
    return 0;
}

// Records written are read back whole, and each lies at (n - 1) * length.
TEST(RecordFile, WrittenRecordsReadBackAtTheirOffsets) {
    TempDir dir;
    RecordFile file;
    file.open("DATA.DAT", 10, RecordFile::Access::read_write, 1);
    file.write(1, "AAAAAAAAAA", 2);
    file.write(3, "CCCCCCCCCC", 2);
    file.write(2, "BBBBBBBBBB", 2);
    EXPECT_EQ(file.read(1, 3), "AAAAAAAAAA");
    EXPECT_EQ(file.read(2, 3), "BBBBBBBBBB");
    EXPECT_EQ(file.read(3, 3), "CCCCCCCCCC");
    EXPECT_EQ(file.whole_records(), 3);
    // Every write is in the file at once, with the file still open.
    EXPECT_EQ(dir.read("DATA.DAT"), "AAAAAAAAAABBBBBBBBBBCCCCCCCCCC");
    file.write(2, "XXXXXXXXXX", 2);
    EXPECT_EQ(dir.read("DATA.DAT"), "AAAAAAAAAAXXXXXXXXXXCCCCCCCCCC");
}

// A record beyond the end reads as spaces; a record cut by the end of the file
// reads as its bytes followed by spaces. Checked for a file cut at every length.
TEST(RecordFile, FilesCutAtEveryLengthReadAsBytesThenSpaces) {
    const std::string full = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQ";  // 53 bytes
    const std::string bytes = full + full + full;
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        TempDir dir;
        dir.write("CUT.TRN", bytes.substr(0, cut));
        RecordFile file;
        file.open("CUT.TRN", 53, RecordFile::Access::read_only, 1);
        EXPECT_EQ(file.whole_records(), static_cast<std::int64_t>(cut / 53)) << cut;
        for (std::int64_t n = 1; n <= 5; ++n) {
            std::string expected(53, ' ');
            const std::size_t start = static_cast<std::size_t>(n - 1) * 53;
            if (start < cut) expected.replace(0, std::min<std::size_t>(53, cut - start), bytes.substr(start, std::min<std::size_t>(53, cut - start)));
            ASSERT_EQ(file.read(n, 2), expected) << "cut " << cut << " record " << n;
        }
    }
}

// A record number below 1 is a bad record number, also beyond the end.
TEST(RecordFile, RecordNumbersBelowOneFail) {
    TempDir dir;
    RecordFile file;
    file.open("DATA.DAT", 10, RecordFile::Access::read_write, 1);
    char out[10];
    EXPECT_EQ(failure_number([&] { file.read(0, out, 5); }), platform::error::bad_record_number);
    EXPECT_EQ(failure_number([&] { file.read(-3, out, 5); }), platform::error::bad_record_number);
    EXPECT_EQ(failure_number([&] { file.write(0, "0123456789", 5); }), platform::error::bad_record_number);
    EXPECT_EQ(failure_number([&] { file.read(INT64_MAX, out, 5); }), platform::error::bad_record_number);
}

// Opening a missing file creates it empty, in either mode; a read-only file
// is held O_RDONLY and refuses writes; the read-write file is never emptied.
TEST(RecordFile, OpeningCreatesMissingFilesAndKeepsReadOnlyFilesReadOnly) {
    TempDir dir;
    RecordFile ledger;
    ledger.open("NEW.TRN", 53, RecordFile::Access::read_only, 1);
    EXPECT_TRUE(dir.exists("NEW.TRN"));
    EXPECT_EQ(ledger.whole_records(), 0);
    EXPECT_EQ(open_access_mode("NEW.TRN"), O_RDONLY);
    EXPECT_EQ(failure_number([&] { ledger.write(1, std::string(53, 'x'), 7); }), platform::error::permission_denied);
    EXPECT_EQ(dir.read("NEW.TRN"), "");

    dir.write("OLD.DAT", "keep these bytes");
    RecordFile scratch;
    scratch.open("OLD.DAT", 4, RecordFile::Access::read_write, 1);
    EXPECT_EQ(open_access_mode("OLD.DAT"), O_RDWR);
    EXPECT_EQ(scratch.read(1, 2), "keep");
    EXPECT_EQ(dir.read("OLD.DAT"), "keep these bytes");
}

// A bare name finds the file whatever the case on disk; a directory is no file.
TEST(RecordFile, NamesAreFoundWithoutRegardToCase) {
    TempDir dir;
    dir.write("11-11.acc", "ACCOUNT ONE");
    RecordFile file;
    file.open("11-11.ACC", 11, RecordFile::Access::read_only, 1);
    EXPECT_EQ(file.read(1, 2), "ACCOUNT ONE");
    // No second file was created under the name as asked.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1);

    std::filesystem::create_directory("FOLDER.DAT");
    RecordFile folder;
    EXPECT_EQ(failure_number([&] { folder.open("FOLDER.DAT", 10, RecordFile::Access::read_only, 9); }),
              platform::error::bad_file_name);
    EXPECT_FALSE(folder.is_open());
}

// Records of a file far larger than one mapped window all read back right,
// forwards and then at random, and records written past the end leave spaces
// in the gap.
TEST(RecordFile, LargeFilesAndGapsReadBackRight) {
    TempDir dir;
    constexpr std::int64_t count = 200000;  // 10.6 MB of 53-byte records
    {
        std::string bytes;
        for (std::int64_t n = 1; n <= count; ++n) {
            std::string record = std::to_string(n);
            record.resize(53, '.');
            bytes += record;
        }
        dir.write("BIG.TRN", bytes);
    }
    RecordFile file;
    file.open("BIG.TRN", 53, RecordFile::Access::read_only, 1);
    for (std::int64_t n = 1; n <= count; ++n) {
        const std::string record = file.read(n, 2);
        ASSERT_EQ(record.substr(0, record.find('.')), std::to_string(n));
    }
    for (std::int64_t n : {count, std::int64_t{1}, count / 2, std::int64_t{77777}, count - 1}) {
        const std::string record = file.read(n, 2);
        ASSERT_EQ(record.substr(0, record.find('.')), std::to_string(n));
    }

    RecordFile scratch;
    scratch.open("GAP.DAT", 10, RecordFile::Access::read_write, 1);
    scratch.write(1, "1111111111", 2);
    scratch.write(4, "4444444444", 2);
    EXPECT_EQ(dir.read("GAP.DAT"), "1111111111" + std::string(20, ' ') + "4444444444");
    EXPECT_EQ(scratch.read(2, 3), std::string(10, ' '));
    EXPECT_EQ(scratch.read(4, 3), "4444444444");
}

// When the disk fills as a file grows, the write fails with disk full (no
// signal), and the file keeps what was written before. The file size limit
// stands in for a full disk.
TEST(RecordFile, AFullDiskIsAFailureAndKeepsWhatWasWritten) {
    TempDir dir;
    RecordFile file;
    file.open("LEDGTEMP.DAT", 10, RecordFile::Access::read_write, 1);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 95;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int number = 0;
    std::int64_t failed_at = 0;
    try {
        for (std::int64_t n = 1; n <= 20; ++n) {
            failed_at = n;
            file.write(n, std::string(10, static_cast<char>('A' + n - 1)), 42);
        }
    } catch (const Failure& failure) {
        number = failure.error_number;
        EXPECT_EQ(failure.error_location, 42);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous_handler);
    EXPECT_EQ(number, platform::error::disk_full);
    EXPECT_EQ(failed_at, 10);
    const std::string kept = dir.read("LEDGTEMP.DAT");
    ASSERT_GE(kept.size(), 90u);
    EXPECT_EQ(kept.substr(80, 10), std::string(10, 'I'));
    // Records already in the file are still written in place.
    file.write(2, "0123456789", 43);
    EXPECT_EQ(dir.read("LEDGTEMP.DAT").substr(10, 10), "0123456789");
}

// A moved file keeps working and the one moved from is closed.
TEST(RecordFile, MovingHandsOverTheOpenFile) {
    TempDir dir;
    dir.write("A.DAT", "abcdefghij");
    RecordFile first;
    first.open("A.DAT", 5, RecordFile::Access::read_only, 1);
    EXPECT_EQ(first.read(2, 2), "fghij");
    RecordFile second = std::move(first);
    EXPECT_FALSE(first.is_open());
    EXPECT_EQ(second.read(1, 2), "abcde");
}

// Lines end at CR LF, LF or a lone CR; the last line needs no line end; a read
// past the end is a failure (input past end).
TEST(SequentialFile, ReadsLinesWithEveryKindOfLineEnd) {
    TempDir dir;
    dir.write("LINES.REP", "one\r\ntwo\nthree\rfour\r\rsix\n\nlast");
    SequentialFile file;
    file.open("lines.rep", 1);
    const char* expected[] = {"one", "two", "three", "four", "", "six", "", "last"};
    for (const char* line : expected) EXPECT_EQ(file.read_line(2), line);
    EXPECT_TRUE(file.at_end(3));
    EXPECT_EQ(file.peek(3), -1);
    EXPECT_EQ(file.get(3), -1);
    EXPECT_EQ(failure_number([&] { file.read_line(4); }), platform::error::input_past_end);
}

// Bytes come one at a time through peek and get, and line reading can go on
// from the middle of a line.
TEST(SequentialFile, PeekAndGetWalkTheBytes) {
    TempDir dir;
    dir.write("ITEMS.REP", std::string("AA,5\r\n\x1a", 7));
    SequentialFile file;
    file.open("ITEMS.REP", 1);
    EXPECT_EQ(file.peek(2), 'A');
    EXPECT_EQ(file.get(2), 'A');
    EXPECT_EQ(file.get(2), 'A');
    EXPECT_EQ(file.get(2), ',');
    EXPECT_EQ(file.read_line(2), "5");
    EXPECT_FALSE(file.at_end(2));
    EXPECT_EQ(file.get(2), 0x1a);
    EXPECT_TRUE(file.at_end(2));
}

// Lines longer than the read buffer, and line ends split across two buffer
// fills, come out whole.
TEST(SequentialFile, LongLinesAndLineEndsAcrossBufferFills) {
    TempDir dir;
    std::string bytes;
    std::vector<std::string> lines;
    for (std::size_t length : {std::size_t{65535}, std::size_t{1}, std::size_t{65534}, std::size_t{3000000}, std::size_t{0}}) {
        lines.push_back(std::string(length, static_cast<char>('a' + lines.size())));
        bytes += lines.back() + "\r\n";
    }
    dir.write("LONG.DOC", bytes);
    SequentialFile file;
    file.open("LONG.DOC", 1);
    for (const std::string& line : lines) ASSERT_EQ(file.read_line(2), line);
    EXPECT_TRUE(file.at_end(2));
}

// The existence test finds a file whatever the case of its name and fails as
// the system says: a missing file is file not found, a directory is no file.
TEST(Files, ExistenceTest) {
    TempDir dir;
    dir.write("balance.rep", "PH,1\r\n");
    EXPECT_NO_THROW(platform::test_open_for_reading("BALANCE.REP", 1));
    EXPECT_EQ(failure_number([] { platform::test_open_for_reading("MISSING.REP", 1); }),
              platform::error::file_not_found);
    std::filesystem::create_directory("DIR.REP");
    EXPECT_NE(failure_number([] { platform::test_open_for_reading("DIR.REP", 1); }), 0);
    EXPECT_TRUE(std::filesystem::is_directory("DIR.REP"));
    SequentialFile missing;
    EXPECT_EQ(failure_number([&] { missing.open("NONE.DOC", 1); }), platform::error::file_not_found);
}

// Deletion removes the file found whatever the case of its name; a missing
// file is file not found, and a directory of the name is refused and stays.
TEST(Files, Deletion) {
    TempDir dir;
    dir.write("balance.rep", "PH,1\r\n");
    platform::delete_file("BALANCE.REP", 2);
    EXPECT_FALSE(dir.exists("balance.rep"));
    EXPECT_EQ(failure_number([] { platform::delete_file("BALANCE.REP", 2); }), platform::error::file_not_found);
    std::filesystem::create_directory("DIR.REP");
    EXPECT_NE(failure_number([] { platform::delete_file("DIR.REP", 2); }), 0);
    EXPECT_TRUE(std::filesystem::is_directory("DIR.REP"));
}

// Nothing but a regular file is an input, and finding that out never blocks: a
// FIFO that no one writes, a device or a directory in place of a report,
// document or ledger file is refused at once as a bad file name. A hang here
// would end the test by its time limit.
TEST(Files, InputsThatAreNotRegularFilesAreRefusedAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo("FIFO.REP", 0644), 0);
    std::filesystem::create_directory("DIR.REP");
    std::filesystem::create_symlink("/dev/zero", "ZERO.REP");
    std::filesystem::create_symlink("FIFO.REP", "LINK.REP");
    const auto bad = platform::error::bad_file_name;
    for (const char* name : {"FIFO.REP", "DIR.REP", "ZERO.REP", "LINK.REP"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failure_number([&] { ::close(platform::open_regular_input(name, 1)); }), bad);
        EXPECT_EQ(failure_number([&] { platform::test_open_for_reading(name, 1); }), bad);
        SequentialFile text;
        EXPECT_EQ(failure_number([&] { text.open(name, 1); }), bad);
        EXPECT_FALSE(text.is_open());
        RecordFile records;
        EXPECT_EQ(failure_number([&] { records.open(name, 36, RecordFile::Access::read_only, 1); }), bad);
        EXPECT_EQ(failure_number([&] { records.open(name, 10, RecordFile::Access::read_write, 1); }), bad);
        EXPECT_FALSE(records.is_open());
    }
    // A regular file opened this way reads with ordinary blocking reads.
    dir.write("PLAIN.REP", "PH,1\r\n");
    const int fd = platform::open_regular_input("PLAIN.REP", 1);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    ::close(fd);
}

}  // namespace
