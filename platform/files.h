#pragma once
// Files by bare name in the current directory. A RecordFile is a file of
// fixed-length records addressed by number (record n starts at byte
// (n - 1) * length); a SequentialFile is a text file read from its start. Every
// operation that fails throws platform::Failure with the location its caller
// passes, so each step that can fail reports its own place. A bare name is
// looked up in the current directory without regard to case
// (platform/directory.h); any other name is used as given.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Which file a name or an open file is, as the system knows it: its device and
// inode, the same whatever name, symbolic link or hard link reaches it. Output
// is compared by it with the files it must never write.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file that a name reaches (links followed, a bare
// name looked up without regard to case); nullopt when it reaches none.
std::optional<FileIdentity> regular_file_identity(const std::string& name);
// The same for a name as it stands on disk (found in a listing): no lookup.
std::optional<FileIdentity> regular_file_identity_on_disk(const std::string& disk_name);
// The identity of an open descriptor when it is a regular file.
std::optional<FileIdentity> regular_file_identity(int fd);

class RecordFile {
public:
    enum class Access {
        read_only,   // never written; a missing file is still created empty
        read_write,  // created empty when missing, never truncated
    };

    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    RecordFile(RecordFile&& other) noexcept;
    RecordFile& operator=(RecordFile&& other) noexcept;
    ~RecordFile();

    // Opens the file (creating an empty one when the name does not exist yet);
    // a name that is not a regular file fails with bad file name. A read-only
    // file is opened O_RDONLY, so nothing can ever write it.
    void open(const std::string& name, std::size_t record_length, Access access, int location);
    void close() noexcept;
    bool is_open() const { return fd_ >= 0; }
    // The open file's identity; nullopt when closed.
    std::optional<FileIdentity> identity() const { return regular_file_identity(fd_); }

    std::size_t record_length() const { return record_length_; }
    std::int64_t length_bytes() const;  // measured now
    std::int64_t whole_records() const { return length_bytes() / static_cast<std::int64_t>(record_length_); }

    // Copies record n (n >= 1) into out, which must hold record_length bytes.
    // A record that lies beyond the end of the file, wholly or in part, reads as
    // spaces where the file has no bytes.
    void read(std::int64_t n, char* out, int location) const;
    std::string read(std::int64_t n, int location) const;
    // Stores exactly record_length bytes as record n, at once.
    void write(std::int64_t n, std::string_view bytes, int location);

private:
    // The file is reached through a window mapped into memory (the whole file
    // when it is small), so record reads and writes cost no system call each;
    // a window of a large file moves as the reads move, which keeps the memory
    // in use small however long the file is. Only bytes below length_ are ever
    // touched through the map. A write beyond the end grows the file with
    // pwrite, so a full disk is a failure and never a fault on a mapped page.
    void remap(std::int64_t offset, std::int64_t bytes, int location) const;
    void grow(std::int64_t offset, std::string_view bytes, int location);

    int fd_ = -1;
    std::size_t record_length_ = 0;
    Access access_ = Access::read_only;
    std::int64_t length_ = 0;                // the file's length: measured at open, kept by our writes
    mutable char* map_ = nullptr;            // the window, or null
    mutable std::int64_t window_start_ = 0;  // file offset of map_[0], a multiple of the page size
    mutable std::size_t mapped_bytes_ = 0;   // bytes of the window that lie within the file
};

// A text file read from its start, byte by byte or line by line.
class SequentialFile {
public:
    SequentialFile() = default;
    SequentialFile(const SequentialFile&) = delete;
    SequentialFile& operator=(const SequentialFile&) = delete;
    SequentialFile(SequentialFile&& other) noexcept;
    SequentialFile& operator=(SequentialFile&& other) noexcept;
    ~SequentialFile();

    // Opens an existing file for reading as open_regular_input does; a missing
    // file or one that is not a regular file is a failure.
    void open(const std::string& name, int location);
    void close() noexcept;
    bool is_open() const { return fd_ >= 0; }
    std::optional<FileIdentity> identity() const { return regular_file_identity(fd_); }

    // True when no byte remains.
    bool at_end(int location);
    // The next byte without consuming it, or -1 at the end.
    int peek(int location);
    // The next byte, consumed, or -1 at the end.
    int get(int location);
    // A line up to its line end (CR LF, LF or a lone CR), which is consumed and
    // not returned. At the end of the file a failure (input past end).
    std::string read_line(int location);
    // Up to `max` bytes into out, as many as are at hand; 0 only at the end.
    std::size_t read_some(char* out, std::size_t max, int location);
    // Back to the first byte, for a reader that looks over the whole file first.
    void rewind(int location);

private:
    bool fill(int location);
    int fd_ = -1;
    std::string buffer_;
    std::size_t position_ = 0;
    bool eof_ = false;
};

// Opens an existing file for reading and returns its descriptor (O_CLOEXEC).
// The open never blocks: anything but a regular file (a FIFO, a device, a
// directory) fails with bad file name, a missing file with file not found.
// Every input of the program is opened this way or through RecordFile, which
// applies the same test.
int open_regular_input(const std::string& name, int location);

// The whole of an existing regular file, opened as open_regular_input opens
// it and read to its end (which may move while it is read). A failure names
// the file: the opening's, a read's ("read", with errno), or one of our own
// when the file holds more than `limit` bytes ("read", bad file name, the
// reason "larger than N MiB").
std::string read_regular_file(const std::string& name, std::int64_t limit, int location);

// Tests whether a file can be opened for reading, as the dialog's existence
// tests do: throws the failure of the opening, returns when it opened.
void test_open_for_reading(const std::string& name, int location);

// Removes a file; a failure when it cannot be removed.
void delete_file(const std::string& name, int location);

}  // namespace platform
