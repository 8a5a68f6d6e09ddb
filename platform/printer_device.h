#pragma once
// The printer port: a write-only byte stream. On this system the stream goes to
// a file or a device: LPT1.PRN in the current directory, appended to, or the
// path that the environment variable QUORVEL_PRINTER names. Each send is
// written through at once, so the operation whose bytes were refused is the one
// that fails.

#include <string>
#include <string_view>

namespace platform {

class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;
    // Sends the bytes in order; throws platform::Failure when they are refused.
    virtual void send(std::string_view bytes, int location) = 0;
};

// The destination of the interactive program: $QUORVEL_PRINTER, or LPT1.PRN.
std::string printer_destination();

class FilePrinter : public PrinterDevice {
public:
    enum class Mode { append, truncate };
    // Nothing is opened until the first send; truncate mode empties the file at
    // that first opening only.
    FilePrinter(std::string path, Mode mode);
    FilePrinter(const FilePrinter&) = delete;
    FilePrinter& operator=(const FilePrinter&) = delete;
    ~FilePrinter() override;
    void send(std::string_view bytes, int location) override;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    Mode mode_;
    int fd_ = -1;
};

}  // namespace platform
