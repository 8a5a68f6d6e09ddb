#pragma once
// The one way out: every file a command or the interactive program writes is
// opened here, and compared first with every file the program reads (the
// books, the report file, the chart, the journal being imported, the printout
// being laid out), by device and inode, never by spelling, so no name, link or
// moment leads output into them. A refusal names both files and comes before
// anything is emptied or written.
//
// A regular file (or a name not yet taken) is never written in place: the
// bytes go to a new file in the same directory, which is synced and then
// renamed over the name. Until then the old file is as it was, and a failure,
// a refusal or a signal that ends the program leaves no temporary file behind.
// The directory is held open from the start, and the name is checked again
// just before the rename, so a name or a directory swapped for a link
// meanwhile is not followed.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/directory.h"
#include "platform/files.h"

namespace platform {

// A file that output must never write, and its name for messages.
struct ProtectedFile {
    std::string name;
    FileIdentity identity;
};
// The protected files as they are now; asked for at every opening.
using ProtectedFiles = std::function<std::vector<ProtectedFile>()>;

// The protected file that `identity` is, or null.
const ProtectedFile* find_protected(const std::vector<ProtectedFile>& files, const std::optional<FileIdentity>& identity);

// Adds the file that `name` reaches now (links followed, a bare name found
// without regard to case), when it is a regular file; nothing when it is not.
void protect_by_name(std::vector<ProtectedFile>& files, const std::string& name);
// Adds every account and transaction file (*.ACC, *.TRN, any capitals) of
// the current directory: the books are never written by any command.
void protect_ledgers(std::vector<ProtectedFile>& files);
// The same from a reading of the directory that other names are found in too.
void protect_ledgers(std::vector<ProtectedFile>& files, const DirectoryListing& listing);

// An output refused before anything was written: it would write a file the
// program reads, or it is a symbolic link to nothing. A Failure (permission
// denied or bad file name) whose reason names the other file.
struct OutputRefusal : Failure {
    OutputRefusal(int number, int location, std::string file, std::string why);
};

// Ignores the signals that stand for a failed write, SIGPIPE (a reader that has
// gone) and SIGXFSZ (the file-size limit), so the write fails with EPIPE or
// EFBIG and the program reports it, with the file's name, instead of dying.
void ignore_write_signals();

// Makes SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the temporary files of the
// outputs not yet in place before they end the program as they would have.
void remove_temporary_files_on_signals();

// Opens any of descriptors 0-2 that is closed on /dev/null, so that no file
// the program opens later takes its number and receives what is meant for
// standard output or error, and remembers which were closed.
void open_standard_descriptors();

// Closes again those of descriptors 0-2 that were closed at start, for a
// program about to run in this one's place, which then sees them as the
// user gave them.
void reclose_standard_descriptors();

// What a command's own product reads from standard input or writes to
// standard output, named as a message names it ("the journal"); nullptr for
// a stream it leaves alone.
struct StandardStreamUse {
    const char* reads = nullptr;
    const char* writes = nullptr;
};

// The problem, if any, with the standard streams of a command that reads
// `files`: standard output or standard error is one of them (a command run
// with >> 11-11.TRN): "standard output is the same file as 11-11.TRN, which
// is only read"; or a stream that USE takes the product from or gives it to
// was closed when the program started, so the product would read as empty or
// be lost while the command said it was done.
std::optional<std::string> standard_streams_problem(const std::vector<ProtectedFile>& files,
                                                    StandardStreamUse use = {});

// Throws the refusal that an OutputFile of `path` would meet at its start: the
// name reaches one of `files`, or is a symbolic link to nothing.
void check_output_name(const std::string& path, const std::vector<ProtectedFile>& files, int location);

class OutputFile {
public:
    enum class Kind {
        replaced_file,   // a regular file, written whole and renamed into place
        new_file,        // the same, but a name taken meanwhile is never replaced
        file_or_device,  // also a character device or a FIFO, written in place
    };

    // Opens the output of `path`, or refuses it (see above). A name that is
    // there but is not a regular file (nor, for file_or_device, a device or a
    // FIFO) is refused too: bad file name, "not a regular file; not replaced".
    OutputFile(std::string path, const std::vector<ProtectedFile>& files, int location,
               Kind kind = Kind::replaced_file);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Not put in place: the temporary file is removed, the old file stays.
    ~OutputFile();

    const std::string& path() const { return path_; }
    int descriptor() const { return fd_; }
    // Writes all the bytes (small writes gathered, so a failure may be told
    // by a later write or by finish); a failure names the file ("File too large").
    void write(std::string_view bytes);
    // Every byte on the disk; the old file is still in place.
    void finish();
    // Throws the refusal that putting the file in place would meet now: its
    // new file's name swapped meanwhile, or the name become a second name of
    // a file that is only read.
    void check_before_placing() const;
    // Checks again and renames the finished file over the name; a device is
    // simply closed.
    void put_in_place();
    bool placed() const { return placed_; }
    void commit() {
        finish();
        put_in_place();
    }

private:
    static constexpr std::size_t pending_limit = std::size_t{1} << 16;
    void flush();
    void write_through(std::string_view bytes);
    [[noreturn]] void fail_errno(const char* operation, int errno_value) const;
    void refuse_if_protected(const std::optional<FileIdentity>& identity, const char* how) const;

    std::string path_;
    std::vector<ProtectedFile> files_;
    int location_;
    Kind kind_;
    int directory_ = -1;    // the directory the name is in, held open
    std::string base_;      // the name within it
    std::string temporary_; // the new file's name within it; empty when written in place
    int slot_ = -1;         // the temporary file's place in the list removed on a signal
    int fd_ = -1;
    std::string pending_;   // written bytes not yet handed to the system
    bool placed_ = false;
};

// Puts several finished outputs in place as one: every file is finished
// (written out and synced) before the first rename, and the renames follow in
// a row with the ending signals held back, so a failure before them leaves
// every old file as it was.
void put_in_place_together(const std::vector<OutputFile*>& outputs);

}  // namespace platform
